/// The layouts of a transform's values, one for each direction and channel. `T` is float or const float.
#pragma once

#include <array>
#include <cstddef>

#include "common/simd.h"

namespace zel {

// Gives values stored as one plane per channel and values interleaved by direction the same access
// functions, so template code can take either layout. Groups cover four consecutive directions
// from `first`, all of which must exist, and neither layout owns its memory.
inline constexpr int kColourChannels = 3;

/// One array for each channel.
template <class T, int Channels>
using ChannelArrays = std::array<T*, Channels>;

template <class T>
ChannelArrays<T, kColourChannels> threeArrays(T* const* pointers) {
  return {pointers[0], pointers[1], pointers[2]};
}

template <class T, int Channels>
struct PlanarSamples {
  static constexpr int kChannels = Channels;

  ChannelArrays<T, Channels> planes;

  T& at(ptrdiff_t direction, int channel) const { return planes[channel][direction]; }
  // Neighbouring directions are adjacent in a plane, so one load serves the group.
  Float4 loadGroup(ptrdiff_t first, int channel) const { return Float4::load(&at(first, channel)); }
  void storeGroup(ptrdiff_t first, int channel, Float4 values) const { values.store(&at(first, channel)); }
};

template <class T>
struct InterleavedSamples {
  static constexpr int kChannels = kColourChannels;

  T* data;

  T& at(ptrdiff_t direction, int channel) const { return data[direction * kChannels + channel]; }
  Float4 loadGroup(ptrdiff_t first, int channel) const {
    // One channel's values lie three apart: first 4, channel 1 reads elements 13, 16, 19 and 22.
    return {at(first, channel), at(first + 1, channel), at(first + 2, channel), at(first + 3, channel)};
  }
  void storeGroup(ptrdiff_t first, int channel, Float4 values) const {
    // Storing lane by lane leaves the other channels in between untouched.
    for (int lane = 0; lane < kLanes; ++lane) at(first + lane, channel) = values[lane];
  }
};

}  // namespace zel
