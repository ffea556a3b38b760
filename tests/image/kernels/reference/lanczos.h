/// The six-tap Lanczos window, computed again from its formula, and its point kernels, which the row
/// kernels call for windows that cross the image's edge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zel::test::reference {

inline constexpr int kSixTaps = 6;
inline constexpr int kTableEntries = 304;

using TapRecord = std::array<int32_t, kSixTaps>;

/// L(k / 100) to eight decimals, as the remap's table holds it; the last four entries are 0.
const std::array<float, kTableEntries>& lanczosTable();

/// L(t) = sinc(t) sinc(t / 3) for |t| < 3, else 0, in long double: the window itself.
long double lanczosWindow(long double t);

/// The taps of an axis of `n` pixels around `x`: origin - 2 to origin + 3, each clamped into 0..n - 1.
TapRecord clampedTaps(double x, int32_t n);

/// Interleaved pixels: `tap` is channel 0 of tap (0, 0); entries 1 to 5 of `xOffsets` are pixels from
/// tap 0 of a row, and of `rowDeltas` rows from the row before. `Real` is double for 64f, else float.
template <class T, class Real>
void borderPixel(const T* tap, int32_t srcStep, int32_t pixelStride, T* dstPixel, int32_t channels, Real dx0,
                 Real dy0, const TapRecord& xOffsets, const TapRecord& rowDeltas);

/// The same for planes: `tapOffset` bytes from each plane's pixel (0, 0) to its tap (0, 0).
template <class T, class Real>
void borderPlanes(const T* const* planes, int32_t srcStep, ptrdiff_t tapOffset, T* const* dstRows,
                  int32_t dstX, int32_t planeCount, Real dx0, Real dy0, const TapRecord& xOffsets,
                  const TapRecord& rowDeltas);

}  // namespace zel::test::reference
