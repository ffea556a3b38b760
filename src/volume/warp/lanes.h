/// Moving voxels between memory and the four lanes in which the samplers work.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "common/rows.h"
#include "common/simd.h"
#include "common/simd_double.h"

namespace zel::warp {

template <class Word>
Word loadWord(const void* source) {
  Word word;
  std::memcpy(&word, source, sizeof word);
  return word;
}

/// Four source points. `Real4` is Float4 for the remap and Double4 for the affine warp.
template <class Real4>
struct Points {
  Real4 x, y, z;
};

/// Four coordinates as a voxel index and the distance from it.
struct Position4 {
  Int4 index;
  Float4 fraction;
};

/// The coordinate becomes a float before the index is subtracted, so a fraction may round up to 1.
template <class Real4>
Position4 positionFrom(Int4 index, Real4 coordinate) {
  if constexpr (std::is_same_v<Real4, Float4>) {
    return {index, coordinate - toFloat(index)};
  } else {
    return positionFrom(index, toFloat(coordinate));
  }
}

/// Indexes that are 0 or more, ready for address arithmetic.
inline std::array<size_t, kLanes> indexesOf(Int4 lanes) {
  const auto [a, b, c, d] = std::bit_cast<std::array<uint32_t, kLanes>>(lanes.v);
  return {a, b, c, d};
}

/// One such index, read from lanes that are in memory.
inline size_t indexIn(const Int4& lanes, int lane) {
  return loadWord<uint32_t>(offsetBytes(&lanes, lane * sizeof(uint32_t)));
}

/// Two neighbours in a row, for each of four points.
struct Pairs {
  Float4 left, right;
};

/// Four pairs that lie one after the other.
inline Pairs loadPairs(const uint8_t* source) {
  const Int4 pairs = _mm_cvtepu16_epi32(Int4::loadBytes<8>(source));
  return {toFloat(pairs & UINT8_MAX), toFloat(pairs >> 8)};
}

inline Pairs loadPairs(const uint16_t* source) {
  const Int4 pairs = Int4::loadBytes<16>(source);
  return {toFloat(pairs & UINT16_MAX), toFloat(Int4(_mm_srli_epi32(pairs.v, 16)))};
}

inline Pairs loadPairs(const float* source) {
  const __m128 ab = _mm_loadu_ps(source), cd = _mm_loadu_ps(source + kLanes);
  return {_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1))};
}

inline Pairs gatherPairs(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d) {
  // Each pair goes straight from memory into the low half of its lane.
  __m128i words = _mm_cvtsi32_si128(loadWord<uint16_t>(a));
  words = _mm_insert_epi16(words, loadWord<int16_t>(b), 2);
  words = _mm_insert_epi16(words, loadWord<int16_t>(c), 4);
  const Int4 pairs = _mm_insert_epi16(words, loadWord<int16_t>(d), 6);
  return {toFloat(pairs & UINT8_MAX), toFloat(pairs >> 8)};
}

inline Pairs gatherPairs(const uint16_t* a, const uint16_t* b, const uint16_t* c, const uint16_t* d) {
  const Int4 pairs(loadWord<int32_t>(a), loadWord<int32_t>(b), loadWord<int32_t>(c), loadWord<int32_t>(d));
  return {toFloat(pairs & UINT16_MAX), toFloat(Int4(_mm_srli_epi32(pairs.v, 16)))};
}

inline Pairs gatherPairs(const float* a, const float* b, const float* c, const float* d) {
  const __m128 ab = _mm_castpd_ps(_mm_setr_pd(loadWord<double>(a), loadWord<double>(b)));
  const __m128 cd = _mm_castpd_ps(_mm_setr_pd(loadWord<double>(c), loadWord<double>(d)));
  return {_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1))};
}

/// The pairs at `base[offsets[lane]]`.
template <class T>
Pairs gatherPairs(const T* base, const std::array<size_t, kLanes>& offsets) {
  return gatherPairs(base + offsets[0], base + offsets[1], base + offsets[2], base + offsets[3]);
}

/// Stores four voxels. Integers are rounded to nearest, ties to even, and saturated.
template <class T>
void storeVoxels(Float4 values, T* out) {
  if constexpr (std::is_same_v<T, float>) {
    values.store(out);
  } else {
    roundHalfEven(values).store(out);
  }
}

/// Copies the bits, which an assignment of floats need not do for every NaN.
template <class T>
void copyVoxel(const T* from, T* to) {
  std::memcpy(to, from, sizeof(T));
}

inline constexpr unsigned kAllLanes = (1 << kLanes) - 1;

/// The set of the first `count` lanes, a bit for each; `count` is at most kLanes.
constexpr unsigned firstLanes(int count) { return (1U << count) - 1; }

template <class Visit>
void forEachLane(unsigned lanes, const Visit& visit) {
  for (; lanes != 0; lanes &= lanes - 1) visit(std::countr_zero(lanes));
}

/// Calls `produce(T* out)`, which writes four voxels, and lets only those of `lanes` reach `dst`.
template <class T, class Produce>
void writeLanes(T* dst, unsigned lanes, const Produce& produce) {
  T spare[kLanes];
  produce(lanes == kAllLanes ? dst : spare);
  if (lanes != kAllLanes) [[unlikely]] {
    forEachLane(lanes, [&](int lane) { copyVoxel(spare + lane, dst + lane); });
  }
}

}  // namespace zel::warp
