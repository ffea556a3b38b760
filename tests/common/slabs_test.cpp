/*
 * Tests how forEachSlab and forEachPlaneRun divide the planes of a volume among threads. The
 * callbacks record what they are given under a mutex, as they may run at the same time, and the
 * slabs are compared without regard to order.
 */
#include "common/slabs.h"

#include <gmock/gmock.h>

#include <mutex>
#include <vector>

#include "support/test_core.h"

namespace zel::test {
namespace {

using testing::Pair;
using testing::UnorderedElementsAre;

/// The first plane and the depth of each slab.
std::vector<std::pair<int, int>> slabsOf(VolumeSize size, int threads) {
  const ScopedThreadCount count(threads);
  std::mutex mutex;
  std::vector<std::pair<int, int>> slabs;
  forEachSlab(size, [&](Slab slab) {
    const std::lock_guard lock(mutex);
    slabs.emplace_back(slab.first, slab.depth);
  });
  return slabs;
}

TEST(Slabs, CoverEveryPlaneOnce) {
  // 17 planes for 3 threads give 17 / 3 = 5 each, and the last slab also takes the 2 left over.
  EXPECT_THAT(slabsOf({16, 16, 17}, 3), UnorderedElementsAre(Pair(0, 5), Pair(5, 5), Pair(10, 7)));
  // One row less per plane, 4080 voxels instead of 4352, and the volume stays in one slab.
  EXPECT_THAT(slabsOf({16, 15, 17}, 3), UnorderedElementsAre(Pair(0, 17))) << "too small to share";
  EXPECT_THAT(slabsOf({16, 16, 16}, 17), UnorderedElementsAre(Pair(0, 16))) << "more threads than planes";
}

TEST(Slabs, PlaneRunsCoverEveryPlaneOnce) {
  for (const auto& [depth, threads] : {std::pair{15, 3}, {16, 17}, {101, 3}, {101, 1}}) {
    const ScopedThreadCount count(threads);
    std::mutex mutex;
    std::vector<int> visits(depth);
    forEachPlaneRun({16, 16, depth}, [&](int32_t first, int32_t planes) {
      const std::lock_guard lock(mutex);
      // at() throws for a plane beyond the depth, so an overrun cannot pass unnoticed.
      for (int32_t plane = first; plane < first + planes; ++plane) ++visits.at(plane);
    });
    EXPECT_THAT(visits, testing::Each(1)) << depth << " planes, " << threads << " threads";
  }
}

TEST(Slabs, CoverEveryPlaneWhenTheRuntimeGrantsOneThread) {
  const int levels = omp_get_max_active_levels();
  // With no active levels allowed, OpenMP gives a parallel region a team of one, whatever was
  // asked for. Slabs cut for three threads would then leave planes undone.
  omp_set_max_active_levels(0);
  EXPECT_THAT(slabsOf({16, 16, 17}, 3), UnorderedElementsAre(Pair(0, 17)));
  // The setting outlives the test, so it is put back for those that follow.
  omp_set_max_active_levels(levels);
}

}  // namespace
}  // namespace zel::test
