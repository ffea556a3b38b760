/// The arguments of the point kernels, which compute the channels of a single pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/rows.h"

namespace zel::image {

/// Interleaved channels.
template <class T>
struct PixelCall {
  const T* pSrcTap;  ///< Channel 0 of the window's first tap.
  int32_t srcStep;
  int32_t pixelStride;  ///< Elements.
  T* pDstPixel;
  int32_t channelCount;

  int32_t count() const { return channelCount; }
  ptrdiff_t pixelBytes() const { return pixelStride * ptrdiff_t{sizeof(T)}; }
  const T* firstTap(int channel) const { return pSrcTap + channel; }
  T* result(int channel) const { return pDstPixel + channel; }
};

template <class T>
struct PlaneCall {
  const T* const* pSrc;
  int32_t srcStep;
  ptrdiff_t srcOffset;  ///< Bytes from each plane's pointer to the window's first tap.
  T* const* pDstRows;
  int32_t dstX;  ///< Elements.
  int32_t planeCount;

  int32_t count() const { return planeCount; }
  ptrdiff_t pixelBytes() const { return sizeof(T); }
  const T* firstTap(int plane) const { return offsetBytes(pSrc[plane], srcOffset); }
  T* result(int plane) const { return pDstRows[plane] + dstX; }
};

/// The source columns or rows of a window's taps.
template <size_t Taps>
using TapIndices = std::array<int32_t, Taps>;

/// A window that crosses the image's edge, where the edge pixels stand in for the missing ones.
template <size_t Taps>
struct BorderTaps {
  TapIndices<Taps> xTaps;  ///< From entry 1 on: columns from the first tap.
  TapIndices<Taps> yTaps;  ///< From entry 1 on: rows from the tap before. Entry 0 is their total.
};

}  // namespace zel::image
