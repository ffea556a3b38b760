#pragma once

#include <array>
#include <cstdint>

namespace zel::resize {

/// Keeps the most recent resampled source rows (or planes), so that moving along an axis resamples
/// each of them once. Any `Taps` consecutive ones have different slots.
template <class Buffer, size_t Taps>
class TapRing {
 public:
  explicit TapRing(const std::array<Buffer, Taps>& buffers) : buffers_(buffers) { held_.fill(kNone); }

  /// The buffer with source row `index` (0 or more), which `fill(index, buffer)` supplies if it is new.
  template <class Fill>
  Buffer fetch(int32_t index, const Fill& fill) {
    const size_t slot = static_cast<size_t>(index) % Taps;
    if (held_[slot] != index) {
      fill(index, buffers_[slot]);
      held_[slot] = index;
    }
    return buffers_[slot];
  }

 private:
  static constexpr int32_t kNone = -1;

  std::array<Buffer, Taps> buffers_;
  std::array<int32_t, Taps> held_;
};

}  // namespace zel::resize
