// The keys are counted into bins. That gives the weight of a plane at each edge between bins, which the
// best key matches or beats, and a floor under the weights within each bin. Only bins whose floor is as
// low as the lightest edge can hold the best key.
#include "raytrace/build/narrowing.h"

#include <algorithm>
#include <array>

#include "raytrace/build/lanes.h"

namespace zel {
namespace {

constexpr int32_t kMinBins = 16, kMaxBins = 2048;

// Each is far above what single precision can be out by.
constexpr float kWeightTolerance = 1e-5f;  // Of the greatest weight.
constexpr double kEdgeTolerance = 0.01;    // Of a bin.

/// Keeps all the arithmetic here within the normal floats.
constexpr float kMinSpan = 1e-15f, kMaxWeight = 1e30f;

/// Both ends belong to it.
struct Interval {
  float from = HUGE_VALF, to = -HUGE_VALF;
};

class Bins {
 public:
  explicit Bins(const AxisKeys& keys)
      : size_(std::clamp(keys.count / 2, kMinBins, kMaxBins) & -kLanes),
        origin_(keys.lo),
        // The last plane lies well inside the last bin.
        width_((keys.lastPlane - keys.lo) / (static_cast<float>(size_) - 0.5f)) {
    std::fill_n(started_.begin(), size_ + 1, 0);
    tally(keys.planars, started_);
    std::copy_n(started_.begin(), size_ + 1, ended_.begin());
    tally(keys.starts, started_);
    tally(keys.ends, ended_);
  }

  /// Lays the floor of every bin, and returns the weight of the lightest edge.
  float weigh(int32_t count, const SplitCost& model) {
    const auto cap = static_cast<float>(model.cap);
    const float firstBelow = origin_ - model.low + cap, firstAbove = model.high - origin_ + cap;
    Float4 lightest = HUGE_VALF, edges(0, 1, 2, 3);
    RunningSum startedBefore, endedBefore;
    for (int32_t bin = 0; bin < size_; bin += kLanes, edges += kLanes) {
      const Int4 started = Int4::load(&started_[bin]), ended = Int4::load(&ended_[bin]);
      const Float4 nLeft = toFloat(startedBefore.add(started));
      const Int4 nRight = count - endedBefore.add(ended);
      const Float4 below = firstBelow + edges * width_, above = firstAbove - edges * width_;
      lightest = min(lightest, nLeft * below + toFloat(nRight) * above);

      const Float4 leastRight = toFloat(nRight - ended);
      (nLeft * below + leastRight * above + min((nLeft - leastRight) * width_, 0.0f)).store(&floors_[bin]);
    }
    return lowestLane(lightest);
  }

  /// From the first bin whose floor is at most `weight` to the last.
  Interval reaching(float weight) const {
    Float4 first = HUGE_VALF, last = -HUGE_VALF, edges(0, 1, 2, 3);
    for (int32_t bin = 0; bin < size_; bin += kLanes, edges += kLanes) {
      const Mask4 reaches = Float4::load(&floors_[bin]) <= weight;
      first = min(first, select(reaches, edges, HUGE_VALF));
      last = select(reaches, edges, last);
    }
    return {position(lowestLane(first) - kEdgeTolerance), position(1 - lowestLane(-last) + kEdgeTolerance)};
  }

 private:
  /// One more than the bins, for whatever lies above them.
  using Counts = std::array<int32_t, kMaxBins + 1>;

  void tally(Keys keys, Counts& counts) const {
    pad(keys, HUGE_VALF);
    const Float4 origin = origin_, binsPerUnit = 1 / width_, beyond = static_cast<float>(size_);
    for (size_t i = 0; i < keys.size(); i += kLanes) {
      const Int4 bins = truncateToInt(min((Float4::load(&keys[i]) - origin) * binsPerUnit, beyond));
      for (int lane = 0; lane < kLanes; ++lane) ++counts[bins[lane]];
    }
  }

  float position(double edge) const { return static_cast<float>(origin_ + edge * width_); }

  int32_t size_;
  float origin_, width_;
  Counts started_, ended_;
  std::array<float, kMaxBins> floors_;
};

/// Closes up the keys within `interval`, and returns how many lay below it.
int32_t keepWithin(Keys& keys, Interval interval) {
  pad(keys, HUGE_VALF);
  Int4 below = 0;
  float* kept = keys.data();
  for (size_t i = 0; i < keys.size(); i += kLanes) {
    const Float4 x = Float4::load(&keys[i]);
    const Mask4 isBelow = x < interval.from;
    below = countIf(isBelow, below);
    kept = storeSelected(andNot(x <= interval.to, isBelow), x, kept);
  }
  keys = {keys.data(), kept};
  return sumOfLanes(below);
}

}  // namespace

void narrow(AxisKeys& keys, const SplitCost& model, double costToBeat) {
  const float reach = std::max(keys.hi, model.high) - std::min(keys.lo, model.low);
  const double greatestWeight = keys.count * (reach + model.cap);
  if (!(keys.lastPlane - keys.lo > kMinSpan && greatestWeight < kMaxWeight)) return;

  Bins bins(keys);
  const double weightToBeat = std::min<double>(bins.weigh(keys.count, model), costToBeat / model.girth);
  Interval interval = bins.reaching(static_cast<float>(weightToBeat + kWeightTolerance * greatestWeight));
  interval.to = std::min(interval.to, keys.lastPlane);
  if (interval.from > interval.to) {
    for (Keys* list : {&keys.starts, &keys.ends, &keys.planars}) *list = list->first(0);
    return;
  }

  const int32_t planarsBelow = keepWithin(keys.planars, interval);
  keys.nLeft += planarsBelow + keepWithin(keys.starts, interval);
  keys.nRight -= planarsBelow + keepWithin(keys.ends, interval);
}

}  // namespace zel
