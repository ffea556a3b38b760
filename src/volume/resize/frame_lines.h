/// What the frame kernels share: the walk over the frame, and its rounding.
#pragma once

#include <type_traits>

#include "common/rounding.h"
#include "volume/resize/plane_map.h"

namespace zel::resize {

/// Elements `step` bytes apart.
template <class T>
struct Line {
  T* first;
  ptrdiff_t step = sizeof(T);

  T& operator[](ptrdiff_t i) const { return *offsetBytes(first, i * step); }
};

/// A whole row of the box, or the part of a column between the top and bottom rows.
struct FrameLine {
  bool isRow;
  bool isLeading;  ///< At the top or on the left.
  int32_t x, y;    ///< Its first voxel.
  int32_t count;
  ptrdiff_t position;  ///< Where it starts in a border buffer.

  template <class T>
  Line<T> in(Rows<T> plane) const {
    return {plane[y] + x, isRow ? static_cast<ptrdiff_t>(sizeof(T)) : plane.step};
  }

  template <class Sample>
  Line<Sample> in(Sample* borderBuffer) const {
    return {borderBuffer + position};
  }
};

/// Calls `visit(FrameLine)` in the order of a border buffer.
template <class Visit>
void forEachLine(Frame frame, const Visit& visit) {
  ptrdiff_t position = 0;
  const auto outerIndex = [](Runs axis, int32_t i) { return i < axis.lead ? i : i + axis.inner(); };
  for (int32_t i = 0; i < frame.y.lead + frame.y.trail; ++i) {
    visit(FrameLine{true, i < frame.y.lead, 0, outerIndex(frame.y, i), frame.x.count, position});
    position += frame.x.count;
  }
  if (frame.y.inner() == 0) return;
  for (int32_t i = 0; i < frame.x.lead + frame.x.trail; ++i) {
    visit(
        FrameLine{false, i < frame.x.lead, outerIndex(frame.x, i), frame.y.lead, frame.y.inner(), position});
    position += frame.y.inner();
  }
}

/// Added, in double precision, before a float of the frame is truncated.
inline constexpr double kFrameRounding = 0.5000001;

/// A value of the frame as a `T`. Fixed-point values are rounded and in range already.
template <class T, class Value>
T toFrameVoxel(Value value) {
  if constexpr (std::is_integral_v<T> && std::is_floating_point_v<Value>) {
    return saturate<T>(truncateToInt(value + kFrameRounding));
  } else {
    return static_cast<T>(value);
  }
}

}  // namespace zel::resize
