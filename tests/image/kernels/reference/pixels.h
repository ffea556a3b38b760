/// Elements of a kernel's source and destination, addressed as the call records say: byte steps,
/// interleaved channels or arrays of plane pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/kernels/reference/reference.h"

namespace zel::test::reference {

constexpr bool planar(Layout layout) { return layout == Layout::P3 || layout == Layout::P4; }

/// Elements that make a pixel: channels of an interleaved layout, or planes.
constexpr int elementsOf(Layout layout) {
  switch (layout) {
    case Layout::C1:
      return 1;
    case Layout::C3:
    case Layout::P3:
      return 3;
    case Layout::C4:
    case Layout::AC4:
    case Layout::P4:
      return 4;
  }
  return 0;
}

/// Elements that a kernel computes and writes: AC4 leaves its fourth channel alone.
constexpr int computedOf(Layout layout) { return layout == Layout::AC4 ? 3 : elementsOf(layout); }

/// A `T` at any address, aligned or not.
template <class T>
T loadFrom(const void* at) {
  T value;
  std::memcpy(static_cast<void*>(&value), at, sizeof(T));
  return value;
}

template <class T>
void storeTo(void* at, T value) {
  std::memcpy(at, &value, sizeof(T));
}

/// Entry `k` of an array of plane pointers.
template <class T>
T* planeAt(const void* planes, int k) {
  return loadFrom<T*>(static_cast<const char*>(planes) + k * sizeof(void*));
}

/// Pixel (x, y), element `e`, of an image whose pixel (0, 0) (or whose planes' pixels) the call gives.
template <class T>
class Image {
 public:
  /// For a planar layout `pixels` is the address of the array of plane pointers.
  Image(const void* pixels, int32_t step, Layout layout) : step_(step), layout_(layout) {
    const int planes = planar(layout) ? elementsOf(layout) : 1;
    for (int k = 0; k < planes; ++k) {
      if (planar(layout)) {
        planes_[k] = planeAt<void>(pixels, k);
      } else {
        planes_[k] = const_cast<void*>(pixels);
      }
    }
  }

  T get(int64_t x, int64_t y, int e) const { return loadFrom<T>(address(x, y, e)); }
  void set(int64_t x, int64_t y, int e, T value) const { storeTo(address(x, y, e), value); }

  Layout layout() const { return layout_; }

 private:
  char* address(int64_t x, int64_t y, int e) const {
    const bool isPlanar = planar(layout_);
    const ptrdiff_t pixel = static_cast<ptrdiff_t>(isPlanar ? 1 : elementsOf(layout_));
    return static_cast<char*>(planes_[isPlanar ? e : 0]) + static_cast<ptrdiff_t>(y) * step_ +
           (static_cast<ptrdiff_t>(x) * pixel + (isPlanar ? 0 : e)) * static_cast<ptrdiff_t>(sizeof(T));
  }

  void* planes_[4] = {};
  int32_t step_;
  Layout layout_;
};

/// Calls `visit(i, column, xs, ys)` for pixel `column` of each warp row i (destination row firstRow + i),
/// with its source point carried in doubles: a row base that grows by (a01, a11) from row to row, the
/// first point of a span from one product, and every further point the one before plus (a00, a10).
template <class Visit>
void forEachWarpPoint(const WarpCall& call, const Visit& visit) {
  const double* a = call.invCoeffs;
  double rowX = a[1] * call.firstRow + a[2], rowY = a[4] * call.firstRow + a[5];
  for (int64_t i = 0; i <= int64_t{call.lastRow} - call.firstRow; ++i, rowX += a[1], rowY += a[4]) {
    const RowSpan span = call.spans[i];
    double xs = a[0] * span.firstColumn + rowX, ys = a[3] * span.firstColumn + rowY;
    for (int64_t column = span.firstColumn; column <= span.lastColumn; ++column, xs += a[0], ys += a[3]) {
      visit(i, column, xs, ys);
    }
  }
}

/// Calls `visit` with a zero of the element that a kernel of `type` moves.
template <class Visit>
void withElementOf(ElementType type, const Visit& visit) {
  switch (type) {
    case ElementType::k8u:
      return visit(uint8_t{});
    case ElementType::k16u:
      return visit(uint16_t{});
    case ElementType::k16s:
      return visit(int16_t{});
    case ElementType::k32f:
      return visit(float{});
    case ElementType::k64f:
      return visit(double{});
  }
}

/// Entry `i` of a map row.
template <class Real>
Real mapEntry(const void* row, int64_t i) {
  return loadFrom<Real>(static_cast<const char*>(row) + i * static_cast<int64_t>(sizeof(Real)));
}

inline const void* movedBy(const void* p, int64_t bytes) { return static_cast<const char*>(p) + bytes; }

}  // namespace zel::test::reference
