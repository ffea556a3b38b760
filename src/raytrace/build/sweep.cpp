#include "raytrace/build/sweep.h"

#include <algorithm>
#include <cmath>

namespace zel {
namespace {

int32_t countOf(Keys keys) { return static_cast<int32_t>(keys.size()); }

int32_t countBelow(Keys sorted, float x) {
  return static_cast<int32_t>(std::ranges::lower_bound(sorted, x) - sorted.begin());
}

int32_t countAbove(Keys sorted, float x) {
  return static_cast<int32_t>(sorted.end() - std::ranges::upper_bound(sorted, x));
}

void keepLighter(SplitCandidate& best, const SplitCandidate& candidate) {
  if (candidate.cost < best.cost) best = candidate;
}

/// Reads sorted keys from the lowest up.
class KeyCursor {
 public:
  explicit KeyCursor(Keys keys) : keys_(keys) {}

  bool done() const { return passed_ == countOf(keys_); }
  int32_t passed() const { return passed_; }
  float next() const { return done() ? HUGE_VALF : keys_[passed_]; }

  void pass(float x) {
    while (next() == x) ++passed_;
  }

 private:
  Keys keys_;
  int32_t passed_ = 0;
};

/// The better of the cuts that peel the planar pieces off a face of the box. Should rounding have left a
/// piece beyond a face, that cut would split the piece too, so it is not offered.
SplitCandidate weighFaceCuts(Keys planars, float lo, float hi, int32_t count, const SplitCost& model) {
  SplitCandidate best;
  const auto consider = [&](SplitCandidate cut) {
    cut.cost *= SplitCost::kBonus;
    keepLighter(best, cut);
  };
  if (planars.front() == model.low() && lo == model.low()) {
    const int32_t inFace = countOf(planars) - countAbove(planars, lo);
    consider(model.weigh(lo, inFace, count - inFace, Side::Left));
  }
  if (planars.back() == model.high() && hi == model.high()) {
    const int32_t inFace = countOf(planars) - countBelow(planars, hi);
    consider(model.weigh(hi, count - inFace, inFace, Side::Right));
  }
  return best;
}

/// The lightest plane so far; among equals, the lowest.
struct LightestPlane {
  double weight = DBL_MAX;
  float x = 0;
};

}  // namespace

SplitCandidate m6_localLeftRightSearch(Keys starts, Keys ends, Keys planars, const SplitCost& model) {
  const int32_t count = countOf(starts) + countOf(planars);
  const float lo = std::min(starts.empty() ? model.low() : starts.front(), planars.front());
  const float hi = std::max(ends.empty() ? model.high() : ends.back(), planars.back());
  if (const auto cut = model.cutEmptySpace(lo, hi, count)) return *cut;

  SplitCandidate best = weighFaceCuts(planars, lo, hi, count, model);
  KeyCursor start(starts), end(ends), planar(planars);
  do {
    const float x = std::min({start.next(), end.next(), planar.next()});
    end.pass(x);
    const auto weigh = [&](Side planarSide) {
      return model.weigh(x, start.passed() + planar.passed(), count - end.passed() - planar.passed(),
                         planarSide);
    };
    keepLighter(best, weigh(Side::Right));
    if (planar.next() == x) {
      planar.pass(x);
      keepLighter(best, weigh(Side::Left));
    }
    start.pass(x);
  } while (!end.done());
  return model.priced(best);
}

SplitCandidate m6_localLeftRightSearch_NS(Keys starts, Keys ends, const SplitCost& model) {
  const int32_t count = countOf(starts);
  if (const auto cut = model.cutEmptySpace(starts.front(), ends.back(), count)) return *cut;

  // One key a step, ends before equal starts, so that the merge needs no branch. Within a run of equal
  // keys one step has the true counts and the others overstate them, which cannot win.
  LightestPlane best;
  int32_t started = 0, ended = 0;
  const auto consider = [&](float x, int32_t nLeft) {
    const double weight = model.weight(x, static_cast<float>(nLeft), static_cast<float>(count - ended));
    if (weight < best.weight) best = {weight, x};
  };
  while (started < count) {
    const float start = starts[started], end = ends[ended];
    const bool isEnd = end <= start;
    ended += isEnd;
    consider(std::min(start, end), started);
    started += !isEnd;
  }
  while (ended < count) consider(ends[ended++], count);
  return model.priced(model.weigh(best.x, countBelow(starts, best.x), countAbove(ends, best.x), Side::Right));
}

}  // namespace zel
