/// Double-precision lanes, under the rules of common/simd.h.
#pragma once

#include "common/simd.h"

namespace zel {

/// The four lanes of a Float4 in double precision, held in two registers.
struct Double4 {
  // `low` holds lanes 0 and 1, `high` lanes 2 and 3; the conversions and masks below rely on this
  // split.
  __m128d low, high;

  Double4() = default;
  Double4(__m128d lowLanes, __m128d highLanes) : low(lowLanes), high(highLanes) {}
  // `high` copies `low`, so `low` must stay declared first: members are initialised in declaration
  // order.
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
  friend Double4 operator/(Double4 a, Double4 b) { return {a.low / b.low, a.high / b.high}; }
  friend Double4 operator-(Double4 a) { return {-a.low, -a.high}; }

  friend Mask4 operator==(Double4 a, Double4 b) {
    return maskOf(_mm_cmpeq_pd(a.low, b.low), _mm_cmpeq_pd(a.high, b.high));
  }
  friend Mask4 operator<(Double4 a, Double4 b) {
    return maskOf(_mm_cmplt_pd(a.low, b.low), _mm_cmplt_pd(a.high, b.high));
  }
  friend Mask4 operator<=(Double4 a, Double4 b) {
    return maskOf(_mm_cmple_pd(a.low, b.low), _mm_cmple_pd(a.high, b.high));
  }

 private:
  // A 64-bit comparison fills both 32-bit halves of its lane alike, so the even halves of (m0, m0,
  // m1, m1) and (m2, m2, m3, m3) give (m0, m1, m2, m3), a mask that also fits Float4 and Int4.
  static Mask4 maskOf(__m128d lowLanes, __m128d highLanes) {
    return {evenLanes(_mm_castpd_ps(lowLanes), _mm_castpd_ps(highLanes)).v};
  }
};

/// `b` where either is NaN.
inline Double4 min(Double4 a, Double4 b) { return {_mm_min_pd(a.low, b.low), _mm_min_pd(a.high, b.high)}; }
inline Double4 max(Double4 a, Double4 b) { return {_mm_max_pd(a.low, b.low), _mm_max_pd(a.high, b.high)}; }

/// `value` limited to low..high, with NaN going to `low`.
inline Double4 clampOrLow(Double4 value, Double4 low, Double4 high) { return min(max(value, low), high); }

inline Double4 select(Mask4 mask, Double4 ifSet, Double4 ifClear) {
  // The blend tests the top bit of each 64-bit lane, so every mask lane is doubled first: (m0, m0,
  // m1, m1) for `low`, (m2, m2, m3, m3) for `high`.
  return {_mm_blendv_pd(ifClear.low, ifSet.low, _mm_castps_pd(_mm_unpacklo_ps(mask.v, mask.v))),
          _mm_blendv_pd(ifClear.high, ifSet.high, _mm_castps_pd(_mm_unpackhi_ps(mask.v, mask.v)))};
}

// The conversion reads only the two lowest floats, so lanes 2 and 3 are moved down for `high`.
inline Double4 toDouble(Float4 a) { return {_mm_cvtps_pd(a.v), _mm_cvtps_pd(_mm_movehl_ps(a.v, a.v))}; }
inline Float4 toFloat(Double4 a) { return _mm_movelh_ps(_mm_cvtpd_ps(a.low), _mm_cvtpd_ps(a.high)); }

// Exact for every input, whereas `toFloat(Int4)` may round beyond 2^24.
inline Double4 toDouble(Int4 a) {
  return {_mm_cvtepi32_pd(a.v), _mm_cvtepi32_pd(_mm_unpackhi_epi64(a.v, a.v))};
}

// The rules of common/rounding.h, lane by lane.
inline Int4 truncateToInt(Double4 a) {
  // Each conversion leaves its two integers in the low 64 bits, and the unpack joins those halves
  // in lane order.
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(a.low), _mm_cvttpd_epi32(a.high));
}
inline Int4 roundHalfEven(Double4 a) {
  return _mm_unpacklo_epi64(_mm_cvtpd_epi32(a.low), _mm_cvtpd_epi32(a.high));
}

}  // namespace zel
