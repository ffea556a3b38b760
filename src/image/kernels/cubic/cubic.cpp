/*
 * Interpolates each destination pixel from a 4 x 4 source window, both for rows that follow
 * coordinate maps and for affine warps. CubicSampler places the windows and passes
 * interpolateChannels one of three cubics, chosen by element type and kind. A 64f warp walks its
 * points directly; a warp of another type writes each span's points as float maps and then runs a
 * remap row kernel on them.
 */
#include "image/kernels/contracts/instance.h"
#include "image/kernels/cubic/windows.h"
#include "image/kernels/kernels.h"

namespace zel::image::kernel {
namespace {

/// Near the image's edge the window is shifted inward, and the cubic is evaluated off its centre.
template <class F, class Cubic>
class CubicSampler {
 public:
  using Format = F;
  using Coordinate = double;
  using Steps = SingleSteps;

  // The bounds go unused, because axisOf keeps the window inside the image by `src_.maxX` and
  // `src_.maxY` alone.
  CubicSampler(const Source<F>& src, Bounds) : src_(src) {}

  void operator()(Points<typename F::Lanes> points, Group<F> dst) const {
    const Axis x = axisOf(points.x, src_.maxX), y = axisOf(points.y, src_.maxY);
    interpolateChannels(src_, {x.corner, y.corner}, dst, Cubic(Points<Lanes>{x.position, y.position}));
  }

 private:
  using Lanes = typename F::Lanes;

  struct Axis {
    Int4 corner;
    Lanes position;
  };

  // `last` must be at least 3, or the corner's upper limit is negative. With `last` = 9, x = 4.25
  // gives corner 3 and distance 1.25, while x = 9 gives corner min(8, 6) = 6 and distance 3, the
  // window's last tap.
  static Axis axisOf(Lanes x, int32_t last) {
    const Int4 whole = min(truncateToInt(x), last);
    const Int4 corner = min(max(whole - 1, 0), last - (kCubicTaps - 1));
    // x - corner, in two parts because the corner need not be a float.
    const Lanes fromCorner = (x - convert<Lanes>(whole)) + convert<Lanes>(whole - corner);
    return {corner, fromCorner - Cubic::kOriginTap};
  }

  Source<F> src_;
};

template <KernelKey Key, class F = FormatOf<Key>>
using SamplerOf = CubicSampler<F, std::conditional_t<Key.type == ElementType::k8u && !isSmooth(Key.kind),
                                                     TableCubic, FactoredCubic<typename F::Real>>>;

template <Arrangement A>
void remapFloatRow(const RemapRowCall& call, Shape shape) {
  walk<CubicSampler<Format<float, A>, PowerCubic>, Edge::Hard>(call, shape);
}

// Plain 32f takes PowerCubic here, not the FactoredCubic that SamplerOf names for it, so the two
// paths can differ in their last bits.
template <KernelKey Key>
void remapRow(const RemapRowCall& call) {
  constexpr Shape kShape = shapeOf(Key.layout);
  if constexpr (Key.type != ElementType::k32f) {
    walk<SamplerOf<Key>, Edge::Hard>(call, kShape);
  } else if constexpr (isPlanar(Key.layout)) {
    m6_ownpi_dInterVectorClip_C_32f_P(call, kShape.channelCount);
  } else {
    m6_ownpi_dInterVectorClip_C_32f_C(call, kShape.pixelStride, kShape.channelCount);
  }
}

/// Writes the next `count` points, limited to `image`, as a row of two maps.
ZEL_FLAT_FUNCTION void fillMaps(SingleSteps steps, int32_t count, Region<float> image, float* xMap,
                                float* yMap) {
  forEachGroup(count, [&](int32_t first, LaneSet lanes) {
    // Limiting follows the conversion, so that rounding to float cannot carry a point out of
    // `image`.
    const Points<Float4> points = image.limit(convert<Float4>(steps.nextFour()));
    storeLanes(points.x, lanes, xMap + first, 1);
    storeLanes(points.y, lanes, yMap + first, 1);
  });
}

/// The warp of every type with maps of floats: each span is a row of a remap.
template <class F>
void warpByRows(const WarpCall& call, Shape shape, RemapRowKernel& rowKernel) {
  const Region<float> image({0, 0, call.srcMaxX, call.srcMaxY});
  // The mapped points already lie in the image, so bounds one pixel wider on each side exclude
  // none of them.
  const Bounds widened{-1, -1, call.srcMaxX + 1, call.srcMaxY + 1};
  forEachSpan<F, SingleSteps>(call, shape, [&](DestinationRow<F> dst, int32_t count, SingleSteps steps) {
    // Both maps share the buffer back to back, so it needs 2 * count floats for the longest span.
    // Each span overwrites the one before.
    float* const xMap = call.coordBuffer;
    float* const yMap = xMap + count;
    fillMaps(steps, count, image, xMap, yMap);
    rowKernel(
        {call.pSrc, call.srcStep, dst.asArgument(), xMap, yMap, count, widened, call.srcMaxX, call.srcMaxY});
  });
}

template <KernelKey Key>
void run(const CallOf<Key.kind>& call) {
  // A 64f warp keeps its points in double, which maps of floats would round.
  if constexpr (Key.kind == Kind::Warp && Key.type != ElementType::k64f) {
    warpByRows<FormatOf<Key>>(call, shapeOf(Key.layout), remapRow<Key>);
  } else {
    walkWith<Key, SamplerOf<Key>>(call);
  }
}

}  // namespace
}  // namespace zel::image::kernel

namespace zel::image {

#define KERNEL ZEL_DEFINE_KERNEL
#include "image/kernels/cubic/cubic.def"

void m6_ownpi_dInterVectorClip_C_32f_C(const RemapRowCall& call, int32_t pixelStride, int32_t channelCount) {
  using enum kernel::Arrangement;
  const auto remap =
      pixelStride == 1 ? kernel::remapFloatRow<OneChannel> : kernel::remapFloatRow<Interleaved>;
  remap(call, {pixelStride, channelCount});
}

void m6_ownpi_dInterVectorClip_C_32f_P(const RemapRowCall& call, int32_t planeCount) {
  kernel::remapFloatRow<kernel::Arrangement::Planar>(call, {1, planeCount});
}

}  // namespace zel::image
