/// The loop of the column kernels and the depth blends: dst[x] = formula(rows[x]...).
#pragma once

#include <concepts>

#include "common/rounding.h"
#include "volume/resize/blocks.h"
#include "volume/resize/fixed_point.h"

namespace zel::resize {

/// How the interior stores floats as voxels: integers are truncated, then saturated.
template <class T>
struct Truncating;

// Floats are stored as computed. In each specialization, convert has to agree with storeBlock,
// because rows shorter than kBlock go through convert alone and longer ones through storeBlock
// alone.
template <>
struct Truncating<float> {
  static constexpr int kBlock = 2 * kLanes;

  static float convert(float value) { return value; }

  template <class Values>
  static void storeBlock(float* dst, Values valuesAt) {
    valuesAt(0).store(dst);
    valuesAt(kLanes).store(dst + kLanes);
  }
};

template <>
struct Truncating<uint16_t> {
  static constexpr int kBlock = 2 * kLanes;

  // 65535.7 is cut to 65535, 70000 saturates to 65535, and -0.5 becomes 0.
  static uint16_t convert(float value) { return saturate<uint16_t>(truncateToInt(value)); }

  template <class Values>
  static void storeBlock(uint16_t* dst, Values valuesAt) {
    storeAsWords(dst, truncateToInt(valuesAt(0)), truncateToInt(valuesAt(kLanes)));
  }
};

template <>
struct Truncating<uint8_t> {
  static constexpr int kBlock = 4 * kLanes;

  static uint8_t convert(float value) { return saturate<uint8_t>(truncateToInt(value)); }

  template <class Values>
  static void storeBlock(uint8_t* dst, Values valuesAt) {
    // Narrowing in two steps changes no result, since the byte range lies inside the 16-bit one:
    // 40000 becomes 32767 and then 255.
    const auto eightAt = [&](int i) {
      return Short8::saturated(truncateToInt(valuesAt(i)), truncateToInt(valuesAt(i + kLanes)));
    };
    storeAsBytes(dst, eightAt(0), eightAt(Short8::kLanes));
  }
};

/// Rows of floats to any voxel type.
template <class T, class Formula, std::same_as<float>... Sample>
inline void blendRows(T* dst, int32_t count, Formula formula, const Sample*... rows) {
  // A row of 20 floats is done in blocks at 0, 8 and 12, so columns 12 to 15 are computed twice.
  // For that reason dst must not overlap the source rows, or the last block would blend results
  // again.
  forEachBlock<Truncating<T>::kBlock>(
      count,
      [=](ptrdiff_t x) {
        Truncating<T>::storeBlock(dst + x, [=](int i) { return formula(Float4::load(rows + x + i)...); });
      },
      [=](ptrdiff_t x) { dst[x] = Truncating<T>::convert(formula(rows[x]...)); });
}

/// Rows of Q6 samples to bytes, or to Q6 samples again.
template <class T, class Formula>
inline void blendRows(T* dst, int32_t count, Formula formula, const int16_t* r0, const int16_t* r1) {
  // Blocks use the formula's Short8 form. Rows shorter than a block use its int32_t form, because
  // a Q6 sample times a Q14 weight does not fit 16 bits. Both forms must give equal results.
  const auto eightAt = [=](ptrdiff_t x) { return formula(Short8::load(r0 + x), Short8::load(r1 + x)); };
  forEachBlock<2 * Short8::kLanes>(
      count,
      [=](ptrdiff_t x) {
        const Short8 low = eightAt(x), high = eightAt(x + Short8::kLanes);
        // Bytes are packed from both halves at once, while Q6 results already have their final
        // width.
        if constexpr (std::same_as<T, uint8_t>) {
          storeAsBytes(dst + x, low, high);
        } else {
          low.store(dst + x);
          high.store(dst + x + Short8::kLanes);
        }
      },
      [=](ptrdiff_t x) { dst[x] = static_cast<T>(formula(int32_t{r0[x]}, int32_t{r1[x]})); });
}

}  // namespace zel::resize
