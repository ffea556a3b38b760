/// How the kernels address the pixels of each layout.
#pragma once

#include <array>

#include "common/rows.h"
#include "image/kernels/contracts/calls.h"
#include "image/kernels/contracts/gather.h"

namespace zel::image::kernel {

/// The six layouts are three as far as code and arithmetic go.
enum class Arrangement { OneChannel, Interleaved, Planar };

constexpr Arrangement arrangementOf(Layout layout) {
  if (layout == Layout::C1) return Arrangement::OneChannel;
  return isPlanar(layout) ? Arrangement::Planar : Arrangement::Interleaved;
}

template <class T, Arrangement A>
struct Format {
  using Element = T;
  using Real = RealOf<T>;
  using Lanes = LanesOf<T>;

  static constexpr bool kOneChannel = A == Arrangement::OneChannel;
  static constexpr bool kInterleaved = A == Arrangement::Interleaved;
  static constexpr bool kPlanar = A == Arrangement::Planar;

  template <class... Types>
  static constexpr bool kHolds = (std::is_same_v<T, Types> || ...);
};

/// What sets the layouts of one arrangement apart.
struct Shape {
  int32_t pixelStride, channelCount;
};

/// The channels or planes of an image, alike. `T` is the format's element, const for a source.
template <class F, class T>
class Channels {
 public:
  /// `image` is a pixel or an array of plane pointers; each is moved on by `offset` bytes.
  Channels(std::conditional_t<std::is_const_v<T>, const void*, void*> image, Shape shape,
           ptrdiff_t offset = 0)
      : shape_(shape) {
    for (int c = 0; c < count(); ++c) {
      first_[c] = offsetBytes(F::kPlanar ? planeOf<T>(image, c) : static_cast<T*>(image) + c, offset);
    }
  }

  int count() const { return F::kOneChannel ? 1 : shape_.channelCount; }
  int pixelStride() const { return F::kInterleaved ? shape_.pixelStride : 1; }
  ptrdiff_t pixelBytes() const { return pixelStride() * ptrdiff_t{sizeof(T)}; }

  T* const* pointers() const { return first_.data(); }
  /// As a call takes it: the first pixel, or the array of plane pointers.
  void* asArgument() { return F::kPlanar ? static_cast<void*>(first_.data()) : first_[0]; }
  T* at(int channel, ptrdiff_t x = 0) const { return first_[channel] + x * pixelStride(); }

 private:
  std::array<T*, F::kOneChannel ? 1 : kMaxChannels> first_{};
  Shape shape_;
};

/// Four windows into one channel of the source, each given by its top-left tap.
template <class F>
struct Windows {
  using T = typename F::Element;

  Addresses corners;
  ptrdiff_t step, pixelBytes;

  /// The first `Count` taps of one window row.
  template <int Count>
  std::array<typename F::Lanes, Count> taps(int row) const {
    const Addresses first = corners + row * step;
    if constexpr (F::kInterleaved) {
      return arrayOf<Count>([&](int k) { return gatherElements<T, 1>(first + k * pixelBytes)[0]; });
    } else {
      return gatherElements<T, Count>(first);
    }
  }

  /// The same for 8u data, with tap k in byte k of each lane.
  template <int Count>
  Int4 packedTaps(int row) const {
    const Addresses first = corners + row * step;
    if constexpr (F::kInterleaved) {
      Int4 packed = 0;
      for (int k = 0; k < Count; ++k) packed = packed | gatherWord<uint8_t>(first + k * pixelBytes) << 8 * k;
      return packed;
    } else {
      return gatherWords<Count>(first)[0];
    }
  }
};

template <class F>
struct Source {
  using T = typename F::Element;

  Channels<F, const T> channels;
  int32_t step;
  int32_t maxX, maxY;

  Bounds whole() const { return {0, 0, maxX, maxY}; }

  ptrdiff_t offsetOf(ptrdiff_t x, ptrdiff_t y) const { return y * step + x * channels.pixelBytes(); }

  /// For pixels of the image.
  Offsets offsetsOf(Points<Int4> pixels) const {
    return arrayOf<kLanes>(
        [&](int lane) { return offsetOf(indexOf(pixels.x, lane), indexOf(pixels.y, lane)); });
  }

  const T* at(int channel, ptrdiff_t offset) const { return offsetBytes(channels.at(channel), offset); }

  Windows<F> windows(int channel, const Offsets& corners) const {
    return {{channels.at(channel), corners}, step, channels.pixelBytes()};
  }
};

/// Writes some of the lanes to elements that lie `stride` apart.
template <class Lanes, class T>
void storeLanes(Lanes values, LaneSet lanes, T* first, int stride) {
  if (stride == 1 && lanes.isFull()) [[likely]]
    return values.store(first);
  T elements[kLanes];
  values.store(elements);
  lanes.forEachUnrolled([&](int lane) { storeUnaligned(first + lane * stride, elements[lane]); });
}

template <class F>
using DestinationRow = Channels<F, typename F::Element>;

/// Four neighbouring destination pixels, of which only those in `lanes` may be touched.
template <class F>
struct Group {
  using T = typename F::Element;

  const DestinationRow<F>& row;
  int32_t firstColumn;
  LaneSet lanes;

  T* at(int channel, int lane) const { return row.at(channel, ptrdiff_t{firstColumn} + lane); }

  /// Integers are saturated. Floats go into integer elements rounded half to even, then saturated.
  template <class Lanes>
  void store(int channel, Lanes values) const {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<Lanes, Int4>) {
      store(channel, roundHalfEven(values));
    } else {
      storeLanes(values, lanes, at(channel, 0), row.pixelStride());
    }
  }
};

/// Gives each channel of `dst` the value `interpolate(windows)` of the windows at `corners`.
template <class F, class Interpolate>
void interpolateChannels(const Source<F>& src, Points<Int4> corners, const Group<F>& dst,
                         const Interpolate& interpolate) {
  const Offsets offsets = src.offsetsOf(corners);
  for (int c = 0; c < src.channels.count(); ++c) dst.store(c, interpolate(src.windows(c, offsets)));
}

}  // namespace zel::image::kernel
