/// The arguments that the image remap and the image affine warp have in common.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/arguments.h"
#include "common/region.h"
#include "common/rounding.h"
#include "image/kernels/contracts/kernel_key.h"
#include "zelrt.h"

namespace zel::image {

/// Six taps per axis. Only the image remap has it.
inline constexpr int32_t InterLanczos = 16;

/// ORed into an interpolation code, it blends the edge of the result into the destination.
inline constexpr int32_t InterSmoothEdge = INT32_MIN;

constexpr bool asksSmoothEdge(int32_t interpolation) { return (interpolation & InterSmoothEdge) != 0; }

/// The method of an interpolation code, unless it is unknown or comes after `highest`.
constexpr std::optional<Method> methodOf(int32_t interpolation, Method highest) {
  constexpr int32_t kCodes[] = {InterNearest, InterLinear, InterCubic, InterCatmullRom, InterLanczos};
  for (int slot = 0; slot <= static_cast<int>(highest); ++slot) {
    if (kCodes[slot] == (interpolation & ~InterSmoothEdge)) return Method{slot};
  }
  return std::nullopt;
}

// The side of a method's window, and so of the smallest source that holds one.
inline constexpr int32_t kLinearWindow = 2;
inline constexpr int32_t kCubicWindow = 4;
inline constexpr int32_t kLanczosWindow = 6;

/// An element type and a layout, as type x 8 + layout.
struct FormatCode {
  static constexpr int32_t kCodesPerType = 8;

  int32_t value;

  constexpr FormatCode(ElementType elementType, Layout channelLayout)
      : value(static_cast<int32_t>(elementType) * kCodesPerType + static_cast<int32_t>(channelLayout)) {}

  constexpr ElementType type() const { return ElementType{value / kCodesPerType}; }
  constexpr Layout layout() const { return Layout{value % kCodesPerType}; }

  friend constexpr bool operator==(FormatCode, FormatCode) = default;
};

/// A rectangle of pixels: its first pixel and its extent.
struct ImageRect {
  int32_t x, y;
  int32_t width, height;
};

using zel::isValid;
constexpr bool isValid(ImageRect rect) {
  return rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0;
}

constexpr bool startsInside(ImageRect region, ImageSize size) {
  return region.x < size.width && region.y < size.height;
}

constexpr ImageRect clipped(ImageRect region, ImageSize size) {
  return {region.x, region.y, clippedExtent(region.x, region.width, size.width),
          clippedExtent(region.y, region.height, size.height)};
}

/// A valid rectangle's first and last column and row. It is cut where 32-bit indexes end.
constexpr Bounds boundsOf(ImageRect rect) {
  return {rect.x, rect.y, saturate<int32_t>(int64_t{rect.x} + rect.width - 1),
          saturate<int32_t>(int64_t{rect.y} + rect.height - 1)};
}

/// True for a planar image with a null plane pointer.
inline bool lacksAPlane(const void* image, Layout layout) {
  if (!isPlanar(layout)) return false;
  for (int plane = 0; plane < channelCountOf(layout); ++plane) {
    if (planeOf<const void>(image, plane) == nullptr) return true;
  }
  return false;
}

}  // namespace zel::image
