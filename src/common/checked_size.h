#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace zel {

/// A count, 0 or more, for size formulas whose result must fit a signed 32-bit integer.
/// Sums and products stick at "too large" and never wrap, so a formula is tested once, at its end.
class CheckedSize {
 public:
  constexpr CheckedSize(int64_t count = 0) : count_(count < 0 ? kTooLarge : std::min(count, kTooLarge)) {}

  friend constexpr CheckedSize operator+(CheckedSize a, CheckedSize b) { return a.count_ + b.count_; }
  friend constexpr CheckedSize operator*(CheckedSize a, CheckedSize b) { return a.count_ * b.count_; }
  constexpr CheckedSize& operator+=(CheckedSize other) { return *this = *this + other; }

  constexpr CheckedSize roundedUpTo(int32_t multiple) const {
    return (count_ + multiple - 1) / multiple * multiple;
  }

  constexpr std::optional<int32_t> toInt32() const {
    if (count_ == kTooLarge) return std::nullopt;
    return static_cast<int32_t>(count_);
  }

 private:
  static constexpr int64_t kTooLarge = int64_t{INT32_MAX} + 1;

  int64_t count_;
};

}  // namespace zel
