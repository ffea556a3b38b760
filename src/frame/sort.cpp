#include "frame/sort.h"

#include <algorithm>
#include <utility>

namespace zel {
namespace {

constexpr int32_t kMaxSelectionSort = 9;

/// The larger part is the one that waits, so each entry at least halves what is left.
constexpr int kMaxPending = 31;

/// Inclusive positions.
struct Segment {
  int32_t lo, hi;

  int32_t size() const { return hi - lo + 1; }
};

void selectionSort(float* a, Segment segment) {
  for (int32_t last = segment.hi; last > segment.lo; --last) {
    std::swap(*std::max_element(a + segment.lo, a + last + 1), a[last]);
  }
}

/// Orders the first, middle and last elements and returns the middle one.
float medianOfThree(float* a, Segment segment) {
  const auto order = [a](int32_t i, int32_t j) {
    if (a[i] > a[j]) std::swap(a[i], a[j]);
  };
  const int32_t middle = segment.lo + segment.size() / 2;
  order(segment.lo, segment.hi);
  order(middle, segment.hi);
  order(segment.lo, middle);
  return a[middle];
}

/// Returns the parts below and above the pivot; what lies between them is final.
std::pair<Segment, Segment> partition(float* a, Segment segment) {
  const auto [lo, hi] = segment;
  const float pivot = medianOfThree(a, segment);
  int32_t i = lo + 1, j = hi;
  while (true) {
    while (i < j && a[i] <= pivot) ++i;
    while (j > i && a[j] > pivot) --j;
    if (i >= j) break;
    std::swap(a[i++], a[j--]);
  }
  // A NaN in the last position would stop the walk at once and return the whole segment, for ever.
  // A number there is at least the pivot, so starting below it changes nothing for numbers.
  int32_t left = std::min(i, hi - 1), right = j;
  while (left > lo && a[left] >= pivot) --left;
  while (right < hi && a[right] <= pivot) ++right;
  return {{lo, left}, {right, hi}};
}

void quickSort(float* a, Segment segment) {
  Segment pending[kMaxPending];
  int pendingCount = 0;
  while (true) {
    while (segment.size() > kMaxSelectionSort) {
      const auto [below, above] = partition(a, segment);
      const bool belowIsSmaller = below.size() < above.size();
      const Segment smaller = belowIsSmaller ? below : above;
      segment = belowIsSmaller ? above : below;
      if (smaller.size() > 1) pending[pendingCount++] = std::exchange(segment, smaller);
    }
    selectionSort(a, segment);
    if (pendingCount == 0) return;
    segment = pending[--pendingCount];
  }
}

}  // namespace

StatusCode m6_zelsSortAscend_32f_I(float* pSrcDst, int32_t len) {
  if (pSrcDst == nullptr) return StatusNullPointer;
  if (len < 1) return StatusBadSize;
  quickSort(pSrcDst, {0, len - 1});
  return StatusOk;
}

}  // namespace zel
