/// How the volume operations share their destination among threads.
#pragma once

#include <omp.h>

#include <algorithm>

#include "core/services.h"
#include "zelrt.h"

namespace zel {

/// One thread's consecutive destination planes.
struct Slab {
  int32_t first;
  int32_t depth;
  int32_t thread;    ///< 0 to teamSize - 1; chooses the thread's share of a work buffer.
  int32_t teamSize;  ///< At most ownGetNumThreads().
};

/// Every thread takes depth / teamSize planes, and the last one the remainder as well.
constexpr Slab slabOf(int32_t depth, int32_t thread, int32_t teamSize) {
  const int32_t share = depth / teamSize;
  const int32_t first = thread * share;
  return {first, thread == teamSize - 1 ? depth - first : share, thread, teamSize};
}

/// Whether forEachSlab asks for a team: there are threads to be had, and the volume is not small.
inline bool isThreaded(VolumeSize size) {
  constexpr int32_t kMinThreadedExtent = 16;
  return ownGetNumThreads() > 1 && std::min({size.width, size.height, size.depth}) >= kMinThreadedExtent;
}

/// Calls `work(Slab)` for non-empty slabs that cover `size`, in parallel unless the volume is small.
template <class Work>
void forEachSlab(VolumeSize size, const Work& work) {
  if (!isThreaded(size)) {
    work(slabOf(size.depth, 0, 1));
    return;
  }
#pragma omp parallel num_threads(ownGetNumThreads())
  {
    // The runtime may grant fewer threads than were asked for.
    const Slab slab = slabOf(size.depth, omp_get_thread_num(), omp_get_num_threads());
    if (slab.depth > 0) work(slab);
  }
}

/// Calls `work(firstPlane, planeCount)` for runs of planes that cover `size`, on the same team as
/// forEachSlab. For work whose cost differs from plane to plane: each thread takes the next run when it
/// has finished one.
template <class Work>
void forEachPlaneRun(VolumeSize size, const Work& work) {
  if (!isThreaded(size)) {
    work(0, size.depth);
    return;
  }
  // Neighbouring planes read the same source rows, so runs are no shorter than balance asks for.
  constexpr int32_t kRunsPerThread = 8;
  const int32_t threads = ownGetNumThreads();
  const int32_t runDepth = std::max(size.depth / threads / kRunsPerThread, 1);
#pragma omp parallel for num_threads(threads) schedule(dynamic)
  for (int64_t first = 0; first < size.depth; first += runDepth) {
    work(static_cast<int32_t>(first), static_cast<int32_t>(std::min<int64_t>(runDepth, size.depth - first)));
  }
}

}  // namespace zel
