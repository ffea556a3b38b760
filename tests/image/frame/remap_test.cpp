/*
 * Checks the remap entries in two ways: against the kernels or dispatchers they should reach,
 * called directly, and against values worked out by hand. Random scenes feed the same source and
 * coordinate maps to both routes, and since both destinations start filled with 1, equal results
 * also mean that the same pixels were left unwritten. Lists of names in .def files are expanded
 * through locally defined macros, so the entries and functions under test come from those lists.
 * Argument checks, the choice of method by source size and the untouched fourth channel have tests
 * of their own.
 */
#include "image/frame/remap.h"

#include <gmock/gmock.h>

#include <string>

#include "image/frame/row_dispatchers.h"
#include "image/kernels/kernels.h"
#include "support/random.h"
#include "test_image.h"

namespace zel::image {
namespace {

// The order is shared with the name parts in expectReachesItsOwnFunctions, which pairs the two
// lists by slot.
constexpr int32_t kCodes[] = {InterNearest, InterLinear, InterCubic, InterCatmullRom, InterLanczos};

/// A valid call of the three-plane entry, for a case to spoil.
struct PlanarCall {
  // The source is 7 and the result starts at 0, so a pixel written despite a fault shows up as a
  // changed result.
  uint8_t source = 7;
  uint8_t result = 0;
  float coordinate = 0;
  std::array<const uint8_t*, 3> srcPlanes{&source, &source, &source};
  std::array<uint8_t*, 3> dstPlanes{&result, &result, &result};

  // These point into the object itself, so a copied call would still refer to the planes of the
  // original; build a new one for each case instead.
  const uint8_t* const* pSrc = srcPlanes.data();
  uint8_t* const* pDst = dstPlanes.data();
  const float* xMap = &coordinate;
  const float* yMap = &coordinate;
  ImageSize srcSize{1, 1};
  // Reaches far beyond the one-pixel source, so a valid call depends on clipping. With x or y
  // moved to 1, start plus extent no longer fits in int32_t, and the answer must still be that
  // nothing overlaps.
  ImageRect srcRoi{0, 0, INT32_MAX, INT32_MAX};
  ImageSize dstSize{1, 1};
  // In bytes: source, x map, y map, destination.
  std::array<int32_t, 4> steps{1, 4, 4, 1};
  int32_t code = InterLinear;

  StatusCode run() const {
    return m6_zeliRemap_8u_P3R(pSrc, srcSize, steps[0], srcRoi, xMap, steps[1], yMap, steps[2], pDst,
                               steps[3], dstSize, code);
  }
};

TEST(Remap, ReportsTheFirstFaultAndWritesNothing) {
  using Spoil = void (*)(PlanarCall&);
  // Rows stand in the order in which faults take precedence. The first spoiler of a row also
  // serves as the extra fault for the rows before it, so it must not hide or undo theirs. Null
  // plane pointers come last, apart from the null arguments of the first row.
  const std::vector<std::pair<StatusCode, std::vector<Spoil>>> checks = {
      {StatusNullPointer,
       {[](auto& c) { c.pSrc = nullptr; }, [](auto& c) { c.pDst = nullptr; },
        [](auto& c) { c.xMap = nullptr; }, [](auto& c) { c.yMap = nullptr; }}},
      {StatusBadSize,
       {[](auto& c) { c.srcSize.height = 0; }, [](auto& c) { c.srcRoi.x = -1; },
        [](auto& c) { c.srcRoi.height = 0; }, [](auto& c) { c.dstSize.width = 0; }}},
      {StatusBadInterpolation,
       {[](auto& c) { c.code = InterBSpline; }, [](auto& c) { c.code = InterSmoothEdge; },
        [](auto& c) { c.code = 3; }}},
      {StatusBadStep,
       {[](auto& c) { c.steps[0] = 0; }, [](auto& c) { c.steps[1] = -4; }, [](auto& c) { c.steps[2] = 0; },
        [](auto& c) { c.steps[3] = -1; }}},
      {StatusNoImageOverlap, {[](auto& c) { c.srcRoi.y = 1; }, [](auto& c) { c.srcRoi.x = 1; }}},
      {StatusNullPointer,
       {[](auto& c) { c.srcPlanes[2] = nullptr; }, [](auto& c) { c.dstPlanes[1] = nullptr; }}},
  };
  for (size_t i = 0; i < checks.size(); ++i) {
    for (const Spoil spoil : checks[i].second) {
      PlanarCall call;
      // Adds one fault from each later row. For i = 3 the region also starts below the source and
      // a plane is null, yet the bad step must be what is reported.
      for (size_t later = i + 1; later < checks.size(); ++later) checks[later].second[0](call);
      spoil(call);
      EXPECT_EQ(call.run(), checks[i].first) << i;
      EXPECT_EQ(call.result, 0);
    }
  }
  PlanarCall valid;
  EXPECT_EQ(valid.run(), StatusOk);
  EXPECT_EQ(valid.result, 7);
}

/// Noise, and maps with steps of their own whose points lie in and around the source.
template <class T>
struct Scene {
  static constexpr ImageSize kDstSize{13, 5};

  Layout layout;
  TestImage<T> src;
  // The two maps have different row padding, so a walk that used one map's step for the other
  // would read wrong coordinates.
  TestImage<RealOf<T>> xMap{kDstSize, Layout::C1, 0, {.rowPadding = 2}};
  TestImage<RealOf<T>> yMap{kDstSize, Layout::C1, 0, {.rowPadding = 13}};

  Scene(ImageSize srcSize, Layout srcLayout) : layout(srcLayout), src(srcSize, layout) {
    test::Random random;
    src.generate([&](int, int, int) { return random.value<T>(); });
    // For a source 9 wide the range is -4 to 36 before the division, so x runs from -1 to 9 while
    // the last column is 8.
    xMap.generate([&](int, int, int) { return random.between(-4, 4 * srcSize.width) / 4.0; });
    yMap.generate([&](int, int, int) { return random.between(-4, 4 * srcSize.height) / 4.0; });
  }

  // F must agree with T and the layout of the scene, because the pointers are cast to the types of
  // F.
  template <FormatCode F>
  std::vector<T> throughEntry(RemapEntry<F>* entry, ImageRect srcRoi, int32_t code) const {
    TestImage<T> dst(kDstSize, layout, 1);
    EXPECT_EQ(entry(static_cast<SrcPointer<F>>(src.pointer()), src.size(), src.step(), srcRoi, &xMap(0, 0),
                    xMap.step(), &yMap(0, 0), yMap.step(), static_cast<DstPointer<F>>(dst.pointer()),
                    dst.step(), kDstSize, code),
              StatusOk);
    return dst.values();
  }

  // Takes inclusive bounds that are already clipped, since no entry is there to do it. The last
  // two arguments are the last column and row of the whole source, not of the region.
  std::vector<T> throughKernel(RemapRegionKernel* kernel, Bounds region) const {
    TestImage<T> dst(kDstSize, layout, 1);
    kernel({src.pointer(), src.step(), dst.pointer(), dst.step(), xMap.pointer(), xMap.step(), yMap.pointer(),
            yMap.step(), kDstSize.width, kDstSize.height, region, src.size().width - 1,
            src.size().height - 1});
    return dst.values();
  }
};

/// The kernel or dispatcher of this name; null if there is none.
RemapRegionKernel* regionFunctionNamed(const std::string& wanted) {
  RemapRegionKernel* found = nullptr;
  const auto offer = [&]<class Function>(const char* name, Function* function) {
    // The lists also hold functions of other signatures, whose assignment to found would not
    // compile; the constant condition discards it for them.
    if constexpr (std::is_same_v<Function, RemapRegionKernel>) {
      if (wanted == name) found = function;
    }
  };
#define KERNEL(name) offer(#name, name);
#define DISPATCHER KERNEL
#include "image/frame/row_dispatchers.def"
#include "image/kernels/kernels.def"
#undef DISPATCHER
#undef KERNEL
  return found;
}

/// `format` is such as "8u_C3".
template <FormatCode F>
void expectReachesItsOwnFunctions(RemapEntry<F>* entry, const std::string& format) {
  const Scene<ElementOf<F.type()>> scene({9, 8}, F.layout());
  const char* const methods[] = {"NN_", "L_", "C_", "CR_", "L3_"};
  for (const bool smooth : {false, true}) {
    for (int slot = 0; slot < 5; ++slot) {
      std::string name =
          std::string(smooth ? "m6_ownpi_RemapS_" : "m6_ownpi_Remap_") + methods[slot] + format;
      // Drops the type letter before the last underscore: m6_ownpi_Remap_NN_8u_C3 becomes
      // m6_ownpi_Remap_NN_8_C3. The smooth-edge names keep it.
      if (!smooth && slot == 0) name.erase(name.rfind('_') - 1, 1);  // Named by element size.
      RemapRegionKernel* const function = regionFunctionNamed(name);
      ASSERT_NE(function, nullptr) << name;
      // The rectangle starts at (1, 2) and is 6 by 100. In a 9 by 8 source it clips to columns 1
      // to 6 and rows 2 to 7, the bounds given to the kernel below.
      const auto values = scene.template throughEntry<F>(entry, {1, 2, 6, 100},
                                                         kCodes[slot] | (smooth ? InterSmoothEdge : 0));
      EXPECT_TRUE(values == scene.throughKernel(function, {1, 2, 6, 7})) << name;
      // Some points fall in the fringe of the region, which only the smooth-edge kernels blend.
      if (smooth) {
        EXPECT_FALSE(values == scene.template throughEntry<F>(entry, {1, 2, 6, 100}, kCodes[slot])) << name;
      }
    }
  }
}

TEST(Remap, EveryEntryReachesTheFunctionsOfItsFormatWithTheClippedRegion) {
  // Cuts the prefix and the final letter: m6_zeliRemap_32f_P4R gives 32f_P4.
  const auto formatIn = [](std::string name) {
    name.pop_back();
    return name.substr(std::string("m6_zeliRemap_").size());
  };
#define ENTRY(name) expectReachesItsOwnFunctions<formatOfEntry(#name)>(name, formatIn(#name));
#include "image/frame/remap_entries.def"
#undef ENTRY
}

TEST(Remap, WalksEachMapAndEachPlaneByItsOwnStep) {
  constexpr FormatCode kFormat{ElementType::k32f, Layout::P4};
  Scene<float> scene({9, 8}, Layout::P4);
  // A linear ramp comes back unchanged from linear and cubic interpolation, so the expected value
  // follows from the map alone: (2.5, 3) in channel 1 gives 2.5 + 30 + 100 = 132.5. Points outside
  // the source keep the fill of 1.
  scene.src.generate([](int x, int y, int channel) { return x + 10 * y + 100 * channel; });
  TestImage<float> expected(scene.kDstSize, Layout::P4);
  expected.generate([&](int i, int j, int channel) {
    const float x = scene.xMap(i, j);
    const float y = scene.yMap(i, j);
    return x >= 0 && x <= 8 && y >= 0 && y <= 7 ? x + 10 * y + 100 * channel : 1;
  });
  for (const int32_t code : {InterLinear, InterCubic}) {
    EXPECT_THAT(scene.throughEntry<kFormat>(m6_zeliRemap_32f_P4R, scene.src.whole(), code),
                testing::Pointwise(testing::FloatNear(1e-3f), expected.values()));
  }
}

TEST(Remap, LowersTheMethodByTheSizeOfTheWholeSource) {
  // The shorter side decides: Lanczos stays at 6, becomes cubic at 5 and linear at 3, and a side
  // of 1 leaves only nearest. Catmull-Rom stays at 4.
  const struct {
    ImageSize size;
    int32_t code;
    RemapRegionKernel* expected;
  } cases[] = {
      {{6, 6}, InterLanczos, m6_ownpi_Remap_L3_32f_C1},
      {{5, 9}, InterLanczos, m6_ownpi_Remap_C_32f_C1},
      {{9, 5}, InterLanczos | InterSmoothEdge, m6_ownpi_RemapS_C_32f_C1},
      {{3, 9}, InterLanczos, m6_ownpi_Remap_L_32f_C1},
      {{4, 4}, InterCatmullRom, m6_ownpi_Remap_CR_32f_C1},
      {{9, 3}, InterCatmullRom, m6_ownpi_Remap_L_32f_C1},
      {{2, 2}, InterCubic, m6_ownpi_Remap_L_32f_C1},
      {{2, 2}, InterNearest, m6_ownpi_Remap_NN_32_C1},
      {{1, 9}, InterLinear, m6_ownpi_Remap_NN_32_C1},
      {{9, 1}, InterLanczos | InterSmoothEdge, m6_ownpi_RemapS_NN_32f_C1},
  };
  constexpr FormatCode kFormat{ElementType::k32f, Layout::C1};
  for (const auto& [size, code, expected] : cases) {
    const Scene<float> scene(size, Layout::C1);
    // The requested region is only 3 wide, yet Lanczos is still expected for the 6 by 6 source, so
    // the region's size must not lower the method.
    const Bounds region{0, 0, std::min(size.width - 1, 2), size.height - 1};
    EXPECT_EQ(scene.throughEntry<kFormat>(m6_zeliRemap_32f_C1R, {0, 0, 3, 9}, code),
              scene.throughKernel(expected, region))
        << size.width << 'x' << size.height << ' ' << code;
  }
}

template <FormatCode F>
void expectKeepsTheFourthChannel(RemapEntry<F>* entry) {
  const Scene<ElementOf<F.type()>> scene({9, 8}, Layout::AC4);
  for (const int32_t code : kCodes) {
    for (const int32_t flag : {0, InterSmoothEdge}) {
      const auto values = scene.template throughEntry<F>(entry, scene.src.whole(), code | flag);
      // Channels are interleaved, so indices 3, 7, 11 and so on are the fourth channel, which must
      // still hold the initial 1.
      for (size_t i = 3; i < values.size(); i += 4) ASSERT_EQ(values[i], 1) << code << ' ' << flag;
    }
  }
}

TEST(Remap, LeavesTheFourthChannelOfFourChannelPixelsWithAlphaAlone) {
#define ENTRY(name)                                             \
  if constexpr (formatOfEntry(#name).layout() == Layout::AC4) { \
    expectKeepsTheFourthChannel<formatOfEntry(#name)>(name);    \
  }
#include "image/frame/remap_entries.def"
#undef ENTRY
}

}  // namespace
}  // namespace zel::image
