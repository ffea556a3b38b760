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

/// Pixel (x, y), element `e`, of an image whose pixel (0, 0) (or whose planes' pixels) the call gives.
template <class T>
class Image {
 public:
  /// For a planar layout `pixels` is the address of the array of plane pointers.
  Image(const void* pixels, int32_t step, Layout layout) : step_(step), layout_(layout) {
    const int planes = planar(layout) ? elementsOf(layout) : 1;
    for (int k = 0; k < planes; ++k) {
      if (planar(layout)) {
        std::memcpy(&planes_[k], static_cast<const char*>(pixels) + k * sizeof(void*), sizeof(void*));
      } else {
        planes_[k] = const_cast<void*>(pixels);
      }
    }
  }

  T get(int64_t x, int64_t y, int e) const {
    T value;
    std::memcpy(&value, address(x, y, e), sizeof(T));
    return value;
  }

  void set(int64_t x, int64_t y, int e, T value) const { std::memcpy(address(x, y, e), &value, sizeof(T)); }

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
  Real value;
  std::memcpy(&value, static_cast<const char*>(row) + i * static_cast<int64_t>(sizeof(Real)), sizeof(Real));
  return value;
}

inline const void* movedBy(const void* p, int64_t bytes) { return static_cast<const char*>(p) + bytes; }

}  // namespace zel::test::reference
