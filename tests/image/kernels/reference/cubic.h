/// The constant data of the cubic through four pixels, computed again from the Lagrange weights, and
/// the point functions that evaluate one window of 4 x 4 taps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zel::test::reference {

/// Table entries per pixel of a window position t, which runs from 0 (the first tap) to 3 (the last).
inline constexpr int kCubicStepsPerPixel = 512;
/// The entry of t = 3, the last that holds weights.
inline constexpr int kLastCubicEntry = 3 * kCubicStepsPerPixel;

/// The weights of taps 0 and 1 in units of 1/16384, each the integer nearest to its exact value.
struct CubicEntry {
  int32_t a, b;
  bool tied;  ///< Whether either exact value lay halfway between two integers.
};

/// Entry `i` (0 to `kLastCubicEntry`), for t = i / 512.
CubicEntry cubicTableEntry(int i);

/// The coefficients of the weights as polynomials of a position z from the second tap (-1 to 2),
/// each the float nearest to its exact value: [power 0 to 3][tap -1, 0, +1, +2].
std::array<std::array<float, 4>, 4> cubicPowerCoefficients();

/// The point functions, with the arguments in the order of their records: the cubic through one window
/// of 4 x 4 taps, for `channelCount` interleaved channels of one pixel or for `planeCount` planes.
/// `srcStep` and `srcOffset` count bytes; `pixelStride` counts elements (bytes for 8u); `dstX` counts
/// elements. The 8u functions take positions t from the first tap (0 to 3), the 32f ones positions z
/// from the second (-1 to 2).
void cubicPixelPoint(const uint8_t* pSrcTap, int32_t srcStep, int32_t pixelStride, uint8_t* pDstPixel,
                     int32_t channelCount, double tx, double ty);
void cubicPlanePoint(const uint8_t* const* pSrc, int32_t srcStep, ptrdiff_t srcOffset,
                     uint8_t* const* pDstRows, int32_t dstX, int32_t planeCount, double tx, double ty);
void cubicPixelPoint(const float* pSrcTap, int32_t srcStep, int32_t pixelStride, float* pDstPixel,
                     int32_t channelCount, float cx, float cy);
void cubicPlanePoint(const float* const* pSrc, int32_t srcStep, ptrdiff_t srcOffset, float* const* pDstRows,
                     int32_t dstX, int32_t planeCount, float cx, float cy);

}  // namespace zel::test::reference
