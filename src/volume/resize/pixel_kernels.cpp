/*
 * Blends interleaved byte pixels linearly, first along x into Q6 samples, then between two such
 * rows back into bytes. Both row functions go through rowLinear, which computes one pixel a step
 * in a four-lane vector. The column function takes rows with three samples a pixel, the layout
 * that m6_ownpi_RowLinear8px writes.
 */
#include "volume/resize/pixel_kernels.h"

#include "volume/resize/fixed_point.h"

namespace zel::resize {
namespace {

constexpr int kColours = 3;
constexpr int kWidePixel = 4;

/// One channel a lane; missing ones are 0.
template <int Channels, class T>
Int4 loadPixel(const T* pixel) {
  T channels[kLanes] = {};
  // Copying just the channels keeps the read inside the pixel; a four-lane load from a 3-byte
  // pixel would also touch the byte after it.
  std::memcpy(channels, pixel, Channels * sizeof(T));
  return Int4::load(channels);
}

template <int Channels>
void rowLinear(const uint8_t* src, int32_t count, int pixelBytes, const int32_t* xIndex,
               const LinearWeightPair* weights, int16_t* out) {
  for (ptrdiff_t u = 0; u < count; ++u) {
    const uint8_t* const taps = src + xIndex[u];
    // Each 32-bit lane holds a channel of the left pixel in its low half and the same channel of
    // the right pixel in its high half, matching w0 and w1 in weightPairs.
    const Int4 voxelPairs = loadPixel<Channels>(taps) | loadPixel<Channels>(taps + pixelBytes) << 16;
    const Int4 weightPairs = weights[u].w0 | weights[u].w1 << 16;
    int16_t samples[kLanes];
    lerpToSamples(voxelPairs.v, weightPairs.v).store(samples);
    std::memcpy(out + u * Channels, samples, Channels * sizeof(int16_t));
  }
}

}  // namespace

void m6_ownpi_RowLinear8px(const uint8_t* src, int32_t count, int32_t nChannels, const int32_t* xIndex,
                           const LinearWeightPair* weights, int16_t* out) {
  rowLinear<kColours>(src, count, nChannels == kWidePixel ? kWidePixel : kColours, xIndex, weights, out);
}

void m6_ownpi_RowLinear8px4(const uint8_t* src, int32_t count, const int32_t* xIndex,
                            const LinearWeightPair* weights, int16_t* out) {
  rowLinear<kWidePixel>(src, count, kWidePixel, xIndex, weights, out);
}

void m6_ownpi_ColLinear8px(uint8_t* dst, int32_t count, uint16_t wy, const int16_t* r0, const int16_t* r1) {
  const Int4 colourLanes = Int4::load(CONST_TABLE.CONST_6);
  const Int4 keptLane = Int4::load(CONST_TABLE.CONST_9);
  for (ptrdiff_t u = 0; u < count; ++u) {
    // The pixel is read as well as written, since its last byte has to survive the four-byte
    // store.
    uint8_t* const pixel = dst + u * kWidePixel;
    const Int4 colours =
        LerpToVoxel{wy}(loadPixel<kColours>(r0 + u * kColours), loadPixel<kColours>(r1 + u * kColours));
    ((colours & colourLanes) | (Int4::load(pixel) & keptLane)).store(pixel);
  }
}

}  // namespace zel::resize
