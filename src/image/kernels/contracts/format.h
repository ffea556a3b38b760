/// The element types and channel layouts of the image engine.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>

#include "common/unaligned.h"

namespace zel::image {

// Both are numbered as in a format code.
enum class ElementType { k8u, k32f, k16u, k64f, k16s };
enum class Layout {
  C1,   ///< One element per pixel.
  C3,   ///< Three interleaved channels.
  AC4,  ///< Four interleaved channels, of which the last is never written.
  P3,   ///< Three planes that share a row step.
  C4,   ///< Four interleaved channels.
  P4    ///< Four planes that share a row step.
};

inline constexpr int kMaxChannels = 4;

template <ElementType Type>
using ElementOf =
    std::tuple_element_t<static_cast<int>(Type), std::tuple<uint8_t, float, uint16_t, double, int16_t>>;

/// The type of the coordinate maps, and of the arithmetic, for elements of type `T`.
template <class T>
using RealOf = std::conditional_t<std::is_same_v<T, double>, double, float>;

constexpr bool isPlanar(Layout layout) { return layout == Layout::P3 || layout == Layout::P4; }

/// The channels or planes that are computed.
constexpr int channelCountOf(Layout layout) {
  if (layout == Layout::C1) return 1;
  return layout == Layout::C4 || layout == Layout::P4 ? 4 : 3;
}

/// Elements from one pixel to the next.
constexpr int pixelStrideOf(Layout layout) {
  if (layout == Layout::C1 || isPlanar(layout)) return 1;
  return layout == Layout::C3 ? 3 : 4;
}

/// Entry `plane` of an array of plane pointers, whatever type its entries were declared with.
template <class T>
T* planeOf(const void* planes, int plane) {
  return loadUnaligned<T*>(static_cast<const char*>(planes) + plane * sizeof(T*));
}

}  // namespace zel::image
