#include "raytrace/build/counting_search.h"

#include <algorithm>
#include <cmath>

namespace zel {
namespace {

/// The pieces on each side of four planes.
struct Tally {
  Int4 nLeft = 0, nRight = 0;

  void add(Float4 start, Float4 end, Float4 planes) {
    // A set lane is -1.
    nLeft = nLeft - bitsOf((start < planes).v);
    nRight = nRight - bitsOf((end > planes).v);
  }
};

struct WeighedPlanes {
  Float4 x;
  Double4 weights;
};

float lowestLane(Float4 a) {
  a = min(a, _mm_movehl_ps(a.v, a.v));
  return std::min(a[0], a[1]);
}

/// The lightest plane; among equals, the lowest.
float lightestOf(const WeighedPlanes* first, const WeighedPlanes* last) {
  Double4 lightest = DBL_MAX;
  for (const WeighedPlanes* planes = first; planes != last; ++planes)
    lightest = min(planes->weights, lightest);
  lightest = lowestLane(lightest);

  Float4 x = HUGE_VALF;
  for (const WeighedPlanes* planes = first; planes != last; ++planes) {
    x = min(x, select(planes->weights == lightest, planes->x, HUGE_VALF));
  }
  return lowestLane(x);
}

}  // namespace

SplitCandidate searchByCounting(float* starts, float* ends, int32_t count, const SplitCost& model) {
  Float4(starts[0]).store(starts + count);
  Float4(ends[0]).store(ends + count);

  WeighedPlanes weighed[2 * kMaxCountingSearch / kLanes];
  WeighedPlanes* next = weighed;
  const auto weigh = [&](Float4 x, Tally tally) {
    *next++ = {x, model.weight(x, toFloat(tally.nLeft), toFloat(tally.nRight))};
  };
  for (int32_t first = 0; first < count; first += kLanes) {
    const Float4 startPlanes = Float4::load(starts + first), endPlanes = Float4::load(ends + first);
    Tally atStarts, atEnds;
    for (int32_t i = 0; i < count; ++i) {
      atStarts.add(starts[i], ends[i], startPlanes);
      atEnds.add(starts[i], ends[i], endPlanes);
    }
    weigh(startPlanes, atStarts);
    weigh(endPlanes, atEnds);
  }

  const float x = lightestOf(weighed, next);
  Tally tally;
  for (int32_t i = 0; i < count; ++i) tally.add(starts[i], ends[i], x);
  return model.priced(model.weigh(x, tally.nLeft[0], tally.nRight[0], Side::Right));
}

}  // namespace zel
