/// Three ways to evaluate the cubic through 4 x 4 pixels, which differ in their last bits.
///
/// Each is made from the points' positions in their windows and is then applied to one channel after
/// another. Positions count from tap `kOriginTap`.
#pragma once

#include "image/kernels/contracts/q14.h"
#include "image/kernels/contracts/sums.h"
#include "image/kernels/cubic/tables.h"

namespace zel::image::kernel {

/// Fixed point, with the weights of the table.
class TableCubic {
 public:
  static constexpr float kOriginTap = 0;

  template <class Lanes>
  explicit TableCubic(Points<Lanes> t) : x_(weightsAt(t.x)), y_(weightsAt(t.y)) {}

  template <class F>
  Int4 operator()(const Windows<F>& windows) const {
    const auto rows = arrayOf<kCubicTaps>([&](int row) {
      const Int4 taps = windows.template packedTaps<kCubicTaps>(row);
      return x_.sum(q14::pairsOfTaps<0, 1>(taps), q14::pairsOfTaps<3, 2>(taps)) >> q14::kRowShift;
    });
    const Int4 sum = y_.sum(q14::pairsOf(rows[0], rows[1]), q14::pairsOf(rows[3], rows[2]));
    return (sum + q14::kHalf) >> q14::kSumShift;
  }

 private:
  struct Weights {
    q14::Pairs of01, of32;

    Int4 sum(q14::Pairs taps01, q14::Pairs taps32) const {
      return multiplyAddPairs(taps01, of01) + multiplyAddPairs(taps32, of32);
    }
  };

  template <class Lanes>
  static Weights weightsAt(Lanes t) {
    const Int4 index = min(max(roundHalfEven(t * CubTabDelta), 0), kLastCubicEntry);
    const auto entries = [](Int4 i) {
      return q14::Pairs(gatherWord<uint32_t>({ownpiCubTab.data(), entryOffsets<CubicTableEntry>(i)}).v);
    };
    return {entries(index), entries(kLastCubicEntry - index)};
  }

  Weights x_, y_;
};

/// Floats, with the weights as sums of powers.
class PowerCubic {
 public:
  static constexpr float kOriginTap = FLOAT_1;

  explicit PowerCubic(Points<Float4> z) : x_(weightsAt(z.x)), y_(weightsAt(z.y)) {}

  template <class F>
  Float4 operator()(const Windows<F>& windows) const {
    return windowSum(windows, x_, y_, kAdjacentPairs, kAlternatePairs);
  }

 private:
  static CubicWeights<Float4> weightsAt(Float4 z) {
    const Float4 z2 = z * z, z3 = z * z2;
    return arrayOf<kCubicTaps>([&](int tap) {
      const int k = kCubicTaps - 1 - tap;
      // Adding a term of zero would change no weight, not even the sign of a zero.
      const Float4 high = CUBC2[k] == 0 ? CUBC3[k] * z3 : CUBC3[k] * z3 + CUBC2[k] * z2;
      return high + (CUBC0[k] == 0 ? CUBC1[k] * z : CUBC1[k] * z + CUBC0[k]);
    });
  }

  CubicWeights<Float4> x_, y_;
};

/// Floats or doubles, with the weights in factors.
template <class Real>
class FactoredCubic {
 public:
  using Lanes = LanesOf<Real>;
  static constexpr float kOriginTap = 1;

  explicit FactoredCubic(Points<Lanes> z) : x_(weightsAt(z.x)), y_(weightsAt(z.y)) {}

  template <class F>
  Lanes operator()(const Windows<F>& windows) const {
    return cubicWindowSum(windows, x_, y_);
  }

 private:
  static CubicWeights<Lanes> weightsAt(Lanes z) {
    constexpr Real kHalf = 0.5, kThird = Real{1} / 3, kSixth = Real{1} / 6;
    const Lanes z2 = z * z, half = kHalf * z, sixth = kSixth * z;
    return {(kHalf - sixth) * z2 - kThird * z, (half - 1) * (z2 - 1), half * (z - z2) + z, (z2 - 1) * sixth};
  }

  CubicWeights<Lanes> x_, y_;
};

}  // namespace zel::image::kernel
