/// Turns the fuzzer's bytes into arguments.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <type_traits>

#include "zelrt.h"

namespace zel::fuzz {

/// Never runs dry: the bytes are followed by a pseudo-random sequence that the first few of them seed,
/// so that a short input can fill a volume and the same input always makes the same calls.
class Input {
 public:
  explicit Input(std::span<const uint8_t> bytes) : bytes_(bytes) { sequel_.seed(bits<uint32_t>()); }

  template <class T>
  T bits() {
    std::array<uint8_t, sizeof(T)> raw{};
    for (uint8_t& element : raw) element = byte();
    return std::bit_cast<T>(raw);
  }

  /// Both ends are included, and less than 256 apart.
  int32_t between(int32_t low, int32_t high) { return low + byte() % (high - low + 1); }
  bool oneIn(int32_t count) { return between(1, count) == count; }

  template <class T, size_t kCount>
  T pick(const T (&choices)[kCount]) {
    return choices[byte() % kCount];
  }

  /// Any value of the type, most often one at which some rule changes.
  template <class T>
  T wild() {
    using Limits = std::numeric_limits<T>;
    if (oneIn(4)) return bits<T>();
    if constexpr (std::is_integral_v<T>) {
      const int64_t landmark = pick<int64_t>({0, Limits::min(), Limits::max(), int64_t{1} << between(0, 30)});
      return static_cast<T>((oneIn(2) ? -landmark : landmark) + between(-2, 2));
    } else {
      const T landmark = pick<T>({0, Limits::denorm_min(), Limits::min(), Limits::max(), Limits::infinity(),
                                  Limits::quiet_NaN(), 0x1p31, std::ldexp(T{1}, between(-70, 70))});
      return oneIn(2) ? -landmark : landmark;
    }
  }

  /// A value in about low..high. A real one is often a multiple of 1/2, or the neighbour of one.
  template <class T>
  T tame(int32_t low, int32_t high) {
    const T whole = static_cast<T>(between(low, high));
    if constexpr (std::is_integral_v<T>) {
      return whole;
    } else {
      const T fraction = static_cast<T>(byte()) / 255;
      return pick<T>({whole, whole, whole - T{0.5}, whole - fraction, whole + fraction,
                      std::nextafter(whole, whole - 1), std::nextafter(whole, whole + 1)});
    }
  }

  /// Tame, but for a share of wild values that is the same throughout one input. Without calm inputs
  /// few calls would get past their checks.
  template <class T>
  T value(int32_t low, int32_t high) {
    return byte() > UINT8_MAX - wildShare_ ? wild<T>() : tame<T>(low, high);
  }
  void chooseWildShare() { wildShare_ = pick({0, 2, 8, 24, 64, 200}); }

  int32_t interpolation() {
    if (oneIn(64)) return wild<int32_t>();
    return pick<int32_t>(
        {InterNearest, InterLinear, InterCubic, InterBSpline, InterCatmullRom, InterCubicBC});
  }

  /// Thin, wide or, now and then, large enough to be threaded.
  VolumeSize volumeSize() {
    if (oneIn(16)) return {between(16, 20), between(16, 18), between(16, 18)};
    return {between(1, pick({5, 20, 70})), between(1, 9), between(1, 6)};
  }

  Cuboid regionInside(VolumeSize size) {
    if (oneIn(2)) return {0, 0, 0, size.width, size.height, size.depth};
    const int32_t x = between(0, size.width - 1), y = between(0, size.height - 1),
                  z = between(0, size.depth - 1);
    return {x, y, z, between(1, size.width - x), between(1, size.height - y), between(1, size.depth - z)};
  }

  /// A region that may stick out of the volume, miss it or be invalid.
  Cuboid regionAround(VolumeSize size) {
    if (oneIn(2)) return regionInside(size);
    return {value<int32_t>(0, size.width / 2),  value<int32_t>(0, size.height / 2),
            value<int32_t>(0, size.depth / 2),  value<int32_t>(1, size.width + 4),
            value<int32_t>(1, size.height + 4), value<int32_t>(1, size.depth + 4)};
  }

 private:
  uint8_t byte() {
    return position_ < bytes_.size() ? bytes_[position_++] : static_cast<uint8_t>(sequel_() >> 8);
  }

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  std::minstd_rand sequel_;
  int wildShare_ = 0;  ///< Of 256.
};

}  // namespace zel::fuzz
