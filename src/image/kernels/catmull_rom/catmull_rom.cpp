#include <tuple>

#include "image/kernels/catmull_rom/point_kernels.h"
#include "image/kernels/contracts/border.h"
#include "image/kernels/contracts/instance.h"
#include "image/kernels/kernels.h"

namespace zel::image::kernel {
namespace {

#define BORDER_KERNEL(name, Call, T) &(name),
constexpr std::tuple kBorderKernels{
#include "image/kernels/catmull_rom/point_kernels.def"
};

template <class Lanes>
CubicWeights<Lanes> weightsAt(Lanes d) {
  const Lanes half = d * 0.5f, before = d - 1, outer = before * half, threeSquares = d * d * 3;
  return {-(outer * before), (threeSquares - d * 5) * half + 1, (d * 4 - threeSquares + 1) * half, d * outer};
}

/// The taps are placed by the origin that the fraction refers to, not by the point: in floats a point
/// just short of a pixel can have a higher origin than it has in doubles.
template <class F, class Real>
[[gnu::noinline]] void sampleBorder(Source<F> src, int32_t ix, int32_t iy, Real dx, Real dy,
                                    DestinationRow<F> dst, int32_t dstX) {
  TapIndices<kCubicTaps> columns, rows;
  m6_setIndexCR(ix, src.maxX + 1, columns);
  m6_setIndexCR(iy, src.maxY + 1, rows);
  callBorderKernel(kBorderKernels, pointCallOf(src, columns[0], rows[0], dst, dstX), dx, dy,
                   borderTapsOf(columns, rows));
}

template <class F>
class CatmullRomSampler {
 public:
  using Format = F;
  using Coordinate = double;
  using Steps = SingleSteps;

  CatmullRomSampler(const Source<F>& src, Bounds) : src_(src), interior_(src.maxX, src.maxY) {}

  template <class PointLanes>
  void operator()(Points<PointLanes> points, Group<F> dst) const {
    const Points<Int4> origins{originOf(points.x), originOf(points.y)};
    const Lanes dx = fractionOf(points.x, origins.x), dy = fractionOf(points.y, origins.y);
    const auto border = [&](int lane) {
      sampleBorder(src_, origins.x[lane], origins.y[lane], dx[lane], dy[lane], dst.row,
                   dst.firstColumn + lane);
    };
    interior_.split(origins, dst, border, [&](Points<Int4> corners, Group<F> inside) {
      const CubicWeights<Lanes> wx = weightsAt(dx), wy = weightsAt(dy);
      interpolateChannels(src_, corners, inside,
                          [&](const Windows<F>& w) { return cubicWindowSum(w, wx, wy); });
    });
  }

 private:
  using Lanes = typename F::Lanes;

  /// A warp's point that is narrowed to a float keeps what was added to find its origin.
  template <class PointLanes>
  static Lanes fractionOf(PointLanes x, Int4 origin) {
    if constexpr (std::is_same_v<PointLanes, Lanes>) {
      return x - convert<Lanes>(origin);
    } else {
      // Beyond 2^24 the two may round apart, by more than a pixel.
      return min(convert<Lanes>(x + deps) - convert<Lanes>(origin), 1.0f);
    }
  }

  Source<F> src_;
  Interior<kCubicTaps> interior_;
};

template <KernelKey Key>
void run(const CallOf<Key.kind>& call) {
  walkWith<Key, CatmullRomSampler<FormatOf<Key>>>(call);
}

}  // namespace
}  // namespace zel::image::kernel

namespace zel::image {

#define KERNEL ZEL_DEFINE_KERNEL
#include "image/kernels/catmull_rom/catmull_rom.def"

}  // namespace zel::image
