// The one-channel kernels that the volume operations reach, against plain scalar loops of the same
// formulas. Items are destination pixels of a turn by about 20 degrees.
#include <vector>

#include "image/frame/dispatch_tables.h"
#include "image/kernels/plain_loops.h"
#include "support/compare.h"
#include "support/random.h"

namespace zel::bench {
namespace {

using namespace image;
using enum ElementType;
using enum Method;

// Calls kernels straight from the dispatch tables, with the row chosen by format and the column by
// method, on a 500 by 500 image. Scene supplies random source pixels, a destination and the scalar
// loops bound to the same source. Remap hands both sides coordinate maps computed from kMatrix,
// while Warp passes the matrix itself. Both jobs write to the same destination.
constexpr int kSide = 500, kLast = kSide - 1, kPixels = kSide * kSide;
// Leads from destination to source. The corners of the destination land at (135, 10), (484.3,
// 139.74), (5.26, 359.3) and (354.56, 489.04), so no pixel reads outside the source, even with a 4
// by 4 neighbourhood.
constexpr double kMatrix[] = {0.7, -0.26, 135, 0.26, 0.7, 10};

template <ElementType Type, Method M>
struct Scene {
  using T = ElementOf<Type>;
  static constexpr FormatCode kFormat{Type, Layout::C1};
  // In bytes, so it grows with the element: 2000 for a float.
  static constexpr int32_t kStep = kSide * sizeof(T);

  // Must stay ahead of `plain`, which takes its address, because members are initialised in the
  // order of declaration.
  std::vector<T> src = test::Random().values<T>(kPixels), dst = src;
  test::PlainLoops<T, M> plain{src.data(), kStep, kLast, kLast};
};

template <ElementType Type, Method M>
void Remap(benchmark::State& state) {
  constexpr int32_t kMapStep = kSide * sizeof(float);
  Scene<Type, M> s;
  std::vector<float> xMap, yMap;
  for (int i = 0; i < kPixels; ++i) {
    // Pixel 1502 is column 2 of row 3, so its x is 1.4 - 0.78 + 135 = 135.62.
    xMap.push_back(kMatrix[0] * (i % kSide) + kMatrix[1] * (i / kSide) + kMatrix[2]);
    yMap.push_back(kMatrix[3] * (i % kSide) + kMatrix[4] * (i / kSide) + kMatrix[5]);
  }
  const RemapRegionCall call{s.src.data(), s.kStep,  s.dst.data(), s.kStep, xMap.data(),          kMapStep,
                             yMap.data(),  kMapStep, kSide,        kSide,   {0, 0, kLast, kLast}, kLast,
                             kLast};
  compare(
      state, kPixels, [&] { ownpi_RemapFunc[remapRowOf(s.kFormat)][int(M)](call); },
      [&] { s.plain.remap(xMap.data(), yMap.data(), s.dst.data(), kPixels); });
}

template <ElementType Type, Method M>
void Warp(benchmark::State& state) {
  Scene<Type, M> s;
  // The spans cover full rows, which fits because the matrix keeps the whole destination inside
  // the source.
  const std::vector<RowSpan> spans(kSide, {0, kLast});
  std::vector<float> coordBuffer(2 * kSide);
  const WarpCall call{s.src.data(), s.dst.data(), s.kStep, s.kStep,           0, kLast, spans.data(),
                      kMatrix,      kLast,        kLast,   coordBuffer.data()};
  compare(
      state, kPixels, [&] { ownpi_WarpAffineFunc[warpRowOf(s.kFormat)][int(M)](call); },
      [&] {
        s.plain.warp(kMatrix, spans.data(), {s.dst.data(), s.kStep}, kSide);
      });
}

#define FOR_EACH_TYPE(operation, method)       \
  BENCHMARK_TEMPLATE(operation, k8u, method);  \
  BENCHMARK_TEMPLATE(operation, k16u, method); \
  BENCHMARK_TEMPLATE(operation, k32f, method)

FOR_EACH_TYPE(Remap, Nearest);
FOR_EACH_TYPE(Remap, Linear);
FOR_EACH_TYPE(Remap, Cubic);
FOR_EACH_TYPE(Remap, CatmullRom);
FOR_EACH_TYPE(Warp, Nearest);
FOR_EACH_TYPE(Warp, Linear);
FOR_EACH_TYPE(Warp, Cubic);
FOR_EACH_TYPE(Warp, CatmullRom);

}  // namespace
}  // namespace zel::bench
