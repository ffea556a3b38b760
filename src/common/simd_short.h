/// 16-bit lanes, under the rules of common/simd.h.
#pragma once

#include "common/simd.h"

namespace zel {

/// Eight signed 16-bit integers. Arithmetic wraps.
struct Short8 {
  static constexpr int kLanes = 8;

  __m128i v;

  Short8(__m128i lanes) : v(lanes) {}
  Short8(int32_t value) : v(_mm_set1_epi16(static_cast<int16_t>(value))) {}

  /// From an array of 16-bit integers, or of records made of them.
  static Short8 load(const void* source) { return Int4::loadBytes<16>(source); }
  void store(int16_t* destination) const { Int4::storeBytes<16>(destination, v); }

  static Short8 fromLowBytes(__m128i bytes) { return _mm_cvtepu8_epi16(bytes); }
  static Short8 fromHighBytes(__m128i bytes) { return _mm_unpackhi_epi8(bytes, _mm_setzero_si128()); }
  static Short8 saturated(Int4 low, Int4 high) { return _mm_packs_epi32(low.v, high.v); }

  friend Short8 operator+(Short8 a, Short8 b) { return _mm_add_epi16(a.v, b.v); }
  friend Short8 operator-(Short8 a, Short8 b) { return _mm_sub_epi16(a.v, b.v); }
  friend Short8 operator>>(Short8 a, int count) { return _mm_srai_epi16(a.v, count); }
};

/// `a * b >> 16`.
inline Short8 multiplyHigh(Short8 a, Short8 b) { return _mm_mulhi_epi16(a.v, b.v); }

/// `(a * b + 0x4000) >> 15`.
inline Short8 multiplyRounded(Short8 a, Short8 b) { return _mm_mulhrs_epi16(a.v, b.v); }

/// `a[2i] * b[2i] + a[2i + 1] * b[2i + 1]` in lane i.
inline Int4 multiplyAddPairs(Short8 a, Short8 b) { return _mm_madd_epi16(a.v, b.v); }

/// Sixteen bytes, saturated.
inline void storeAsBytes(uint8_t* destination, Short8 low, Short8 high) {
  Int4::storeBytes<16>(destination, _mm_packus_epi16(low.v, high.v));
}

/// Eight unsigned 16-bit integers, saturated.
inline void storeAsWords(uint16_t* destination, Int4 low, Int4 high) {
  Int4::storeBytes<16>(destination, _mm_packus_epi32(low.v, high.v));
}

}  // namespace zel
