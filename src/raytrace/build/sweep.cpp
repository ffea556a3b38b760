/*
 * Walks the start, end and planar keys of one axis in step, from the lowest plane up, and has the
 * cost model weigh each distinct position. Running counts of the keys passed give the number of
 * pieces on either side, so one pass over the sorted keys is enough.
 */
#include "raytrace/build/sweep.h"

#include <algorithm>
#include <cmath>

namespace zel {
namespace {

// The strict comparison keeps the earlier of two equal candidates, so a face cut weighed before
// the sweep wins a tie.
void keepLighter(SplitCandidate& best, const SplitCandidate& candidate) {
  if (candidate.cost < best.cost) best = candidate;
}

/// Reads sorted keys from the lowest up, and then infinity.
class KeyCursor {
 public:
  // The infinity behind the last key stands in for a bounds check, so even an empty array needs
  // room for it.
  explicit KeyCursor(Keys keys) : keys_(keys.data()) { pad(keys, HUGE_VALF); }

  int32_t passed() const { return passed_; }
  float next() const { return keys_[passed_]; }

  // Takes equal keys together. x must be finite, or the loop would run on through the padding.
  void pass(float x) {
    while (next() == x) ++passed_;
  }

 private:
  const float* keys_;
  int32_t passed_ = 0;
};

/// The better of the cuts that peel the planar pieces off a face of the box.
SplitCandidate weighFaceCuts(const AxisKeys& keys, const SplitCost& model) {
  SplitCandidate best;
  const auto consider = [&](float x, int32_t nLeft, Side planarSide) {
    SplitCandidate cut = model.weigh(x, nLeft, keys.count - nLeft, planarSide);
    cut.cost *= kCutBonus;
    keepLighter(best, cut);
  };
  // With 10 pieces, 2 of them in the low face, this weighs 2 against 8; 3 in the high face would
  // give 7 against 3.
  if (keys.inLowFace > 0) consider(model.low, keys.inLowFace, Side::Left);
  if (keys.inHighFace > 0) consider(model.high, keys.count - keys.inHighFace, Side::Right);
  return best;
}

template <bool HasPlanars>
SplitCandidate sweep(const AxisKeys& keys, const SplitCost& model) {
  if (const auto cut = model.cutEmptySpace(keys.lo, keys.hi, keys.count)) return *cut;

  SplitCandidate best = HasPlanars ? weighFaceCuts(keys, model) : SplitCandidate{};
  KeyCursor start(keys.starts), end(keys.ends), planar(keys.planars);
  const auto nextEvent = [&] { return std::min({start.next(), end.next(), planar.next()}); };
  for (float x = nextEvent(); x <= keys.lastPlane; x = nextEvent()) {
    const auto consider = [&](Side planarSide) {
      keepLighter(best, model.weigh(x, keys.nLeft + start.passed() + planar.passed(),
                                    keys.nRight - end.passed() - planar.passed(), planarSide));
    };
    // Ends are passed before weighing and starts after it, so a piece that only touches x counts
    // on one side. Take pieces 0..2 and 2..5 and a planar one at 2, with counts that begin at 0
    // and 3: at x = 2 the planar piece on the right gives 1 and 2, on the left 2 and 1.
    end.pass(x);
    consider(Side::Right);
    if (HasPlanars && planar.next() == x) {
      planar.pass(x);
      consider(Side::Left);
    }
    start.pass(x);
  }
  return model.priced(best);
}

}  // namespace

SplitCandidate m6_localLeftRightSearch(const AxisKeys& keys, const SplitCost& model) {
  return sweep<true>(keys, model);
}

// The planar keys must really be absent: this form never passes one, so the sweep would stay at it
// forever.
SplitCandidate m6_localLeftRightSearch_NS(const AxisKeys& keys, const SplitCost& model) {
  return sweep<false>(keys, model);
}

}  // namespace zel
