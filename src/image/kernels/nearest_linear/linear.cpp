#include <algorithm>

#include "image/kernels/contracts/instance.h"
#include "image/kernels/contracts/q14.h"
#include "image/kernels/kernels.h"

namespace zel::image::kernel {
namespace {

/// The arithmetic on a 2 x 2 window.
enum class Form {
  Differences,          ///< a + (b - a) * f along the rows, then between them.
  DifferencesHalfUp,    ///< The same, plus one half and truncated.
  Weights,              ///< a * (1 - f) + b * f along the rows, then between them.
  WeightsColumnsFirst,  ///< The same down the columns, then between them.
  Q14Down,              ///< Fixed point, all but rounded down.
  Q14Nearest            ///< Fixed point, rounded half up.
};

constexpr Form formOf(KernelKey key) {
  const bool oneChannel = key.layout == Layout::C1, warp = key.kind == Kind::Warp;
  if (isSmooth(key.kind)) return Form::Differences;
  switch (key.type) {
    case ElementType::k8u:
      if (!warp) return Form::Q14Down;
      return oneChannel ? Form::DifferencesHalfUp : Form::Q14Nearest;
    case ElementType::k16u:
      if (oneChannel && warp) return Form::WeightsColumnsFirst;
      [[fallthrough]];
    case ElementType::k32f:
      return oneChannel ? Form::Weights : Form::Differences;
    default:
      return Form::Differences;
  }
}

/// The window moves back by one pixel on the last column and row of this rectangle.
enum class Within { Region, Image };

constexpr Within windowLimitOf(KernelKey key) {
  const bool region = key.kind == Kind::Row && key.type != ElementType::k16s && key.type != ElementType::k64f;
  return region ? Within::Region : Within::Image;
}

template <class Lanes>
struct Corners {
  Lanes topLeft, topRight, bottomLeft, bottomRight;
};

template <Form Sum, class Lanes>
Lanes interpolate(Corners<Lanes> c, Points<Lanes> f) {
  const auto mix = [](Lanes a, Lanes b, Lanes fraction) {
    constexpr bool kWeights = Sum == Form::Weights || Sum == Form::WeightsColumnsFirst;
    return kWeights ? a * (1 - fraction) + b * fraction : a + (b - a) * fraction;
  };
  if constexpr (Sum == Form::WeightsColumnsFirst) {
    return mix(mix(c.topLeft, c.bottomLeft, f.y), mix(c.topRight, c.bottomRight, f.y), f.x);
  } else {
    return mix(mix(c.topLeft, c.topRight, f.x), mix(c.bottomLeft, c.bottomRight, f.x), f.y);
  }
}

template <class Lanes>
q14::Pairs q14WeightsOf(Lanes fraction) {
  const Int4 weight = roundHalfEven(fraction * q14::kOne);
  return q14::pairsOf(q14::kOne - weight, weight);
}

template <Form Sum, class F>
Int4 interpolateQ14(const Windows<F>& windows, q14::Pairs wx, q14::Pairs wy) {
  // Not a half: the 8u remap is defined to round down, bar this small bias.
  constexpr int32_t kDownBias = 33;
  const auto rowSum = [&](int row) {
    return multiplyAddPairs(q14::pairsOfTaps<0, 1>(windows.template packedTaps<2>(row)), wx) >>
           q14::kRowShift;
  };
  const Int4 sum = multiplyAddPairs(q14::pairsOf(rowSum(0), rowSum(1)), wy);
  return (sum + (Sum == Form::Q14Down ? kDownBias : q14::kHalf)) >> q14::kSumShift;
}

template <class F, Form Sum, Within Limit>
class LinearSampler {
 public:
  using Format = F;
  using Coordinate = std::conditional_t<Sum == Form::DifferencesHalfUp, float, double>;
  using Steps = std::conditional_t<Sum == Form::DifferencesHalfUp, DoubleSteps, SingleSteps>;

  LinearSampler(const Source<F>& src, Bounds region)
      : src_(src),
        limit_(Limit == Within::Region ? region : src.whole()),
        lastCorner_{std::max(limit_.xMax - 1, 0), std::max(limit_.yMax - 1, 0)} {}

  template <class PointLanes>
  void operator()(Points<PointLanes> points, Group<F> dst) const {
    const Points<Int4> whole{truncateToInt(points.x), truncateToInt(points.y)};
    const Points<Int4> corners{min(whole.x, lastCorner_.x), min(whole.y, lastCorner_.y)};
    const Points<PointLanes> fractions{fractionOf(points.x, whole.x, corners.x),
                                       fractionOf(points.y, whole.y, corners.y)};
    if constexpr (Sum == Form::Q14Down || Sum == Form::Q14Nearest) {
      const q14::Pairs wx = q14WeightsOf(fractions.x), wy = q14WeightsOf(fractions.y);
      interpolateChannels(src_, corners, dst,
                          [&](const Windows<F>& w) { return interpolateQ14<Sum>(w, wx, wy); });
    } else {
      const Points<Lanes> f = convert<Lanes>(fractions);
      interpolateChannels(src_, corners, dst, [&](const Windows<F>& w) { return valueOf(w, f); });
    }
  }

 private:
  using Lanes = typename F::Lanes;

  template <class PointLanes>
  static PointLanes fractionOf(PointLanes x, Int4 whole, Int4 corner) {
    if constexpr (std::is_same_v<PointLanes, Double4>) {
      return x - convert<Double4>(corner);
    } else {
      // A corner that has moved back need not be a float.
      return (x - toFloat(whole)) + keep(corner < whole, 1.0f);
    }
  }

  auto valueOf(const Windows<F>& windows, Points<Lanes> f) const {
    const auto top = windows.template taps<2>(0), bottom = windows.template taps<2>(1);
    Corners<Lanes> c{top[0], top[1], bottom[0], bottom[1]};
    // No window can move back from column or row 0, so it stays and has a fraction of 0. For floats
    // that is not enough, as the pixels beyond the region may not be finite: act as if it had moved
    // back over zeros.
    if constexpr (Limit == Within::Region && F::template kHolds<float>) {
      if (limit_.xMax == 0) [[unlikely]] {
        c = {0, c.topLeft, 0, c.bottomLeft};
        f.x = 1;
      }
      if (limit_.yMax == 0) [[unlikely]] {
        c = {0, 0, c.topLeft, c.topRight};
        f.y = 1;
      }
    }
    if constexpr (Sum == Form::DifferencesHalfUp) {
      return addHalfAndTruncate(interpolate<Sum>(c, f));
    } else {
      return interpolate<Sum>(c, f);
    }
  }

  Source<F> src_;
  Bounds limit_;
  Points<Int4> lastCorner_;
};

template <KernelKey Key, Form Sum = formOf(Key)>
using SamplerOf = LinearSampler<FormatOf<Key>, Sum, windowLimitOf(Key)>;

template <KernelKey Key>
void run(const CallOf<Key.kind>& call) {
  if constexpr (Key.kind == Kind::UnclippedRow) {
    if (call.width <= 0) return;
    constexpr Form kLastPixel = formOf(Key) == Form::Weights ? Form::WeightsColumnsFirst : formOf(Key);
    const Bounds bounds{0, 0, call.xMax, call.yMax};
    walkUnclipped<SamplerOf<Key>>(call, shapeOf(Key.layout), bounds, 0, call.width - 1);
    walkUnclipped<SamplerOf<Key, kLastPixel>>(call, shapeOf(Key.layout), bounds, call.width - 1, call.width);
  } else {
    walkWith<Key, SamplerOf<Key>>(call);
  }
}

}  // namespace
}  // namespace zel::image::kernel

namespace zel::image {

#define KERNEL ZEL_DEFINE_KERNEL
#include "image/kernels/nearest_linear/linear.def"

}  // namespace zel::image
