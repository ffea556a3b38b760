/// The floating-point interpolations, for one value or four. Forms that are equal on paper round
/// differently, and which step uses which is part of the result.
#pragma once

#include "volume/resize/weights.h"

namespace zel::resize {

template <class Real>
Real lerp(Real p0, Real p1, Real fraction) {
  return p0 + (p1 - p0) * fraction;
}

struct LerpByDifference {
  float fraction;

  template <class Real>
  Real operator()(Real p0, Real p1) const {
    return lerp<Real>(p0, p1, fraction);
  }
};

struct LerpByWeights {
  float fraction;

  template <class Real>
  Real operator()(Real p0, Real p1) const {
    return p0 * (1 - fraction) + p1 * fraction;
  }
};

struct CubicInPairs {
  CubicWeights weights;

  template <class Real>
  Real operator()(Real p0, Real p1, Real p2, Real p3) const {
    return (p0 * weights.w[0] + p1 * weights.w[1]) + (p2 * weights.w[2] + p3 * weights.w[3]);
  }
};

struct CubicInOrder {
  CubicWeights weights;

  template <class Real>
  Real operator()(Real p0, Real p1, Real p2, Real p3) const {
    return p0 * weights.w[0] + p1 * weights.w[1] + p2 * weights.w[2] + p3 * weights.w[3];
  }
};

}  // namespace zel::resize
