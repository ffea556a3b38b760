#include <cstring>

#include "image/kernels/contracts/instance.h"
#include "image/kernels/kernels.h"

namespace zel::image::kernel {
namespace {

enum class Rounding {
  HalfUp,  ///< The half is added in the precision of the point.
  HalfEven,
  Carried  ///< The warp has added the half to the first point of the span.
};

constexpr Rounding roundingOf(KernelKey key) {
  if (key.kind == Kind::Warp) return key.type == ElementType::k64f ? Rounding::HalfEven : Rounding::Carried;
  return key.kind == Kind::Row || key.kind == Kind::UnclippedRow ? Rounding::HalfEven : Rounding::HalfUp;
}

/// Copies the nearest source pixel, bit for bit.
template <class F, Rounding Rule>
class NearestSampler {
 public:
  using Format = F;
  using Coordinate = double;
  using Steps = std::conditional_t<Rule == Rounding::Carried, SingleStepsPlusHalf, SingleSteps>;

  NearestSampler(const Source<F>& src, Bounds region) : src_(src), region_(region) {}

  template <class Lanes>
  void operator()(Points<Lanes> points, Group<F> dst) const {
    const Offsets offsets = src_.offsetsOf(
        {nearest(points.x, region_.xMin, region_.xMax), nearest(points.y, region_.yMin, region_.yMax)});
    for (int c = 0; c < src_.channels.count(); ++c) {
      dst.lanes.forEachUnrolled([&](int lane) {
        std::memcpy(dst.at(c, lane), src_.at(c, offsets[lane]), sizeof(typename F::Element));
      });
    }
  }

 private:
  template <class Lanes>
  static Int4 nearest(Lanes x, int32_t first, int32_t last) {
    const Int4 index = Rule == Rounding::HalfEven ? roundHalfEven(x)
                                                  : truncateToInt(Rule == Rounding::HalfUp ? x + 0.5f : x);
    // From 2^23 on, floats are too coarse for the region test to have settled this.
    return std::is_same_v<Lanes, Float4> ? min(max(index, first), last) : index;
  }

  Source<F> src_;
  Bounds region_;
};

template <KernelKey Key>
void run(const CallOf<Key.kind>& call) {
  using Sampler = NearestSampler<FormatOf<Key>, roundingOf(Key)>;
  if constexpr (Key.kind == Kind::UnclippedRow) {
    // Their caller vouches for every point, but a stray one is taken to the nearest pixel so that
    // nothing outside the source is read.
    walkUnclipped<Sampler>(call, shapeOf(Key.layout), {0, 0, call.xMax, call.yMax}, 0, call.width);
  } else {
    walkWith<Key, Sampler>(call);
  }
}

}  // namespace
}  // namespace zel::image::kernel

namespace zel::image {

#define KERNEL ZEL_DEFINE_KERNEL
#include "image/kernels/nearest_linear/nearest.def"

}  // namespace zel::image
