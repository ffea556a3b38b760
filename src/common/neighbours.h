/// The two neighbouring elements that linear interpolation blends, for four places at once.
#pragma once

#include <limits>

#include "common/simd.h"
#include "common/unaligned.h"

namespace zel {

struct Neighbours {
  Float4 left, right;
};

/// From lanes that each start with two unsigned integers of type `T`, and are otherwise zero.
template <class T>
Neighbours splitNeighbours(Int4 pairs) {
  using Limits = std::numeric_limits<T>;
  return {toFloat(pairs & Limits::max()), toFloat(shiftRightLogical(pairs, Limits::digits))};
}

/// From (left, right, left, right) of two places, and the same of two more.
inline Neighbours splitNeighbours(Float4 low, Float4 high) {
  return {evenLanes(low, high), oddLanes(low, high)};
}

/// Four pairs that lie one after the other.
inline Neighbours loadNeighbours(const uint8_t* pairs) {
  return splitNeighbours<uint8_t>(_mm_cvtepu16_epi32(Int4::loadBytes<8>(pairs)));
}

inline Neighbours loadNeighbours(const uint16_t* pairs) {
  return splitNeighbours<uint16_t>(Int4::loadBytes<16>(pairs));
}

inline Neighbours loadNeighbours(const float* pairs) {
  return splitNeighbours(Float4::load(pairs), Float4::load(pairs + kLanes));
}

/// The pairs that start at four addresses.
inline Neighbours gatherNeighbours(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d) {
  // Each pair goes straight from memory into the low half of its lane.
  __m128i pairs = _mm_cvtsi32_si128(loadUnaligned<uint16_t>(a));
  pairs = _mm_insert_epi16(pairs, loadUnaligned<int16_t>(b), 2);
  pairs = _mm_insert_epi16(pairs, loadUnaligned<int16_t>(c), 4);
  return splitNeighbours<uint8_t>(_mm_insert_epi16(pairs, loadUnaligned<int16_t>(d), 6));
}

inline Neighbours gatherNeighbours(const uint16_t* a, const uint16_t* b, const uint16_t* c,
                                   const uint16_t* d) {
  const auto pair = loadUnaligned<int32_t>;
  return splitNeighbours<uint16_t>({pair(a), pair(b), pair(c), pair(d)});
}

inline Neighbours gatherNeighbours(const float* a, const float* b, const float* c, const float* d) {
  const auto twoPairs = [](const float* first, const float* second) {
    return floatFromBits(_mm_unpacklo_epi64(Int4::loadBytes<8>(first), Int4::loadBytes<8>(second)));
  };
  return splitNeighbours(twoPairs(a, b), twoPairs(c, d));
}

/// The pairs that start at `row[indexes[lane]]`.
template <class T>
Neighbours gatherNeighbours(const T* row, Int4 indexes) {
  const auto at = [&](int lane) { return row + indexOf(indexes, lane); };
  return gatherNeighbours(at(0), at(1), at(2), at(3));
}

}  // namespace zel
