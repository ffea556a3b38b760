/*
 * Checks how zelrSHGetSize_32f and zelrSHInit_32f size, lay out and fill a state. A block is a
 * header, followed for the recurrence method by tables A and B, each padded to 16 bytes. appendRow
 * recomputes one row of both tables with the expected roundings, and expectedBlock assembles such
 * rows into a whole block for comparison byte by byte. Other tests cover refused arguments, orders
 * whose products outgrow 32 bits, and blocks at different offsets.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <span>

#include "common/abi.h"
#include "fixtures.h"

namespace zel::test {
namespace {

using testing::Each;
using testing::FloatEq;
using testing::Pointwise;

// Two 32-bit integers and two pointers take 16 bytes with 32-bit pointers and 24 with 64-bit ones,
// the latter padded to 32.
constexpr int32_t kHeaderBytes = kIs32Bit ? 16 : 32;
constexpr uint8_t kUntouched = 0xa5;

TEST(State, ReportsItsSize) {
  EXPECT_EQ(stateBytes(15, SHDirect), kHeaderBytes);
  // Order 0 has one entry per table, yet each table takes 16 bytes. Order 15 has 136 entries, so 2
  // * 544 = 1088 bytes.
  EXPECT_EQ(stateBytes(0, SHRecurr), kHeaderBytes + 32);
  EXPECT_EQ(stateBytes(2, SHRecurr), kHeaderBytes + 64);
  EXPECT_EQ(stateBytes(15, SHRecurr), kHeaderBytes + 1088);
  // The highest order whose size fits int32_t: one more would need over 2^30 bytes for each table.
  EXPECT_EQ(stateBytes(23168, SHRecurr), kHeaderBytes + 2147302944);
}

TEST(State, RefusesBadArgumentsWithoutWriting) {
  const struct {
    // Some orders aim at wrapping arithmetic: for 65535 one table takes 8590065664 bytes, which is
    // 131072 modulo 2^32, and UINT32_MAX + 1 is 0.
    uint32_t maxOrder;
    int32_t method;
    StatusCode status;
  } kCases[] = {{16, SHDirect, StatusBadSize},    {23169, SHRecurr, StatusBadSize},
                {65535, SHRecurr, StatusBadSize}, {UINT32_MAX, SHRecurr, StatusBadSize},
                {16, 2, StatusBadOrder},          {0, -1, StatusBadOrder}};
  for (const auto& [maxOrder, method, status] : kCases) {
    // The same block serves as size output and as state; a header's worth is enough because
    // nothing may be written.
    const GuardedArray block(std::vector(kHeaderBytes, kUntouched));
    EXPECT_EQ(zelrSHGetSize_32f(maxOrder, method, reinterpret_cast<int32_t*>(block.data())), status);
    EXPECT_EQ(zelrSHInit_32f(reinterpret_cast<SHState*>(block.data()), maxOrder, method), status);
    EXPECT_THAT(block.values(), Each(kUntouched)) << maxOrder << ' ' << method;
    // A null pointer takes precedence over the bad order or method.
    EXPECT_EQ(zelrSHGetSize_32f(maxOrder, method, nullptr), StatusNullPointer);
    EXPECT_EQ(zelrSHInit_32f(nullptr, maxOrder, method), StatusNullPointer);
  }
}

TEST(State, HoldsTheKnownFirstRows) {
  const State state(4, SHRecurr);
  const std::vector<float> a(state.get()->recurrenceA, state.get()->recurrenceA + 15);
  const std::vector<float> b(state.get()->recurrenceB, state.get()->recurrenceB + 15);
  EXPECT_EQ(state.get()->recurrenceA, reinterpret_cast<float*>(offsetBytes(state.get(), kHeaderBytes)));
  // Order 4 has 15 entries, 60 bytes, padded to 64; B therefore starts 16 floats after A.
  EXPECT_EQ(state.get()->recurrenceB, state.get()->recurrenceA + 16);
  EXPECT_EQ(bitPatterns(std::span(a).first(3)), (std::vector<uint32_t>{0x3e906ebb, 0x3efa2a1d, 0xbefa2a1d}));
  EXPECT_THAT(a, Pointwise(FloatEq(), {0.2820948f, 0.48860255f, -0.48860255f, 1.9364917f, 2.236068f,
                                       -1.118034f, 1.9720266f, 2.09165f, 2.6457512f, -1.0801234f, 1.9843135f,
                                       2.0493901f, 2.2912879f, 3.0f, -1.0606601f}));
  EXPECT_EQ(bitPatterns(b),
            bitPatterns(std::vector<float>{0, 0, 0, -1.118034f, 0, 0, -1.0183501f, -0.9354144f, 0, 0,
                                           -1.0062306f, -0.9797959f, -0.8660254f, 0, 0}));
}

/// Row `l` >= 2 of both tables, each entry in the precision that fixes its bits.
void appendRow(int l, std::vector<float>& a, std::vector<float>& b) {
  const auto single = [](int64_t integer) { return static_cast<float>(integer); };
  a.push_back(static_cast<float>(std::sqrt(double(4 * l * l) - 1.0) / l));
  // The quotient is rounded to float before the root is taken in double, unlike in the line above,
  // where all is double until the final cast.
  b.push_back(static_cast<float>((1.0 / l - 1.0) * std::sqrt(double{single(2 * l + 1) / single(2 * l - 3)})));
  for (int m = 1; m < l; ++m) {
    const int64_t gap = int64_t{l} * l - int64_t{m} * m;
    // 64 bits are needed: for l = 1100 and m = 1 the numerator is already about 2.66e9, above
    // 2^31.
    const int64_t numerator = (2 * int64_t{l} + 1) * ((int64_t{l} - 1) * (l - 1) - int64_t{m} * m);
    a.push_back(std::sqrt(single(4 * int64_t{l} * l - 1) / single(gap)));
    // For m = l - 1 the numerator is zero, and 0.0 - 0.0 gives +0 where a negation would give -0,
    // which the comparison by bits tells apart.
    b.push_back(static_cast<float>(0.0 - std::sqrt(double{single(numerator) / single((2 * l - 3) * gap)})));
  }
  a.push_back(static_cast<float>(0 - std::sqrt((1.0 + l + l) / (l + l))));
  b.push_back(0);
}

/// The whole block, header included, as the state of `maxOrder` lays it out at `block`.
std::vector<uint8_t> expectedBlock(const void* block, int maxOrder) {
  // Rows 0 and 1 are fixed values; the formulas in appendRow start at row 2.
  std::vector<float> a = {0x1.20dd76p-2f, 0x1.f4543ap-2f, -0x1.f4543ap-2f}, b = {0, 0, 0};
  for (int l = 2; l <= maxOrder; ++l) appendRow(l, a, b);
  const size_t entries = (maxOrder + 1) * (maxOrder + 2) / 2;
  // Rounds the size of A up to a multiple of 16: for order 2, 6 entries make 24 bytes, so B starts
  // 32 bytes after the header.
  const size_t bOffset = kHeaderBytes + (entries * sizeof(float) + 15) / 16 * 16;

  // Starts out as zeros, so padding in the header and after the tables is expected to be zero too.
  std::vector<uint8_t> bytes(stateBytes(maxOrder, SHRecurr));
  const auto* const start = static_cast<const uint8_t*>(block);
  // The pointers must refer to the tested block, not to this copy, or the header bytes would
  // differ.
  const SHState header{uint32_t(maxOrder), SHRecurr, (float*)(start + kHeaderBytes),
                       (float*)(start + bOffset)};
  std::memcpy(bytes.data(), &header, sizeof(header));
  std::memcpy(bytes.data() + kHeaderBytes, a.data(), a.size() * sizeof(float));  // Order 0 has 3 entries.
  std::memcpy(bytes.data() + bOffset, b.data(), entries * sizeof(float));
  return bytes;
}

TEST(State, FillsItsWholeBlockByTheFormulasOfEachEntry) {
  for (const int maxOrder : {0, 1, 2, 3, 4, 5, 6, 7, 15, 16, 40, 300}) {
    // The filler makes any byte that initialisation leaves out show up as a difference.
    const GuardedArray block(std::vector(stateBytes(maxOrder, SHRecurr), kUntouched));
    ASSERT_EQ(zelrSHInit_32f(reinterpret_cast<SHState*>(block.data()), maxOrder, SHRecurr), StatusOk);
    ASSERT_EQ(block.values(), expectedBlock(block.data(), maxOrder)) << maxOrder;
  }

  const GuardedArray block(std::vector(kHeaderBytes, kUntouched));
  ASSERT_EQ(zelrSHInit_32f(reinterpret_cast<SHState*>(block.data()), 15, SHDirect), StatusOk);
  const SHState header{15, SHDirect, nullptr, nullptr};
  std::vector<uint8_t> expected(kHeaderBytes);
  std::memcpy(expected.data(), &header, sizeof(header));
  EXPECT_EQ(block.values(), expected);
}

TEST(State, BuildsRowsWhoseProductsPass32Bits) {
  constexpr int kOrder = 1100;
  const State state(kOrder, SHRecurr);
  const float* const lastRow = state.get()->recurrenceB + kOrder * (kOrder + 1) / 2;
  // B(l, m) = -A(l, m) / A(l - 1, m).
  const auto a = [](double l, double m) { return std::sqrt((4 * l * l - 1) / (l * l - m * m)); };
  // Holds the row against the closed formula within a tolerance, independently of appendRow. It
  // stops before m = l - 1, where A(l - 1, m) would divide by zero.
  for (int m = 0; m < kOrder - 1; ++m) ASSERT_NEAR(lastRow[m], -a(kOrder, m) / a(kOrder - 1, m), 3e-7) << m;

  std::vector<float> expectedA, expectedB;
  appendRow(kOrder, expectedA, expectedB);
  const float* const lastA = state.get()->recurrenceA + kOrder * (kOrder + 1) / 2;
  EXPECT_EQ(bitPatterns(std::span(lastA, kOrder + 1)), bitPatterns(expectedA));
  EXPECT_EQ(bitPatterns(std::span(lastRow, kOrder + 1)), bitPatterns(expectedB));

  // Past order 4096 the gaps l^2 - m^2 no longer fit a float's 24 bits, so the divisors round as well.
  constexpr int kWideOrder = 4097;
  const State wide(kWideOrder, SHRecurr);
  std::vector<float> wideA, wideB;
  appendRow(kWideOrder, wideA, wideB);
  const ptrdiff_t wideRow = ptrdiff_t{kWideOrder} * (kWideOrder + 1) / 2;
  EXPECT_EQ(bitPatterns(std::span(wide.get()->recurrenceA + wideRow, kWideOrder + 1)), bitPatterns(wideA));
  EXPECT_EQ(bitPatterns(std::span(wide.get()->recurrenceB + wideRow, kWideOrder + 1)), bitPatterns(wideB));
}

TEST(State, StaysInsideItsBlockWhereverThatStarts) {
  const Batch batch(1);
  for (int order = 0; order <= 8; ++order) {
    const int32_t size = stateBytes(order, SHRecurr);
    for (size_t offset = 0; offset < 16; ++offset) {
      SCOPED_TRACE(testing::Message() << "order " << order << ", offset " << offset);
      // The 32 spare bytes leave at least 17 after the state, even at offset 15.
      const GuardedArray bytes(std::vector(size + 32, kUntouched));
      auto* const state = reinterpret_cast<SHState*>(bytes.data() + offset);
      // Alignment for SHState is enough. With 8-byte pointers offset 8 is usable too, and there
      // the tables don't start at multiples of 16.
      const bool usable = offset % alignof(SHState) == 0;
      ASSERT_EQ(zelrSHInit_32f(state, order, SHRecurr), usable ? StatusOk : StatusBadSize);
      // After a refusal everything from the offset on must be untouched, otherwise everything
      // behind the state.
      EXPECT_THAT(std::vector(bytes.begin() + offset + (usable ? size : 0), bytes.end()), Each(kUntouched));
      if (!usable) continue;

      std::vector<float> values(valuesUpTo(order));
      zelrSH_32f(batch.x.data(), batch.y.data(), batch.z.data(), 1, values.data(), order, state);
      // The values must match those from a separately allocated state, so the offset has no
      // influence on them.
      EXPECT_EQ(values, batch.basis(order, State(order, SHRecurr)));
    }
  }
}

}  // namespace
}  // namespace zel::test
