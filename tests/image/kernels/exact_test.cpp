// The roundings and the orders of operations that a tolerance would hide.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "image/frame/dispatch_tables.h"
#include "image/kernels/plain_loops.h"
#include "image/kernels/test_image.h"

namespace zel::test {
namespace {

// Checks image-sampling kernels for exact results, with no tolerance, and for what they touch at
// extreme sizes. One group looks kernels up by name and compares single pixels with worked values;
// another runs whole images through the remap and warp dispatch tables and compares the bytes with
// PlainLoops. The last group uses huge images, empty calls and arrays that end at a guard, where a
// stray read faults and a stray write shows as a changed destination. Sources and destinations
// must be filled before a kernel runs, since the old destination values can enter the result or
// serve as the snapshot to compare with.
const NamedKernel& kernelNamed(const std::string& name) {
  const auto found = std::ranges::find(kKernels, "m6_ownpi_" + name, &NamedKernel::name);
  // A misspelt name throws with that name in the message, so the end iterator is never
  // dereferenced.
  if (found == std::end(kKernels)) throw std::invalid_argument(name);
  return *found;
}

struct WorkedValue {
  // The name without its "m6_ownpi_" prefix, which kernelNamed adds.
  const char* kernel;
  std::vector<std::vector<double>> rows;  ///< Of an image 10 x 10; the last row and column repeat.
  SourcePoint point;
  double expected;
  // What the destination pixel holds before the call. It matters where a point just outside the
  // image blends with it: 8 at (-0.25, -0.5) weighs 0.75 * 0.5 = 0.375, so 3 from the source and
  // 0.625 * 16 = 10 from the old value make 13.
  double old = 0;
};

TEST(Exact, WorkedValues) {
  // The same input may rightly give different values in different kernels, so a result can't be
  // carried over from one format to another. Halfway between 10 and 11, for example, WarpAffine_L
  // gives 11 for 8u_C1 but 10 for 16u_C1.
  const WorkedValue cases[] = {
      {"Remap_NN_8_C1", {{0, 1, 2, 3}}, {2.5, 0}, 3},
      {"Remap_NN_32_C1", {{7, 8}}, {0.49999997f, 0}, 8},
      {"Remap_NN_64_C1", {{7, 8}}, {0.49999997f, 0}, 7},
      {"dInterVector_NN_8_C1", {{0, 1, 2, 3}}, {2.5, 0}, 2},
      {"WarpAffine_NN_64_C1", {{0, 1, 2, 3}}, {2.5, 0}, 2},
      {"dInterVectorClip_L_8u_C1", {{0, 255}}, {0.5, 0}, 127},
      {"dInterVectorClip_L_8u_C4", {{4, 255}, {123, 0}}, {0.0078125, 0.5}, 63},
      {"dInterVectorClip_L_8u_P3", {{0, 0}, {0, 255}}, {1028 / 16384.0, 1025 / 16384.0}, 1},
      // Rows of 2170 and 13089 sixty-fourths weighed 16375 : 9 come to 34 * 2^20 - 33, which the bias
      // of 33 just carries over.
      {"dInterVectorClip_L_8u_C1", {{34, 0}, {205, 0}}, {38 / 16384.0, 9 / 16384.0}, 34},
      {"dInterVectorClip_L_8u_C4", {{34, 0}, {205, 0}}, {38 / 16384.0, 9 / 16384.0}, 34},
      {"dInterVectorClip_L_8u_P4", {{34, 0}, {205, 0}}, {38 / 16384.0, 9 / 16384.0}, 34},
      {"dInterVector_L_8u_C3", {{34, 0}, {205, 0}}, {38 / 16384.0, 9 / 16384.0}, 34},
      // And 234 over 1 weighed 16377 : 7 along the rows and 16251 : 133 between them come to
      // 232 * 2^20 - 34, which the bias just leaves short of a carry.
      {"dInterVectorClip_L_8u_C1", {{234, 0}, {1, 0}}, {7 / 16384.0, 133 / 16384.0}, 231},
      {"dInterVectorClip_L_8u_AC4", {{234, 0}, {1, 0}}, {7 / 16384.0, 133 / 16384.0}, 231},
      {"dInterVectorClip_L_8u_P3", {{234, 0}, {1, 0}}, {7 / 16384.0, 133 / 16384.0}, 231},
      {"dInterVector_L_8u_C4", {{234, 0}, {1, 0}}, {7 / 16384.0, 133 / 16384.0}, 231},
      // The warps' half of 2^20 on 31 over 110, weighed 16377 : 7 and 16277 : 107, stops one short of
      // 32 * 2^20.
      {"WarpAffine_L_8u_C3", {{31, 0}, {110, 0}}, {7 / 16384.0, 107 / 16384.0}, 31},
      {"WarpAffine_L_8u_P4", {{31, 0}, {110, 0}}, {7 / 16384.0, 107 / 16384.0}, 31},
      {"dInterVectorClip_L_16u_C1", {{514, 261}, {678, 470}}, {798 / 1024.0, 775 / 1024.0}, 467},
      {"dInterVectorClip_L_16u_C3", {{514, 261}, {678, 470}}, {798 / 1024.0, 775 / 1024.0}, 468},
      {"dInterVectorClip_L_16s_C1", {{-3, -2}}, {0.5, 0}, -2},
      {"dInterVector_L_8u_C1", {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {9}, {200}}, {0, 9.5}, 200},
      {"dInterVectorClipS_L_8u_P3", {{0, 255}}, {0.5, 0}, 128},
      {"dInterVectorClipS_L_8u_C1", {{0, 5}}, {0.5, 0}, 2},
      {"WarpAffine_L_8u_C1", {{10, 11}}, {0.5, 0}, 11},
      {"WarpAffine_L_8u_C3", {{10, 11}}, {0.5, 0}, 11},
      {"WarpAffine_L_16u_C1", {{10, 11}}, {0.5, 0}, 10},
      {"WarpAffine_L_16u_C1", {{0}, {65535}}, {0, -0.004}, 0},
      {"RemapS_NN_8u_C3", {{203}}, {-0.75, 3}, 51},
      {"RemapS_NN_8u_P3", {{203}}, {-0.75, 3}, 50},
      {"dInterVectorClipS_CR_16s_C1", {{-10}}, {-0.5, 3}, -8, -5},
      {"dInterVectorClipS_L3_16s_P4", {{-10}}, {-0.5, 3}, -7, -5},
      {"RemapS_L3_64f_C1", {{8}}, {-0.25, -0.5}, 3 + 10, 16},
      {"dInterVectorClip_C_8u_C1", {{0, 100, 200, 255}}, {0.5, 4}, 47},
      {"dInterVectorClip_C_8u_AC4", {{0, 100, 200, 255}}, {1.5, 4}, 153},
      {"dInterVectorClip_C_16s_C1", {{32767, -32768, -32768, 32767}}, {1.5, 4}, -32768},
      {"dInterVectorClip_C_64f_C1", {{0, 0, 0, 0, 0, 0, 1, 0}}, {9, 4}, 0x1p-53},
      {"WarpAffine_C_32f_C3", {{0, 0, 0, 0, 0, 0, 1, 0}}, {9, 4}, -0x1p-24},
      {"dInterVectorClipS_C_32f_C1", {{1, 0}}, {1.5, 4}, -(0x1p-4 + 0x1p-27)},
      {"dInterVectorClip_CR_8u_C1", {{5, 2, 3, 0}}, {1.5, 1}, 2},
      {"dInterVectorClip_CR_8u_C1", {{5, 0}}, {0.5, 1}, 3},
      {"dInterVectorClip_CR_16s_P3", {{-3, 0}}, {0.5, 1}, -1},
      {"dInterVectorClip_CR_32f_C1", {{-1e-40}}, {0, 0}, 0},
      {"dInterVectorClip_CR_8u_C1", {{10, 20, 30, 40}}, {1 - 0x1p-23, 0}, 20},
      {"dInterVectorClipS_CR_8u_P4", {{10, 20, 30, 40}}, {2 - 0x1p-23, 0}, 30},
      {"WarpAffine_CR_32f_C1", {{1, 2, 3, 4, 5, 60, 7}}, {4.9999998, 4}, 60},
      {"dInterVectorClip_L3_8u_C1", {{0, 0, 0, 0, 0, 0, 200}}, {5.25, 5}, 42},
      {"dInterVectorClip_L3_16s_C3", {{255, 255, 255, 255, 255, 255, 0}}, {6.25, 6}, -26},
      {"dInterVectorClip_L3_32f_P3", {{1, 2, 3, 4, 5, 60, 7}}, {5, 4}, 60},
      {"dInterVectorClip_L3_16u_C1", {{10, 20, 30, 40}}, {1 - 0x1p-23, 0}, 20},
  };
  for (const WorkedValue& c : cases) {
    const NamedKernel& kernel = kernelNamed(c.kernel);
    TestImage src(kernel.key.type, kernel.key.layout, 10, 10), dst(kernel.key.type, kernel.key.layout, 1, 1);
    // The indices are taken as size_t so that std::min gets two arguments of one type.
    src.generate([&](size_t x, size_t y, int) {
      // An index past the listed values takes the last one: {0, 255} fills columns 1 to 9 with
      // 255. Neither list may be empty, because size() - 1 would then wrap round to a huge index.
      const std::vector<double>& row = c.rows[std::min(y, c.rows.size() - 1)];
      return row[std::min(x, row.size() - 1)];
    });
    // Has to come before the run, because a kernel that blends reads this value.
    dst.generate([&](int, int, int) { return c.old; });
    kernel.run(src, wholeOf(src), {c.point}, dst);
    EXPECT_EQ(dst.get(0, 0), c.expected) << c.kernel << " at (" << c.point.x << ", " << c.point.y << ")";
  }
}

template <ElementType Type, Method M>
void expectTheBitsOfPlainLoops() {
  using T = ElementOf<Type>;
  // 63 is not a multiple of 2, 4, 8, 16 or 32, so a loop that takes that many pixels at a time has
  // a remainder to deal with in each row.
  constexpr int kSide = 63, kCount = kSide * kSide;
  constexpr FormatCode kFormat(Type, Layout::C1);
  TestImage src(Type, Layout::C1, 40, 30), dst(Type, Layout::C1, kSide, kSide);
  src.randomize(1);
  const PlainLoops<T, M> plain(src.argument(), src.step(), src.width - 1, src.height - 1);
  std::vector<T> expected(kCount);
  // Comparing bytes is stricter than comparing values: 0 and -0 differ, and NaNs match only if
  // their bits do. It reads the destination as one run of kCount elements, so its rows must lie
  // end to end without padding.
  const auto same = [&] { return std::memcmp(dst.argument(), expected.data(), kCount * sizeof(T)) == 0; };

  Random random;
  std::vector<SourcePoint> points(kCount);
  // The image's last indices are 39 and 29, so the range reaches up to a pixel past it on each
  // side and can yield points outside as well as inside.
  for (SourcePoint& p : points) p = {random.between(-1.0, 40.0), random.between(-1.0, 30.0)};
  TestMaps maps(dst, points);
  // Reads the maps as floats, which suits the 8u, 16u and 32f instantiations below. A 64f one
  // would need maps of doubles.
  plain.remap(static_cast<float*>(maps.x.argument()), static_cast<float*>(maps.y.argument()), expected.data(),
              kCount);
  // The maps are moved away here, so the plain loops have to read them first.
  remap(ownpi_RemapFunc[remapRowOf(kFormat)][int(M)], src, wholeOf(src), std::move(maps), dst);
  EXPECT_TRUE(same()) << "remap, type " << int(Type) << ", method " << int(M);

  const std::array matrix{0.7, -0.1, 0.3, 0.1, 0.45, -0.6};
  const std::vector<RowSpan> spans(kSide, {1, kSide - 1});
  // Neither buffer is cleared after the remap. Pixels that the warp leaves alone must therefore
  // still agree from before, and a mismatch left by the remap can show up again in the warp's
  // check.
  plain.warp(matrix.data(), spans.data(), {expected.data(), dst.step()}, kSide);
  warp(ownpi_WarpAffineFunc[warpRowOf(kFormat)][int(M)], src, matrix, 0, spans, dst);
  EXPECT_TRUE(same()) << "warp, type " << int(Type) << ", method " << int(M);
}

// Each fold over the comma operator fixes the element type and runs through the methods, so four
// methods make twelve checks.
template <Method... Methods>
void expectTheBitsOfPlainLoopsForEachType() {
  (expectTheBitsOfPlainLoops<ElementType::k8u, Methods>(), ...);
  (expectTheBitsOfPlainLoops<ElementType::k16u, Methods>(), ...);
  (expectTheBitsOfPlainLoops<ElementType::k32f, Methods>(), ...);
}

TEST(Exact, OneChannelKernelsGiveTheBitsOfPlainLoops) {
  expectTheBitsOfPlainLoopsForEachType<Method::Nearest, Method::Linear, Method::Cubic, Method::CatmullRom>();
}

TEST(Exact, EachFormatAddsItsRowsInItsOwnOrder) {
  // Halfway down a window, these rows weigh in as 1, huge, 9 and -huge. The small terms are lost when
  // they meet a huge one.
  constexpr double kHuge = 9 * 0x1p70, kRows[] = {-16, kHuge * 16 / 9, 16, kHuge * 16};
  // Halfway, the weights are -1/16, 9/16, 9/16 and -1/16. Formats that expect 10 let the two huge
  // terms cancel apart from 1 + 9; those that expect 0 add each small term to a huge one, where
  // doubles are already 2^21 apart, and lose it.
  const std::pair<const char*, double> cases[] = {{"32f_C1", 10}, {"32f_P3", 10}, {"32f_C3", 0},
                                                  {"64f_C1", 10}, {"64f_P4", 10}, {"64f_AC4", 0}};
  for (const auto& [format, expected] : cases) {
    const NamedKernel& kernel = kernelNamed(std::string("dInterVectorClip_CR_") + format);
    TestImage src(kernel.key.type, kernel.key.layout, 4, 4), dst(kernel.key.type, kernel.key.layout, 1, 1);
    // The rows are constant across and the point's x is whole, so only the order of the sums down
    // the window can change the result.
    src.generate([&](int, int y, int) { return kRows[y]; });
    kernel.run(src, wholeOf(src), {{1, 1.5}}, dst);
    EXPECT_EQ(dst.get(0, 0), expected) << format;
  }
}

TEST(Extremes, AOnePixelRegionAtTheOriginIgnoresItsNeighbours) {
  for (const char* name : {"dInterVectorClip_L_32f_C1", "dInterVectorClip_L_32f_C3"}) {
    const NamedKernel& kernel = kernelNamed(name);
    TestImage src(kernel.key.type, kernel.key.layout, 2, 2, Guard::Before), dst(src.type, src.layout, 1, 1);
    // A neighbour that is read and weighed by 0 still spoils the result, since 0 * NaN is NaN.
    // Getting 5 shows that no other pixel entered the sum.
    src.generate([](int x, int y, int) { return x + y == 0 ? 5 : kNaN; });
    kernel.run(src, {0, 0, 0, 0}, {{0, 0}}, dst);
    EXPECT_EQ(dst.get(0, 0), 5) << name;
  }
}

TEST(Extremes, ReadsTheLastPixelOfImagesTooWideOrTooTallForFloats) {
  // As floats, the first last index rounds up when a half is added, and the second by itself.
  for (const int last : {(1 << 23) + 1, (1 << 24) + 3}) {
    for (const bool wide : {true, false}) {
      TestImage src(ElementType::k8u, Layout::C1, wide ? last + 1 : 4, wide ? 4 : last + 1);
      // One index serves both shapes: the wide image ends at 3 * (last + 1) + last and the tall
      // one at last * 4 + 3, both 4 * last + 3. This relies on rows without padding.
      static_cast<uint8_t*>(src.argument())[4 * last + 3] = 200;
      for (const NamedKernel& kernel : kKernels) {
        if (kernel.key.type != src.type || kernel.key.layout != src.layout) continue;
        if (kernel.key.kind == Kind::UnclippedRow && kernel.key.method == Method::Nearest) continue;
        TestImage dst(src.type, src.layout, 1, 1);
        kernel.run(src, wholeOf(src), {{src.width - 1.0, src.height - 1.0}}, dst);
        EXPECT_EQ(dst.get(0, 0), 200) << kernel.name << ' ' << src.width << " x " << src.height;
      }
    }
  }
}

TEST(Extremes, RowOffsetsArePointerWide) {
  if (sizeof(void*) == 4) GTEST_SKIP() << "needs more than 4 GiB of addresses";
  // Row 4 starts at 4 * 2^30 = 2^32, which a 32-bit offset would cut to 0 and so read row 0
  // instead. Row 7 is cut to 3 * 2^30 in the same way.
  constexpr int32_t kStep = 1 << 30, kLast = 7;
  // Ends right after pixel (7, 7), so a read beyond the last pixel of the last row leaves the
  // array.
  const GuardedArray<uint8_t> src(size_t{kStep} * kLast + kLast + 1);
  for (const int y : {4, 7}) src[size_t{kStep} * y + 4] = 200;
  const float xMap[] = {4, 4}, yMap[] = {4, 7};
  // Both points are whole, so every method in this table row should return the pixel itself,
  // whatever its window.
  for (RemapRegionKernel* kernel : ownpi_RemapFunc[0]) {
    uint8_t dst[2] = {};
    kernel({src.data(), kStep, dst, 2, xMap, 8, yMap, 8, 2, 1, {0, 0, kLast, kLast}, kLast, kLast});
    EXPECT_THAT(dst, testing::Each(200));
  }
}

/// Every byte of an image's memory, plane by plane.
std::vector<uint8_t> bytesOf(const TestImage& image) {
  std::vector<uint8_t> bytes;
  for (int k = 0; k < image.planeCount(); ++k) {
    const auto* first = static_cast<const uint8_t*>(image.plane(k));
    bytes.insert(bytes.end(), first, first + image.planeBytes());
  }
  return bytes;
}

/// A remap of `width` x `height` destination pixels whose maps hold no entry: a whole-region kernel
/// takes it in one call, a row kernel as one row `width` pixels wide.
struct RemapOfNothing {
  static constexpr Bounds kWhole{0, 0, 5, 5};

  TestImage &src, &dst;
  // Points just past the end of a guarded array, so it may be handed on but not dereferenced.
  const void* noEntries;
  int width, height;

  void operator()(RemapRegionKernel* kernel) const {
    kernel({src.argument(), src.step(), dst.argument(), dst.step(), noEntries, 8, noEntries, 8, width, height,
            kWhole, 5, 5});
  }
  // A row call has no height, so that member goes unused here.
  void operator()(RemapRowKernel* kernel) const {
    kernel({src.argument(), src.step(), dst.argument(), noEntries, noEntries, width, kWhole, 5, 5});
  }
  void operator()(void (*kernel)(const UnclippedRowCall&)) const {
    kernel({src.argument(), src.step(), dst.argument(), noEntries, noEntries, width, 5, 5});
  }
  // std::visit needs an overload for each alternative of the variant. Warps are filtered out
  // before the visit, so this one has nothing to do.
  void operator()(WarpKernel*) const {}
};

TEST(Extremes, RemapsOfNoPixelsReadAndWriteNothing) {
  // The maps end where a page faults, so that a kernel that reads an entry stops the test.
  const GuardedArray<double> maps(1);
  std::vector<NamedKernel> kernels;
  for (const NamedKernel& kernel : kKernels) {
    if (kernel.key.kind != Kind::Warp) kernels.push_back(kernel);
  }
  // The 32f cubic row kernels that serve several layouts, as their dispatchers call them.
  const std::pair<Layout, RemapRowKernel*> sharedFloatKernels[] = {
      {Layout::C1, [](const RemapRowCall& call) { m6_ownpi_dInterVectorClip_C_32f_C(call, 1, 1); }},
      {Layout::C3, [](const RemapRowCall& call) { m6_ownpi_dInterVectorClip_C_32f_C(call, 3, 3); }},
      {Layout::C4, [](const RemapRowCall& call) { m6_ownpi_dInterVectorClip_C_32f_C(call, 4, 4); }},
      {Layout::AC4, [](const RemapRowCall& call) { m6_ownpi_dInterVectorClip_C_32f_C(call, 4, 3); }},
      {Layout::P3, [](const RemapRowCall& call) { m6_ownpi_dInterVectorClip_C_32f_P(call, 3); }},
      {Layout::P4, [](const RemapRowCall& call) { m6_ownpi_dInterVectorClip_C_32f_P(call, 4); }},
  };
  for (const auto& [layout, kernel] : sharedFloatKernels) {
    kernels.push_back({"m6_ownpi_dInterVectorClip_C_32f_C or _P",
                       {Kind::Row, Method::Cubic, ElementType::k32f, layout},
                       kernel});
  }

  for (const NamedKernel& kernel : kernels) {
    const bool wholeRegion = kernel.key.kind == Kind::Region || kernel.key.kind == Kind::SmoothRegion;
    // Whole-region kernels get a zero and a negative value for each dimension in turn, while the
    // other stays within the 3 x 2 destination. Row kernels have only a width to vary.
    const std::vector<std::pair<int, int>> sizes =
        wholeRegion ? std::vector<std::pair<int, int>>{{0, 2}, {-1, 2}, {3, 0}, {3, -1}}
                    : std::vector<std::pair<int, int>>{{0, 1}, {-1, 1}};
    for (const auto& [width, height] : sizes) {
      TestImage src(kernel.key.type, kernel.key.layout, 6, 6), dst(src.type, src.layout, 3, 2, Guard::Before);
      src.randomize(1);
      // A different seed from the source's, so that pixels copied across by mistake would show as
      // changes.
      dst.randomize(2);
      const std::vector<uint8_t> before = bytesOf(dst);
      std::visit(RemapOfNothing{src, dst, maps.end(), width, height}, kernel.function);
      EXPECT_EQ(bytesOf(dst), before)
          << kernel.name << " " << int(kernel.key.layout) << ", " << width << " x " << height;
    }
  }
}

TEST(Extremes, WarpsOfNoRowsReadAndWriteNothing) {
  // The span table ends where a page faults.
  const GuardedArray<RowSpan> spans(1);
  const std::array matrix{1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  for (const NamedKernel& kernel : kKernels) {
    if (kernel.key.kind != Kind::Warp) continue;
    // The last row is passed inclusively, so firstRow - 1 means no rows. Starting from 0 makes it
    // -1, which a kernel must treat as signed to see an empty range.
    for (const int firstRow : {0, 3}) {
      TestImage src(kernel.key.type, kernel.key.layout, 4, 4), dst(src.type, src.layout, 5, 2, Guard::Before);
      src.randomize(1);
      dst.randomize(2);
      const std::vector<uint8_t> before = bytesOf(dst);
      const GuardedArray<float> coordBuffer(2 * dst.width);
      std::get<WarpKernel*>(kernel.function)({src.argument(), dst.argument(), src.step(), dst.step(),
                                              firstRow, firstRow - 1, spans.end(), matrix.data(), 3, 3,
                                              coordBuffer.data()});
      EXPECT_EQ(bytesOf(dst), before) << kernel.name << " from row " << firstRow;
    }
  }
}

}  // namespace
}  // namespace zel::test
