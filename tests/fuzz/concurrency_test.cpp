// Calls that share their inputs and run at the same time. The tsan preset runs these tests under
// ThreadSanitizer, which also finds the races that happen to leave the results alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <latch>
#include <thread>
#include <vector>

#include "support/meshes.h"
#include "support/random.h"
#include "support/test_core.h"
#include "zelrt.h"

namespace zel::test {
namespace {

/// Runs `work` alone, and then on several threads at once, each of which may open a team of its own.
template <class Work>
void expectSameResultsAtOnce(const Work& work) {
  constexpr int kCallers = 4;
  // The reference comes from one call, made before the thread count changes.
  const auto alone = work();

  const ScopedThreadCount team(3);
  // Each caller writes a slot of its own, so the results need no lock. The array has its full size
  // from the start, so the slots do not move.
  std::array<decltype(work()), kCallers> results;
  // Without the latch the first caller could finish before the last one starts, and the calls
  // would not overlap. It is declared before the threads so that it outlives them if the scope is
  // left early.
  std::latch start(kCallers);
  std::vector<std::jthread> callers;
  for (auto& result : results) {
    callers.emplace_back([&, slot = &result] {
      start.arrive_and_wait();
      *slot = work();
    });
  }
  // Destroying a jthread joins it, so the results are complete when they are read below.
  callers.clear();
  // The comparison is exact: a last-bit difference in a float fails, and so does a NaN.
  for (const auto& result : results) EXPECT_TRUE(result == alone);
}

/// Equal parts of one array, as planes.
template <size_t kCount, class T>
std::array<T*, kCount> planesOf(std::vector<T>& values) {
  std::array<T*, kCount> planes{};
  // Three planes over 768 values start at 0, 256 and 512. The pointers hold as long as the vector
  // is neither resized nor destroyed.
  for (size_t i = 0; i < kCount; ++i) planes[i] = &values[values.size() / kCount * i];
  return planes;
}

TEST(ConcurrentCalls, ShareAScene) {
  const Scene scene(randomTriangles(300, 0.3f));
  for (const ImageSize block : {ImageSize{16, 16}, ImageSize{15, 15}}) {  // Four wide, and one by one.
    constexpr int32_t kLayers = 2;
    const size_t rays = block.width * block.height;
    std::vector<float> components = Random().values<float>(3 * rays), origins(3 * rays);
    const auto directions = planesOf<3>(components);
    const float eye[3] = {};

    expectSameResultsAtOnce([&] {
      std::vector<int32_t> allHits;
      for (int query = 0; query < 4; ++query) {
        // Each query gets room for two layers, although only the last one is told of them. For 16
        // by 16 rays each plane of weights holds 512 values.
        std::vector<float> distances(kLayers * rays, 10), weights(2 * kLayers * rays);
        std::vector<int32_t> hits(kLayers * rays, -1), mask(rays);
        const auto uv = planesOf<2>(weights);
        if (query == 0) {
          zelrIntersectMO_32f(planesOf<3>(origins).data(), directions.data(), distances.data(), uv.data(),
                              hits.data(), scene.context(), block);
        } else if (query == 1) {
          zelrIntersectEyeSO_32f(eye, directions.data(), distances.data(), uv.data(), hits.data(),
                                 scene.context(), block);
        } else if (query == 2) {
          zelrIntersectAnySO_32f(eye, directions.data(), hits.data(), mask.data(), block, scene.context());
        } else {
          zelrIntersectMultipleSO_32f(eye, directions.data(), distances.data(), uv.data(), hits.data(), block,
                                      kLayers, scene.context());
        }
        // Hits start at -1, so a query that found nothing fails here; otherwise equal sets of
        // misses would pass for agreement.
        EXPECT_GT(*std::max_element(hits.begin(), hits.end()), 0) << query;
        allHits.insert(allHits.end(), hits.begin(), hits.end());
      }
      // Only the hits are compared; distances and weights stay local.
      return allHits;
    });
  }
}

TEST(ConcurrentCalls, ShareAMeshWhileBuilding) {
  const Mesh mesh = randomTriangles(2000, 0.1f);
  expectSameResultsAtOnce([&] {
    std::vector<float> normals(3 * mesh.triCount());
    zelrTriangleNormal_32f(mesh.vertices.data(), mesh.triangles.data(), normals.data(), mesh.triCount());
    // Each caller builds and frees a tree of its own from the shared mesh. Just the size outlives
    // the free, so trees are compared by size alone.
    KDTreeNode* tree = nullptr;
    int32_t size = 0;
    EXPECT_EQ(zelrKDTreeBuildAlloc(&tree, mesh.vertices.data(), mesh.triangles.data(), mesh.vertCount(),
                                   mesh.triCount(), &size, &kBestTree),
              StatusOk);
    zelrKDTreeFree(tree);
    return std::pair(normals, size);
  });
}

TEST(ConcurrentCalls, ShareAHarmonicsState) {
  // Bands 0 to 9 hold 1 + 3 + ... + 19 = 100 functions.
  constexpr int32_t kOrder = 9, kFunctions = (kOrder + 1) * (kOrder + 1), kCount = 101;
  std::vector<float> components = Random().values<float>(3 * kCount);
  const auto xyz = planesOf<3>(components);
  for (const int32_t method : {SHDirect, SHRecurr}) {
    int32_t size = 0;
    ASSERT_EQ(zelrSHGetSize_32f(kOrder, method, &size), StatusOk);
    std::vector<uint8_t> block(size);
    auto* state = reinterpret_cast<SHState*>(block.data());
    // The state is set up once, before the callers start, and they then share it along with the
    // directions.
    ASSERT_EQ(zelrSHInit_32f(state, kOrder, method), StatusOk);

    expectSameResultsAtOnce([&] {
      std::vector<float> basis(kCount * kFunctions), coefficients(kFunctions), samples(kCount);
      EXPECT_EQ(zelrSH_32f(xyz[0], xyz[1], xyz[2], kCount, basis.data(), kOrder, state), StatusOk);
      // The x plane doubles as the samples to project. The coefficients are not returned, but a
      // difference in them can show in the samples that the inverse computes from them.
      zelrSHTFwd_32f_C1I(xyz[0], xyz[1], xyz[2], xyz[0], kCount, coefficients.data(), kOrder, state);
      zelrSHTInv_32f_C1(coefficients.data(), kOrder, xyz[0], xyz[1], xyz[2], samples.data(), kCount, state);
      return std::pair(basis, samples);
    });
  }
}

// The smallest volumes that are threaded.
constexpr int32_t kSide = 16, kVoxels = kSide * kSide * kSide;
constexpr VolumeSize kSize = {kSide, kSide, kSide};
constexpr Cuboid kWhole = {0, 0, 0, kSide, kSide, kSide};

TEST(ConcurrentCalls, ShareAVolumeWhileResampling) {
  constexpr int32_t kStep = kSide * sizeof(float);
  constexpr AffineCoeffs3D kShear = {{{1, 0.2, 0, 0}, {0, 1, 0.2, 0}, {0.2, 0, 1, 0}}};
  std::vector<float> voxels = Random().values<float>(kVoxels);
  const auto src = planesOf<kSide>(voxels);

  for (const int32_t method : {InterNearest, InterLinear, InterCubic}) {
    expectSameResultsAtOnce([&] {
      // The volumes start at zero, so voxels that a call leaves alone compare equal.
      std::vector<float> resized(kVoxels), remapped(kVoxels), warped(kVoxels);
      int32_t bufferSize = 0;
      zelrResizeGetBufSize(kWhole, kWhole, 1, method, &bufferSize);
      EXPECT_EQ(zelrResize_32f_C1V(voxels.data(), kSize, kStep, kSide * kStep, kWhole, resized.data(), kStep,
                                   kSide * kStep, kWhole, 1.3, 1.2, 1.1, 0, 0, 0, method,
                                   std::vector<uint8_t>(bufferSize).data()),
                StatusOk);
      // The source also serves as the three coordinate maps, so its random values decide where
      // voxels are read.
      EXPECT_EQ(zelrRemap_32f_C1PV(src.data(), kSize, kStep, kWhole, src.data(), src.data(), src.data(),
                                   kStep, planesOf<kSide>(remapped).data(), kStep, kSize, method),
                StatusOk);
      EXPECT_EQ(zelrWarpAffine_32f_C1PV(src.data(), kSize, kStep, kWhole, planesOf<kSide>(warped).data(),
                                        kStep, kWhole, &kShear, method),
                StatusOk);
      return std::array{resized, remapped, warped};
    });
  }
}

TEST(ConcurrentCalls, ShareAVolumeWhileFiltering) {
  // A 3-tap kernel on 16 voxels reads 16 + 3 - 1 = 18 along each axis.
  constexpr int32_t kTaps = 3, kPadded = kSide + kTaps - 1;
  constexpr VolumeSize kKernel = {kTaps, kTaps, kTaps};
  std::vector<int16_t> voxels = Random().values<int16_t>(kPadded * kPadded * kPadded);
  const std::vector<int32_t> taps(kTaps * kTaps * kTaps, 1);

  expectSameResultsAtOnce([&] {
    std::vector<int16_t> filtered(kVoxels);
    int32_t bufferSize = 0;
    zelrFilterGetBufSize(kSize, kKernel, 1, &bufferSize);
    // With the anchor at the last tap the margin lies after the volume, so the source pointers
    // need no shift. The divisor 27 is the sum of the taps, which makes the result an average. The
    // temporary buffer lives until the call returns.
    EXPECT_EQ(zelrFilter_16s_C1PV(planesOf<kPadded>(voxels).data(), kPadded * sizeof(int16_t),
                                  planesOf<kSide>(filtered).data(), kSide * sizeof(int16_t), kSize,
                                  taps.data(), kKernel, {kTaps - 1, kTaps - 1, kTaps - 1}, 27,
                                  std::vector<uint8_t>(bufferSize).data()),
              StatusOk);
    return filtered;
  });
}

}  // namespace
}  // namespace zel::test
