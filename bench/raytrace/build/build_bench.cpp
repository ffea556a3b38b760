// Items are triangles.
#include "support/compare.h"
#include "support/meshes.h"
#include "support/test_core.h"

namespace zel::bench {
namespace {

/// Returns the tree's size in bytes.
int32_t build(benchmark::State& state, const test::Mesh& mesh) {
  KDTreeNode* root = nullptr;
  int32_t size = 0;
  if (zelrKDTreeBuildAlloc(&root, mesh.vertices.data(), mesh.triangles.data(), mesh.vertCount(),
                           mesh.triCount(), &size, &test::kBestTree) != StatusOk) {
    state.SkipWithError("the build failed");
  }
  // Freed within the timed job, so the cost of release counts too and repeated builds don't pile
  // up memory.
  zelrKDTreeFree(root);
  return size;
}

void bunnyInRoomOnThreeThreadsAgainstOne(benchmark::State& state) {
  const test::Mesh mesh = test::bunnyInRoom();
  const auto onThreeThreads = [&] {
    // Lives only as long as this job, because compare runs the baseline right after it in the same
    // iteration.
    const test::ScopedThreadCount threads(3);
    build(state, mesh);
  };
  compare(state, mesh.triCount(), onThreeThreads, [&] { build(state, mesh); });
}
BENCHMARK(bunnyInRoomOnThreeThreadsAgainstOne)->Unit(benchmark::kMillisecond)->Iterations(5);

/// The speedup is the time per triangle at 70,000 triangles over that at a million.
void fifteenBunniesTogetherAgainstOneByOne(benchmark::State& state) {
  const test::Mesh one = test::bunny(), all = test::fifteenBunnies();
  const auto together = [&] {
    // Has to exist before the build starts, so that the peak includes the build's temporary
    // memory.
    const test::AllocationWatch watch;
    // Converts bytes to MiB: 52,428,800 bytes read as 50. Each iteration overwrites the counter,
    // so the last one is reported.
    state.counters["treeMiB"] = build(state, all) / 0x1p20;
    state.counters["peakMiB"] = static_cast<double>(watch.peakBytes()) / 0x1p20;
  };
  compare(state, all.triCount(), together, [&] {
    // The quotient of the triangle counts gives the number of single builds, so both jobs process
    // as many triangles and their times compare directly.
    for (int i = 0; i < all.triCount() / one.triCount(); ++i) build(state, one);
  });
}
BENCHMARK(fifteenBunniesTogetherAgainstOneByOne)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace zel::bench
