/*
 * Blends the border of a destination plane along z, from buffers that already hold the same border
 * resampled from neighbouring source planes. blendFrames walks the frame in the order in which
 * those buffers were filled and gives blendLine a row or column with the matching place in each
 * tap's buffer. blendLine applies the formula to vectors of samples or to single ones and stores
 * voxels. The frame passed in must be the one the buffers were filled with.
 */
#include <tuple>

#include "common/simd_double.h"
#include "volume/resize/blocks.h"
#include "volume/resize/fixed_point.h"
#include "volume/resize/formulas.h"
#include "volume/resize/frame.h"
#include "volume/resize/frame_lines.h"

namespace zel::resize {
namespace {

float loadOne(const float* samples) { return *samples; }
int32_t loadOne(const int16_t* samples) { return *samples; }
Float4 loadFour(const float* samples) { return Float4::load(samples); }
Int4 loadFour(const int16_t* samples) { return Int4::load(samples); }

/// toFrameVoxel, lane by lane.
template <class T, class Lanes>
auto toFrameVoxels(Lanes values) {
  if constexpr (std::is_integral_v<T> && std::is_same_v<Lanes, Float4>) {
    // The sum is made in double because floats near 40000 lie 1/256 apart and would lose the small
    // excess over one half. A blend of 2.5 becomes 3, while -3.2 truncates to -2 and 260.4 to 260,
    // which the clamp turns into 0 and, for 8 bits, 255.
    const Int4 rounded = truncateToInt(toDouble(values) + kFrameRounding);
    return min(max(rounded, 0), std::numeric_limits<T>::max());
  } else {
    return values;
  }
}

template <class T, class Formula, class... Sample>
void blendLine(Line<T> dst, int32_t count, Formula formula, const Sample*... samples) {
  forEachBlock<kLanes>(
      count,
      [=](ptrdiff_t i) {
        const auto voxels = toFrameVoxels<T>(formula(loadFour(samples + i)...));
        // Stored lane by lane because the voxels of a frame column lie a row step apart; the
        // samples are contiguous for rows and columns alike.
        for (int lane = 0; lane < kLanes; ++lane) dst[i + lane] = static_cast<T>(voxels[lane]);
      },
      [=](ptrdiff_t i) { dst[i] = toFrameVoxel<T>(formula(loadOne(samples + i)...)); });
}

template <class T, class Formula, class Buffers>
void blendFrames(Rows<T> dst, const Frame& frame, Formula formula, const Buffers& buffers) {
  forEachLine(frame, [&](FrameLine line) {
    const auto blend = [&](auto... buffer) {
      blendLine(line.in(dst), line.count, formula, buffer + line.position...);
    };
    // Unpacks one buffer per tap, in tap order, so the formula receives two samples for linear and
    // four for cubic.
    std::apply(blend, buffers);
  });
}

}  // namespace

void m6_ownpr_DepBorder8plL(Rows<uint8_t> dst, const Frame& frame, uint16_t wz,
                            const TapFrames<Linear<uint8_t>>& buffers) {
  blendFrames(dst, frame, LerpKeepingScale{wz}, buffers);
}
void m6_ownpr_DepBorder16plL(Rows<uint16_t> dst, const Frame& frame, float wz,
                             const TapFrames<Linear<uint16_t>>& buffers) {
  blendFrames(dst, frame, LerpByWeights{wz}, buffers);
}
void m6_ownpr_DepBorder32plL(Rows<float> dst, const Frame& frame, float wz,
                             const TapFrames<Linear<float>>& buffers) {
  blendFrames(dst, frame, LerpByWeights{wz}, buffers);
}

void m6_ownpr_DepBorder8plC(Rows<uint8_t> dst, const Frame& frame, CubicWeights zw,
                            const TapFrames<Cubic<uint8_t>>& buffers) {
  blendFrames(dst, frame, CubicInOrder{zw}, buffers);
}
void m6_ownpr_DepBorder16plC(Rows<uint16_t> dst, const Frame& frame, CubicWeights zw,
                             const TapFrames<Cubic<uint16_t>>& buffers) {
  blendFrames(dst, frame, CubicInOrder{zw}, buffers);
}
void m6_ownpr_DepBorder32plC(Rows<float> dst, const Frame& frame, CubicWeights zw,
                             const TapFrames<Cubic<float>>& buffers) {
  blendFrames(dst, frame, CubicInOrder{zw}, buffers);
}

}  // namespace zel::resize
