/*
 * Remaps rows with a six-tap Lanczos window per axis. For each group of points LanczosSampler
 * separates the pixels whose window crosses the image's edge, which go one by one to the exact
 * point kernels, from those inside, which are computed together. Inside, the types with float maps
 * read their weights from tblL3, while 64f calls exact point kernels lane by lane.
 */
#include <tuple>

#include "image/kernels/contracts/border.h"
#include "image/kernels/contracts/instance.h"
#include "image/kernels/kernels.h"
#include "image/kernels/lanczos/point_kernels.h"

namespace zel::image::kernel {
namespace {

#define BORDER_KERNEL(name, Call, T) &(name),
// A tuple, because the pointer types differ with the call and element type.
constexpr std::tuple kBorderKernels{
#include "image/kernels/lanczos/point_kernels.def"
};

constexpr int32_t kLeading = kLeadingTaps<kLanczosTaps>;

/// The signed distance from `x` to the first tap of the window that m6_setIndexL3 places around it.
template <class Real>
Real firstTapDistance(Real x) {
  // The subtraction is done in double even for a float `x`, and only the result is rounded to
  // Real. If kLeading is 2, a point 0.25 past its origin gives -2.25.
  return static_cast<Real>(-kLeading - (double{x} - originOf(double{x})));
}

template <class F, class Real>
[[gnu::noinline]] void sampleBorder(Source<F> src, Real x, Real y, DestinationRow<F> dst, int32_t dstX) {
  TapIndices<kLanczosTaps> columns, rows;
  // m6_setIndexL3 takes a pixel count, hence the last index plus 1. Both calls must come first,
  // since `columns[0]` and `rows[0]` locate the first tap.
  m6_setIndexL3(x, src.maxX + 1, columns);
  m6_setIndexL3(y, src.maxY + 1, rows);
  // The distances come from the unclamped point although the taps are clamped, so a repeated edge
  // pixel still gets the weight of the position it stands in for.
  callBorderKernel(kBorderKernels, pointCallOf(src, columns[0], rows[0], dst, dstX), firstTapDistance(x),
                   firstTapDistance(y), borderTapsOf(columns, rows));
}

/// The weights of the table, read with linear interpolation and divided by their sum in the order of `add`.
template <class Add>
ZEL_FLAT_FUNCTION LanczosWeights<Float4> tableWeights(Float4 fraction, Add add) {
  const Float4 t0 = -fraction - float{kLeading};
  const auto weights = arrayOf<kLanczosTaps>([&](int k) {
    // The cap bounds the table index. At the full radius the entry read is one that the table
    // leaves at zero, and since two neighbours are gathered, the table must reach at least one
    // entry further.
    const Float4 distance = min(abs(t0 + static_cast<float>(k)), float{kLanczosRadius});
    const Float4 position = distance * float{kLanczosEntriesPerPixel};
    const Int4 index = truncateToInt(position);
    const auto entries = gatherElements<float, 2>({tblL3.data(), entryOffsets<float>(index)});
    return entries[0] + (position - toFloat(index)) * (entries[1] - entries[0]);
  });
  // Dividing by the sum makes the weights add up to 1, apart from rounding, so that an even area
  // keeps its value.
  const Float4 sum = add(weights);
  return arrayOf<kLanczosTaps>([&](int k) { return weights[k] / sum; });
}

using Terms = LanczosWeights<Float4>;
// These orders add the same six terms but round differently, so replacing one by another can
// change the last bits.
constexpr auto kAddXWeights = [](const Terms& w) { return ((w[0] + w[4]) + (w[1] + w[5])) + (w[2] + w[3]); };
constexpr auto kAddYWeights = [](const Terms& w) { return ((w[0] + w[2]) + (w[1] + w[3])) + (w[4] + w[5]); };
constexpr auto kAddInterleaved = [](const Terms& t) {
  return ((t[0] + t[1]) + (t[2] + t[3])) + (t[4] + t[5]);
};
constexpr auto kAddPlaneTaps = [](const Terms& t) { return ((t[0] + t[1]) + t[4]) + ((t[2] + t[3]) + t[5]); };
constexpr auto kAddPlaneRows = [](const Terms& t) { return ((t[0] + t[4]) + t[2]) + ((t[1] + t[5]) + t[3]); };

/// Windows inside the image, for every type with maps of floats.
template <class F>
ZEL_FLAT_FUNCTION void sampleInterior(const Source<F>& src, Points<Float4> points, Points<Int4> corners,
                                      Group<F> dst) {
  // The weights depend only on the points, so they are made once per group and then serve every
  // channel.
  const auto fractionOf = [](Float4 x) { return x - toFloat(originOf(x)); };
  const Terms wx = tableWeights(fractionOf(points.x), kAddXWeights);
  const Terms wy = tableWeights(fractionOf(points.y), kAddYWeights);
  interpolateChannels(src, corners, dst, [&](const Windows<F>& windows) {
    if constexpr (F::kInterleaved) {
      return windowSum(windows, wx, wy, kAddInterleaved, kAddInterleaved);
    } else {
      return windowSum(windows, wx, wy, kAddPlaneTaps, kAddPlaneRows);
    }
  });
}

/// The same for 64f, which uses no table.
template <class F>
void sampleInterior(const Source<F>& src, Points<Double4> points, Points<Int4> corners, Group<F> dst) {
  // Each active lane becomes a point call of its own, with its corner, its destination column and
  // its distances.
  dst.lanes.forEach([&](int lane) {
    const auto call = pointCallOf(src, corners.x[lane], corners.y[lane], dst.row, dst.firstColumn + lane);
    const double dx0 = firstTapDistance(points.x[lane]), dy0 = firstTapDistance(points.y[lane]);
    if constexpr (F::kPlanar) {
      m6_ownpi_dInterPoint_L3_Plane_64f(call, dx0, dy0);
    } else {
      m6_ownpi_dInterPoint_L3_Pixel_64f(call, dx0, dy0);
    }
  });
}

// It names neither `Steps` nor `Coordinate`, which the walk over a WarpCall requires, so it serves
// remaps only.
template <class F>
class LanczosSampler {
 public:
  using Format = F;

  LanczosSampler(const Source<F>& src, Bounds) : src_(src), interior_(src.maxX, src.maxY) {}

  void operator()(Points<typename F::Lanes> points, Group<F> dst) const {
    interior_.split(
        {originOf(points.x), originOf(points.y)}, dst,
        [&](int lane) {
          // The border path takes the point itself rather than a corner, because m6_setIndexL3 has
          // to clamp every tap separately.
          sampleBorder(src_, points.x[lane], points.y[lane], dst.row, dst.firstColumn + lane);
        },
        [&](Points<Int4> corners, Group<F> inside) { sampleInterior(src_, points, corners, inside); });
  }

 private:
  Source<F> src_;
  Interior<kLanczosTaps> interior_;
};

template <KernelKey Key>
void run(const CallOf<Key.kind>& call) {
  // SmoothRegion is given its edge mode here, without asking edgeOf.
  constexpr Edge kEdge = Key.kind == Kind::SmoothRegion ? Edge::SmoothShares : edgeOf(Key.kind);
  walk<LanczosSampler<FormatOf<Key>>, kEdge>(call, shapeOf(Key.layout));
}

}  // namespace
}  // namespace zel::image::kernel

namespace zel::image {

#define KERNEL ZEL_DEFINE_KERNEL
#include "image/kernels/lanczos/lanczos.def"

}  // namespace zel::image
