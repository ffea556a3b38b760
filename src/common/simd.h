/// Four-lane values over SSE4.1, so that a kernel reads like its formula.
///
/// Each operator is one IEEE operation per lane and nothing is regrouped. Loads and stores need no
/// alignment and touch exactly the elements that they name. A scalar converts to four equal lanes.
#pragma once

#include <smmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/unaligned.h"

namespace zel {

inline constexpr int kLanes = 4;

/// The result of a comparison: every bit of a lane is set, or none.
struct Mask4 {
  __m128 v;

  static Mask4 full() { return {_mm_castsi128_ps(_mm_set1_epi32(-1))}; }

  /// Bit i is lane i.
  int bits() const { return _mm_movemask_ps(v); }
  bool any() const { return bits() != 0; }
  bool all() const { return bits() == 0xf; }
  bool none() const { return bits() == 0; }

  friend Mask4 operator&(Mask4 a, Mask4 b) { return {_mm_and_ps(a.v, b.v)}; }
  friend Mask4 operator|(Mask4 a, Mask4 b) { return {_mm_or_ps(a.v, b.v)}; }
  friend Mask4 operator^(Mask4 a, Mask4 b) { return {_mm_xor_ps(a.v, b.v)}; }
  friend Mask4 operator~(Mask4 a) { return a ^ full(); }
};

/// `a & ~b`.
inline Mask4 andNot(Mask4 a, Mask4 b) { return {_mm_andnot_ps(b.v, a.v)}; }

struct Float4 {
  __m128 v;

  Float4() = default;
  Float4(__m128 lanes) : v(lanes) {}
  Float4(float value) : v(_mm_set1_ps(value)) {}
  Float4(float a, float b, float c, float d) : v(_mm_setr_ps(a, b, c, d)) {}

  static Float4 load(const float* source) { return _mm_loadu_ps(source); }
  void store(float* destination) const { _mm_storeu_ps(destination, v); }

  float operator[](int lane) const { return v[lane]; }

  /// Lanes `A`, `B`, `C` and `D`, in that order.
  template <int A, int B, int C, int D>
  Float4 shuffled() const {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(D, C, B, A));
  }

  /// Lane `Lane` in all four lanes.
  template <int Lane>
  Float4 broadcast() const {
    return shuffled<Lane, Lane, Lane, Lane>();
  }

  friend Float4 operator+(Float4 a, Float4 b) { return _mm_add_ps(a.v, b.v); }
  friend Float4 operator-(Float4 a, Float4 b) { return _mm_sub_ps(a.v, b.v); }
  friend Float4 operator*(Float4 a, Float4 b) { return _mm_mul_ps(a.v, b.v); }
  friend Float4 operator/(Float4 a, Float4 b) { return _mm_div_ps(a.v, b.v); }
  friend Float4 operator-(Float4 a) { return _mm_xor_ps(a.v, _mm_set1_ps(-0.0f)); }
  Float4& operator+=(Float4 other) { return *this = *this + other; }
  Float4& operator-=(Float4 other) { return *this = *this - other; }
  Float4& operator*=(Float4 other) { return *this = *this * other; }

  // As for scalars, only != holds for NaN.
  friend Mask4 operator<(Float4 a, Float4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
  friend Mask4 operator<=(Float4 a, Float4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
  friend Mask4 operator>(Float4 a, Float4 b) { return b < a; }
  friend Mask4 operator>=(Float4 a, Float4 b) { return b <= a; }
  friend Mask4 operator==(Float4 a, Float4 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
  friend Mask4 operator!=(Float4 a, Float4 b) { return {_mm_cmpneq_ps(a.v, b.v)}; }
};

/// `b` where either is NaN.
inline Float4 min(Float4 a, Float4 b) { return _mm_min_ps(a.v, b.v); }
inline Float4 max(Float4 a, Float4 b) { return _mm_max_ps(a.v, b.v); }

/// `value` limited to low..high, with NaN going to `low`.
inline Float4 clampOrLow(Float4 value, Float4 low, Float4 high) { return min(max(value, low), high); }

inline Float4 abs(Float4 a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v); }
inline Float4 sqrt(Float4 a) { return _mm_sqrt_ps(a.v); }
inline Float4 floor(Float4 a) { return _mm_floor_ps(a.v); }

/// `a`, negated where `b` has its sign bit set.
inline Float4 timesSignOf(Float4 a, Float4 b) { return _mm_xor_ps(a.v, _mm_and_ps(b.v, _mm_set1_ps(-0.0f))); }

/// 1 / a to about 22 bits: the processor's estimate and one Newton-Raphson step. NaN for 0.
inline Float4 refinedReciprocal(Float4 a) {
  const Float4 estimate = _mm_rcp_ps(a.v);
  return (estimate + estimate) - estimate * estimate * a;
}

inline Float4 select(Mask4 mask, Float4 ifSet, Float4 ifClear) {
  return _mm_blendv_ps(ifClear.v, ifSet.v, mask.v);
}

/// `a` where the mask is set, +0 elsewhere.
inline Float4 keep(Mask4 mask, Float4 a) { return _mm_and_ps(mask.v, a.v); }

/// (a0, a2, b0, b2) and (a1, a3, b1, b3).
inline Float4 evenLanes(Float4 a, Float4 b) { return _mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(2, 0, 2, 0)); }
inline Float4 oddLanes(Float4 a, Float4 b) { return _mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 1, 3, 1)); }

inline void transpose(Float4& a, Float4& b, Float4& c, Float4& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }

/// Four signed 32-bit integers. Arithmetic wraps.
struct Int4 {
  __m128i v;

  Int4() = default;
  Int4(__m128i lanes) : v(lanes) {}
  Int4(int32_t value) : v(_mm_set1_epi32(value)) {}
  Int4(int32_t a, int32_t b, int32_t c, int32_t d) : v(_mm_setr_epi32(a, b, c, d)) {}

  /// Four elements, widened.
  static Int4 load(const int32_t* source) { return loadBytes<16>(source); }
  static Int4 load(const int16_t* source) { return _mm_cvtepi16_epi32(loadBytes<8>(source)); }
  static Int4 load(const uint16_t* source) { return _mm_cvtepu16_epi32(loadBytes<8>(source)); }
  static Int4 load(const uint8_t* source) { return _mm_cvtepu8_epi32(loadBytes<4>(source)); }

  /// Four elements, saturated to the destination's type.
  void store(int32_t* destination) const { storeBytes<16>(destination, v); }
  void store(int16_t* destination) const { storeBytes<8>(destination, _mm_packs_epi32(v, v)); }
  void store(uint16_t* destination) const { storeBytes<8>(destination, _mm_packus_epi32(v, v)); }
  void store(uint8_t* destination) const {
    const __m128i words = _mm_packs_epi32(v, v);
    storeBytes<4>(destination, _mm_packus_epi16(words, words));
  }

  int32_t operator[](int lane) const { return reinterpret_cast<__v4si>(v)[lane]; }

  friend Int4 operator+(Int4 a, Int4 b) { return _mm_add_epi32(a.v, b.v); }
  friend Int4 operator-(Int4 a, Int4 b) { return _mm_sub_epi32(a.v, b.v); }
  friend Int4 operator*(Int4 a, Int4 b) { return _mm_mullo_epi32(a.v, b.v); }
  friend Int4 operator&(Int4 a, Int4 b) { return _mm_and_si128(a.v, b.v); }
  friend Int4 operator|(Int4 a, Int4 b) { return _mm_or_si128(a.v, b.v); }
  friend Int4 operator<<(Int4 a, int count) { return _mm_slli_epi32(a.v, count); }
  friend Int4 operator>>(Int4 a, int count) { return _mm_srai_epi32(a.v, count); }
  Int4& operator+=(Int4 other) { return *this = *this + other; }

  friend Mask4 operator<(Int4 a, Int4 b) { return {_mm_castsi128_ps(_mm_cmplt_epi32(a.v, b.v))}; }
  friend Mask4 operator>(Int4 a, Int4 b) { return b < a; }
  friend Mask4 operator==(Int4 a, Int4 b) { return {_mm_castsi128_ps(_mm_cmpeq_epi32(a.v, b.v))}; }

  /// `Count` (4, 8 or 16) bytes in the low end of a register; the rest is zero.
  template <int Count>
  static __m128i loadBytes(const void* source) {
    if constexpr (Count == 4) {
      return _mm_cvtsi32_si128(loadUnaligned<int32_t>(source));
    } else if constexpr (Count == 8) {
      return _mm_loadu_si64(source);
    } else {
      static_assert(Count == 16);
      return _mm_loadu_si128(static_cast<const __m128i*>(source));
    }
  }

  /// Writes the low `Count` bytes of a register.
  template <int Count>
  static void storeBytes(void* destination, __m128i bytes) {
    std::memcpy(destination, &bytes, Count);
  }
};

inline Int4 min(Int4 a, Int4 b) { return _mm_min_epi32(a.v, b.v); }
inline Int4 max(Int4 a, Int4 b) { return _mm_max_epi32(a.v, b.v); }

/// Shifts in zeros, where >> repeats the sign.
inline Int4 shiftRightLogical(Int4 a, int count) { return _mm_srli_epi32(a.v, count); }

/// One lane of four indexes, each 0 or more. Two lanes leave the vector at the price of one.
inline ptrdiff_t indexOf(Int4 indexes, int lane) {
  const auto pair = static_cast<uint64_t>(indexes.v[lane / 2]);
  return static_cast<ptrdiff_t>(lane % 2 == 0 ? pair & UINT32_MAX : pair >> 32);
}

/// (a0, b0, a1, b1) and (a2, b2, a3, b3).
inline Int4 interleaveLow(Int4 a, Int4 b) { return _mm_unpacklo_epi32(a.v, b.v); }
inline Int4 interleaveHigh(Int4 a, Int4 b) { return _mm_unpackhi_epi32(a.v, b.v); }

/// The same bits as the other type.
inline Int4 bitsOf(Float4 a) { return _mm_castps_si128(a.v); }
inline Float4 floatFromBits(Int4 a) { return _mm_castsi128_ps(a.v); }

inline Int4 select(Mask4 mask, Int4 ifSet, Int4 ifClear) {
  return bitsOf(select(mask, floatFromBits(ifSet), floatFromBits(ifClear)));
}

/// Lanes 1 to 3 of `a`, followed by `value`.
inline Int4 shiftIn(Int4 a, int32_t value) { return _mm_alignr_epi8(Int4(value).v, a.v, sizeof value); }

inline Float4 toFloat(Int4 a) { return _mm_cvtepi32_ps(a.v); }

// The rules of common/rounding.h, lane by lane.
inline Int4 truncateToInt(Float4 a) { return _mm_cvttps_epi32(a.v); }
inline Int4 roundHalfEven(Float4 a) { return _mm_cvtps_epi32(a.v); }
inline Int4 addHalfAndTruncate(Float4 a) { return truncateToInt(a + 0.5f); }

/// Four consecutive elements of any voxel type, as floats.
inline Float4 loadAsFloat(const float* source) { return Float4::load(source); }
template <class Integer>
Float4 loadAsFloat(const Integer* source) {
  return toFloat(Int4::load(source));
}

}  // namespace zel
