/// What Catmull-Rom and Lanczos share: a window centred on the point, and a path of its own, in
/// doubles and one pixel at a time, for a window that crosses the image's edge.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <tuple>

#include "image/kernels/contracts/point.h"
#include "image/kernels/contracts/sums.h"

namespace zel::image::kernel {

/// Added to a coordinate before it is truncated, so that one just short of a pixel counts as on it.
inline constexpr double deps = 1e-7;
inline constexpr float feps = 1e-7f;

inline Int4 originOf(Float4 x) { return truncateToInt(x + feps); }
inline Int4 originOf(Double4 x) { return truncateToInt(x + deps); }

/// Defined for every `x`.
inline int32_t originOf(double x) { return truncateToInt(x + deps); }

/// The taps that come before the origin.
template <size_t Taps>
inline constexpr int32_t kLeadingTaps = Taps / 2 - 1;

template <size_t Taps>
void setClampedTaps(double x, int32_t n, TapIndices<Taps>& taps) {
  int64_t index = int64_t{originOf(x)} - kLeadingTaps<Taps>;
  for (int32_t& tap : taps) tap = static_cast<int32_t>(std::clamp<int64_t>(index++, 0, n - 1));
}

template <size_t Taps>
BorderTaps<Taps> borderTapsOf(const TapIndices<Taps>& columns, const TapIndices<Taps>& rows) {
  BorderTaps<Taps> taps{{columns[0]}, {rows.back() - rows[0]}};
  for (size_t k = 1; k < Taps; ++k) {
    taps.xTaps[k] = columns[k] - columns[0];
    taps.yTaps[k] = rows[k] - rows[k - 1];
  }
  return taps;
}

/// The origins whose windows lie inside the image.
template <size_t Taps>
class Interior {
 public:
  Interior(int32_t maxX, int32_t maxY) : end_{maxX - kLeadingTaps<Taps>, maxY - kLeadingTaps<Taps>} {}

  Mask4 contains(Points<Int4> origins) const {
    const Int4 before = kLeadingTaps<Taps> - 1;
    return (min(origins.x, origins.y) > before) & (origins.x < end_.x) & (origins.y < end_.y);
  }

  /// Has `border(lane)` compute the pixels of `dst` whose windows cross the edge, and then, if any are
  /// left, `inside(corners, group)` the others. All four corners are those of windows that may be read.
  template <class F, class Border, class Inside>
  void split(Points<Int4> origins, Group<F> dst, const Border& border, const Inside& inside) const {
    const Mask4 mask = contains(origins);
    Points<Int4> corners{origins.x - kLeadingTaps<Taps>, origins.y - kLeadingTaps<Taps>};
    if (!mask.all()) [[unlikely]] {
      dst.lanes.without(LaneSet(mask)).forEach(border);
      dst.lanes = dst.lanes & LaneSet(mask);
      if (dst.lanes.isEmpty()) return;
      corners = {select(mask, corners.x, Int4(0)), select(mask, corners.y, Int4(0))};
    }
    inside(corners, dst);
  }

 private:
  Points<Int4> end_;
};

/// The call that computes pixel `dstX` from the window whose first tap is source pixel (x, y).
template <class F, class T = typename F::Element>
auto pointCallOf(const Source<F>& src, int32_t x, int32_t y, const DestinationRow<F>& dst, int32_t dstX) {
  const ptrdiff_t offset = src.offsetOf(x, y);
  if constexpr (F::kPlanar) {
    return PlaneCall<T>{src.channels.pointers(), src.step, offset, dst.pointers(), dstX, dst.count()};
  } else {
    return PixelCall<T>{src.at(0, offset), src.step, dst.pixelStride(), dst.at(0, dstX), dst.count()};
  }
}

/// Calls the one function among `kernels` that takes these arguments.
template <class Kernels, class Call, class Real, size_t Taps>
void callBorderKernel(const Kernels& kernels, const Call& call, Real dx, Real dy,
                      const BorderTaps<Taps>& taps) {
  std::get<void (*)(const Call&, Real, Real, const BorderTaps<Taps>&)>(kernels)(call, dx, dy, taps);
}

/// A sum as an element: saturated and then rounded by `round`, or a float with no subnormal values.
template <class T, class Round>
T borderElementOf(double sum, const Round& round) {
  if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(
        round(clampOrLow<double>(sum, std::numeric_limits<T>::min(), std::numeric_limits<T>::max())));
  } else if constexpr (std::is_same_v<T, float>) {
    return std::abs(sum) < FLT_MIN ? 0 : static_cast<float>(sum);
  } else {
    return sum;
  }
}

/// Computes every channel of a point kernel's pixel. The taps of a row are added in order.
template <template <class> class Call, class T, size_t Taps, class AddRows, class Round>
ZEL_FLAT_FUNCTION void interpolatePoint(const Call<T>& call, const BorderTaps<Taps>& taps,
                                        const std::array<double, Taps>& wx,
                                        const std::array<double, Taps>& wy, AddRows addRows,
                                        const Round& round) {
  std::array<ptrdiff_t, Taps> columnOffsets{}, rowOffsets{};
  for (size_t k = 1; k < Taps; ++k) {
    columnOffsets[k] = taps.xTaps[k] * call.pixelBytes();
    rowOffsets[k] = rowOffsets[k - 1] + taps.yTaps[k] * ptrdiff_t{call.srcStep};
  }
  for (int c = 0; c < call.count(); ++c) {
    const double sum = weightedSum(wy, addRows, [&](int row) {
      const T* first = offsetBytes(call.firstTap(c), rowOffsets[row]);
      return weightedSum(wx, kInOrder,
                         [&](int k) { return loadUnaligned<T>(offsetBytes(first, columnOffsets[k])); });
    });
    storeUnaligned(call.result(c), borderElementOf<T>(sum, round));
  }
}

}  // namespace zel::image::kernel
