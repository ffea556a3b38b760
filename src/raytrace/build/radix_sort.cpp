#include "raytrace/build/radix_sort.h"

#include <array>
#include <bit>
#include <cstring>

#include "raytrace/build/lanes.h"

namespace zel {
namespace {

constexpr int kDigitBits = 11;
constexpr int kDigits = 3;
constexpr uint32_t kBins = 1 << kDigitBits;
constexpr uint32_t kSignBit = 0x80000000;

using Histogram = std::array<int32_t, kBins>;

/// An unsigned integer that orders as the float does.
uint32_t keyOf(float value) {
  const auto bits = std::bit_cast<int32_t>(value);
  return bits ^ ((bits >> 31) | kSignBit);
}

uint32_t digitOf(uint32_t key, int digit) { return (key >> (digit * kDigitBits)) % kBins; }

/// Replaces each count by the sum of those before it.
void countsToPositions(Histogram& histogram) {
  RunningSum sum;
  for (uint32_t bin = 0; bin < kBins; bin += kLanes)
    sum.add(Int4::load(&histogram[bin])).store(&histogram[bin]);
}

// Forming a key again costs less than a pass that stores it and another that maps it back.
template <int Digit>
void scatter(const float* from, float* to, uint32_t count, Histogram& positions) {
  countsToPositions(positions);
  for (uint32_t i = 0; i < count; ++i) to[positions[digitOf(keyOf(from[i]), Digit)]++] = from[i];
}

}  // namespace

StatusCode m6_ownRadixSortAccend_32f_k3(float* data, float* scratch, uint32_t count) {
  std::array<Histogram, kDigits> histograms{};
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t key = keyOf(data[i]);
    for (int digit = 0; digit < kDigits; ++digit) ++histograms[digit][digitOf(key, digit)];
  }
  scatter<0>(data, scratch, count, histograms[0]);
  scatter<1>(scratch, data, count, histograms[1]);
  scatter<2>(data, scratch, count, histograms[2]);
  std::memcpy(data, scratch, count * sizeof(float));
  return StatusOk;
}

}  // namespace zel
