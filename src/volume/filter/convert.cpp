#include "volume/filter/convert.h"

#include <algorithm>
#include <bit>

#include "common/rounding.h"
#include "common/simd_double.h"
#include "common/simd_short.h"

namespace zel::filter {
namespace {

using Mode = DivisorScale::Mode;

/// Stores `quotientsAt(sums + x)`, four lanes at a time, saturated.
template <class Sum, class Rule>
void convertRow(const Sum* sums, int16_t* dst, int32_t length, const Rule& quotientsAt) {
  const auto convertEight = [&](const Sum* from, int16_t* to) {
    Short8::saturated(quotientsAt(from), quotientsAt(from + kLanes)).store(to);
  };
  if (length >= Short8::kLanes) {
    const int32_t last = length - Short8::kLanes;
    for (int32_t x = 0; x < last; x += Short8::kLanes) convertEight(sums + x, dst + x);
    convertEight(sums + last, dst + last);
  } else if (length > 0) {
    Sum padded[Short8::kLanes]{};
    int16_t voxels[Short8::kLanes];
    std::copy_n(sums, length, padded);
    convertEight(padded, voxels);
    std::copy_n(voxels, length, dst);
  }
}

/// Only the bits that are shifted out take part in the rounding, so nothing can overflow.
template <class Integer>
Integer shiftHalfEven(Integer sum, int32_t shift, int32_t half) {
  const Integer quotient = sum >> shift;
  const Integer remainder = sum & (2 * half - 1);
  return quotient + ((remainder + (quotient & 1) + (half - 1)) >> shift);
}

template <class Real>
int16_t roundToVoxel(Real value) {
  return static_cast<int16_t>(roundHalfEven(clampOrLow<Real>(value, INT16_MIN, INT16_MAX)));
}

/// Needs no lower limit: a value below the range of integers converts to INT32_MIN.
Int4 roundForSaturation(Float4 value) { return roundHalfEven(min(value, float{INT16_MAX})); }

}  // namespace

DivisorScale DivisorScale::of(int32_t divisor) {
  const auto divisorF = static_cast<float>(divisor);
  const auto bits = static_cast<uint32_t>(divisor);
  if (divisor == 1) return {Mode::One, 0, 0, 1.0f, divisorF};
  if (divisor > 1 && std::has_single_bit(bits)) {
    return {Mode::PowerOfTwo, std::countr_zero(bits), divisor / 2, 1.0f, divisorF};
  }
  return {Mode::Other, 0, 0, 1.0f / divisorF, divisorF};
}

void m6_ownpr_Convert_32s16s(const int32_t* sums, int16_t* dst, float scale, int32_t shift, int32_t length) {
  if (shift != 0) {
    const int32_t half = 1 << (shift - 1);
    convertRow(sums, dst, length,
               [=](const int32_t* at) { return shiftHalfEven(Int4::load(at), shift, half); });
  } else if (scale != 1.0f) {
    convertRow(sums, dst, length,
               [=](const int32_t* at) { return roundForSaturation(loadAsFloat(at) * scale); });
  } else {
    convertRow(sums, dst, length, [](const int32_t* at) { return Int4::load(at); });
  }
}

int16_t convertWideSum(const DivisorScale& divisor, int64_t sum) {
  if (divisor.mode == Mode::Other) return roundToVoxel(static_cast<float>(sum) * divisor.scale);
  return m6_ownScaleSaturate_64s16s(divisor, sum);
}

void m6_ownrMullConvertNR_32f16s(const float* sums, int16_t* dst, int32_t length, float scale) {
  convertRow(sums, dst, length,
             [=](const float* at) { return roundForSaturation(Float4::load(at) * scale); });
}

int16_t m6_ownScaleSaturate_64s16s(const DivisorScale& divisor, int64_t sum) {
  if (divisor.mode == Mode::Other) return roundToVoxel(static_cast<double>(sum) / divisor.divisorF);
  if (divisor.mode == Mode::PowerOfTwo) sum = shiftHalfEven(sum, divisor.shift, divisor.rounding);
  return saturate<int16_t>(sum);
}

void scaleSaturateRow(const DivisorScale& divisor, const int32_t* sums, int16_t* dst, int32_t length) {
  // Here the other rule is exact as well: it shifts, or it negates every sum that does not saturate.
  if (divisor.mode != Mode::Other || divisor.divisorF == -1.0f) {
    m6_ownpr_Convert_32s16s(sums, dst, divisor.scale, divisor.shift, length);
    return;
  }

  // A product stands in for the division. Within the range of a voxel it is off by less than 2^-36, while
  // a quotient is either a tie or at least 2^-32 from one. Adding this even number leaves a last bit of
  // 2^-34, which turns the ties, and only those, back into ties.
  static constexpr int32_t kSnap = 3 << 17;
  const double reciprocal = 1.0 / divisor.divisorF;
  convertRow(sums, dst, length, [=](const int32_t* at) {
    return roundHalfEven(toDouble(Int4::load(at)) * reciprocal + double{kSnap}) - kSnap;
  });
}

}  // namespace zel::filter
