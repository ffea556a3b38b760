/// Reads from four unrelated addresses, one for each lane, and touches no byte that is not asked for.
/// A step is any number of bytes, so no element is known to be aligned.
#pragma once

#include <array>
#include <bit>
#include <limits>
#include <tuple>
#include <utility>

#include "common/rows.h"
#include "common/unaligned.h"
#include "image/kernels/contracts/lanes.h"

namespace zel::image::kernel {

/// The array {make(0), ..., make(Count - 1)}, each index being a compile-time constant.
template <int Count, class Make>
auto arrayOf(const Make& make) {
  return [&]<int... Index>(std::integer_sequence<int, Index...>) {
    return std::array{make(std::integral_constant<int, Index>{})...};
  }
  (std::make_integer_sequence<int, Count>{});
}

/// Byte distances from a common base.
using Offsets = std::array<ptrdiff_t, kLanes>;

/// Refers to its offsets: the compiler copies such an array through memory, which stalls every load.
struct Addresses {
  const void* base;
  const Offsets& offsets;

  const char* operator[](int lane) const { return static_cast<const char*>(base) + offsets[lane]; }
  Addresses operator+(ptrdiff_t bytes) const { return {offsetBytes(base, bytes), offsets}; }
};

/// The offsets of four entries of a table.
template <class Entry>
Offsets entryOffsets(Int4 indexes) {
  return arrayOf<kLanes>([&](int lane) { return indexOf(indexes, lane) * ptrdiff_t{sizeof(Entry)}; });
}

inline constexpr int kWordBytes = 4;

/// One unsigned integer of up to 32 bits from each address.
template <class Unsigned>
Int4 gatherWord(const Addresses& at) {
  __m128i words = _mm_cvtsi32_si128(loadUnaligned<Unsigned>(at[0]));
  const auto insert = [&]<int Lane>() {
    const auto value = loadUnaligned<std::make_signed_t<Unsigned>>(at[Lane]);
    if constexpr (sizeof value == 1) words = _mm_insert_epi8(words, value, 4 * Lane);
    if constexpr (sizeof value == 2) words = _mm_insert_epi16(words, value, 2 * Lane);
    if constexpr (sizeof value == 4) words = _mm_insert_epi32(words, value, Lane);
  };
  insert.template operator()<1>();
  insert.template operator()<2>();
  insert.template operator()<3>();
  return words;
}

/// `Bytes` consecutive bytes from each address: vector k holds the four lanes' 32-bit words k. A last
/// word that is not whole is filled with zeros.
template <int Bytes>
std::array<Int4, (Bytes + kWordBytes - 1) / kWordBytes> gatherWords(const Addresses& at) {
  if constexpr (Bytes <= kWordBytes) {
    return {gatherWord<std::tuple_element_t<Bytes / 2, std::tuple<uint8_t, uint16_t, uint32_t>>>(at)};
  } else if constexpr (Bytes == 2 * kWordBytes) {
    const auto twoLanes = [&](int lane) {
      return _mm_castsi128_ps(
          _mm_unpacklo_epi64(Int4::loadBytes<Bytes>(at[lane]), Int4::loadBytes<Bytes>(at[lane + 1])));
    };
    const Float4 low = twoLanes(0), high = twoLanes(2);
    return {bitsOf(evenLanes(low, high)), bitsOf(oddLanes(low, high))};
  } else if constexpr (Bytes == kLanes * kWordBytes) {
    auto runs = arrayOf<kLanes>([&](int lane) { return floatFromBits(Int4::loadBytes<Bytes>(at[lane])); });
    transpose(runs[0], runs[1], runs[2], runs[3]);
    return arrayOf<kLanes>([&](int word) { return bitsOf(runs[word]); });
  } else {
    constexpr int kHead = std::bit_floor(unsigned{Bytes}), kHeadWords = kHead / kWordBytes;
    const auto head = gatherWords<kHead>(at);
    const auto tail = gatherWords<Bytes - kHead>(at + kHead);
    return arrayOf<(Bytes + kWordBytes - 1) / kWordBytes>(
        [&](int word) { return word < kHeadWords ? head[word] : tail[word - kHeadWords]; });
  }
}

inline constexpr int kZeroByte = -128;

/// Rearranges the bytes of each lane: byte k of the result is byte `From[k]` of the lane, or zero.
template <int... From>
Int4 pickBytes(Int4 words) {
  constexpr auto kControl = [] {
    constexpr std::array<int, kWordBytes> kFrom{From...};
    std::array<int8_t, kVectorBytes> control{};
    for (int i = 0; i < std::ssize(control); ++i) {
      control[i] = static_cast<int8_t>(kFrom[i % kWordBytes] + i - i % kWordBytes);
    }
    return control;
  }();
  return _mm_shuffle_epi8(words.v, std::bit_cast<__m128i>(kControl));
}

/// The element of type `T` that starts at byte `At` of each lane, as a float.
template <class T, int At>
Float4 elementOf(Int4 words) {
  if constexpr (std::is_same_v<T, float>) {
    return floatFromBits(words);
  } else if constexpr (std::is_same_v<T, int16_t>) {
    return toFloat(words << (16 - 8 * At) >> 16);
  } else if constexpr (At == 0) {
    return toFloat(words & std::numeric_limits<T>::max());
  } else {
    return toFloat(pickBytes < At, sizeof(T) == 2 ? At + 1 : kZeroByte, kZeroByte, kZeroByte > (words));
  }
}

/// `Count` consecutive elements from each address, in the working precision.
template <class T, int Count>
std::array<LanesOf<T>, Count> gatherElements(const Addresses& at) {
  constexpr int kSize = sizeof(T);
  if constexpr (std::is_same_v<T, double>) {
    return arrayOf<Count>([&](int k) {
      const auto element = [&](int lane) { return loadUnaligned<double>(at[lane] + k * kSize); };
      return Double4(element(0), element(1), element(2), element(3));
    });
  } else {
    const auto words = gatherWords<Count * kSize>(at);
    return arrayOf<Count>(
        [&](auto k) { return elementOf<T, k * kSize % kWordBytes>(words[k * kSize / kWordBytes]); });
  }
}

}  // namespace zel::image::kernel
