/// Every kernel computes four destination pixels at a time, one in each lane of a vector.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "common/rounding.h"
#include "common/simd.h"
#include "image/kernels/contracts/format.h"

/// A function that is compiled once, with all that it calls inlined, so that vectors stay in registers.
/// Instrumented code would gain nothing from that, and take minutes to compile.
#ifdef __SANITIZE_ADDRESS__
#define ZEL_FLAT_FUNCTION [[gnu::noinline]]
#else
#define ZEL_FLAT_FUNCTION [[gnu::noinline, gnu::flatten]]
#endif

namespace zel::image::kernel {

// The overloads for Double4 would hide these.
using zel::clampOrLow;
using zel::roundHalfEven;
using zel::truncateToInt;

/// Four doubles with the interface of `Float4`.
struct Double4 {
  __m128d low, high;

  Double4() = default;
  Double4(__m128d lanes01, __m128d lanes23) : low(lanes01), high(lanes23) {}
  Double4(double value) : low(_mm_set1_pd(value)), high(low) {}
  Double4(double a, double b, double c, double d) : low(_mm_setr_pd(a, b)), high(_mm_setr_pd(c, d)) {}

  static Double4 load(const double* source) { return {_mm_loadu_pd(source), _mm_loadu_pd(source + 2)}; }
  void store(double* destination) const {
    _mm_storeu_pd(destination, low);
    _mm_storeu_pd(destination + 2, high);
  }

  double operator[](int lane) const { return lane < 2 ? low[lane] : high[lane - 2]; }

  friend Double4 operator+(Double4 a, Double4 b) { return {a.low + b.low, a.high + b.high}; }
  friend Double4 operator-(Double4 a, Double4 b) { return {a.low - b.low, a.high - b.high}; }
  friend Double4 operator*(Double4 a, Double4 b) { return {a.low * b.low, a.high * b.high}; }
  friend Double4 operator-(Double4 a) { return {-a.low, -a.high}; }

  friend Mask4 operator<=(Double4 a, Double4 b) {
    return {_mm_shuffle_ps(_mm_castpd_ps(_mm_cmple_pd(a.low, b.low)),
                           _mm_castpd_ps(_mm_cmple_pd(a.high, b.high)), _MM_SHUFFLE(2, 0, 2, 0))};
  }
};

inline Double4 clampOrLow(Double4 value, Double4 low, Double4 high) {
  return {_mm_min_pd(_mm_max_pd(value.low, low.low), high.low),
          _mm_min_pd(_mm_max_pd(value.high, low.high), high.high)};
}

inline Int4 truncateToInt(Double4 a) {
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(a.low), _mm_cvttpd_epi32(a.high));
}

inline Int4 roundHalfEven(Double4 a) {
  return _mm_unpacklo_epi64(_mm_cvtpd_epi32(a.low), _mm_cvtpd_epi32(a.high));
}

/// The vector of the working precision for elements of type `T`.
template <class T>
using LanesOf = std::conditional_t<std::is_same_v<RealOf<T>, double>, Double4, Float4>;

/// The nearest values of another vector type.
template <class To, class From>
To convert(From a) {
  if constexpr (std::is_same_v<To, From>) {
    return a;
  } else if constexpr (std::is_same_v<From, Double4>) {
    return Float4(_mm_movelh_ps(_mm_cvtpd_ps(a.low), _mm_cvtpd_ps(a.high)));
  } else if constexpr (std::is_same_v<To, Double4>) {
    return {_mm_cvtepi32_pd(a.v), _mm_cvtepi32_pd(_mm_unpackhi_epi64(a.v, a.v))};
  } else {
    return toFloat(a);
  }
}

/// Four source points, or the four pixels that they fall on.
template <class Lanes>
struct Points {
  Lanes x, y;
};

template <class To, class From>
Points<To> convert(Points<From> points) {
  return {convert<To>(points.x), convert<To>(points.y)};
}

/// Some of the four lanes.
class LaneSet {
 public:
  static constexpr LaneSet all() { return first(kLanes); }
  static constexpr LaneSet first(int count) { return LaneSet((1U << count) - 1); }
  explicit LaneSet(Mask4 mask) : bits_(mask.bits()) {}

  bool isFull() const { return bits_ == all().bits_; }
  bool isEmpty() const { return bits_ == 0; }

  LaneSet operator&(LaneSet other) const { return LaneSet(bits_ & other.bits_); }
  LaneSet without(LaneSet other) const { return LaneSet(bits_ & ~other.bits_); }

  template <class Visit>
  void forEach(const Visit& visit) const {
    for (unsigned rest = bits_; rest != 0; rest &= rest - 1) visit(std::countr_zero(rest));
  }

  /// The same as straight-line code when the set is full, for a visit that is short.
  template <class Visit>
  void forEachUnrolled(const Visit& visit) const {
    if (!isFull()) return forEach(visit);
    for (int lane = 0; lane < kLanes; ++lane) visit(lane);
  }

 private:
  explicit constexpr LaneSet(unsigned bits) : bits_(bits) {}

  unsigned bits_;
};

}  // namespace zel::image::kernel
