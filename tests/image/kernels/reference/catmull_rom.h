/// The Catmull-Rom border path computed again: the clamped taps of a window that crosses the image's
/// edge, their offset forms, and the one-pixel kernels in doubles that read them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/kernels/reference/conversions.h"

namespace zel::test::reference::catmull_rom {

/// The source columns or rows of the four taps, in tap order.
using Taps = std::array<int32_t, 4>;

/// The taps around `x` along an axis of `n` pixels: x + 1e-7 truncated, less one, then each of four
/// steps limited to 0..n - 1.
Taps tapIndexes(double x, int32_t n);

/// The forms that the point kernels read. Columns: entry 0 is the first column, then each tap's
/// distance from it. Rows: entry 0 is the distance from the first row to the last, then each tap's
/// distance from the one before.
struct BorderForms {
  Taps columns, rows;
};
BorderForms borderFormsOf(const Taps& columns, const Taps& rows);

/// Interleaved channels 0..channelCount - 1 of one pixel. `tapOrigin` is channel 0 of the first tap.
template <class T>
void pixelPoint(const T* tapOrigin, int32_t srcStep, int32_t pixelStride, T* dstPixel, int32_t channelCount,
                WorkingOf<T> dx, WorkingOf<T> dy, const BorderForms& taps);

/// Planes 0..planeCount - 1 of one pixel: the first tap lies `srcOffset` bytes after each source plane,
/// and the result goes to element `dstX` of each destination row.
template <class T>
void planePoint(const T* const* planes, int32_t srcStep, ptrdiff_t srcOffset, T* const* dstRows, int32_t dstX,
                int32_t planeCount, WorkingOf<T> dx, WorkingOf<T> dy, const BorderForms& taps);

}  // namespace zel::test::reference::catmull_rom
