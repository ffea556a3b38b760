// The remap and the affine warp against a copy of the volume. Items are destination voxels.
#include <cstring>
#include <vector>

#include "support/compare.h"
#include "support/random.h"
#include "support/test_core.h"
#include "zelrt.h"

namespace zel::bench {
namespace {

// Times the library's affine warp and its remap on cubes of 160 voxels a side. Warp and Remap wrap
// their library call in a lambda of the same signature, and compareWithCopy allocates the volumes,
// sets the thread count and times the lambda against a memcpy. The warps use two fixed matrices,
// while the remap reads three coordinate volumes filled in advance.
constexpr int32_t kSide = 160;
constexpr size_t kVoxels = size_t{kSide} * kSide * kSide;
constexpr VolumeSize kSize{kSide, kSide, kSide};
constexpr Cuboid kWhole{0, 0, 0, kSide, kSide, kSide};

// Both enlarge about the centre, so that most points are inside.
constexpr AffineCoeffs3D kZoom{{{1.137, 0, 0, -11}, {0, 1.137, 0, -11}, {0, 0, 1.137, -11}}};
// Turns and shears as well, and keeps the centre almost in place: (80, 80, 80) goes to (80, 79.8,
// 79.8).
constexpr AffineCoeffs3D kOblique{{{1.1, -0.32, -0.08, 24}, {0.3, 1.09, -0.23, -13}, {0.14, 0.2, 1.12, -37}}};

template <class T>
struct Volume {
  static constexpr int32_t kStep = kSide * sizeof(T);

  std::vector<T> voxels = test::Random().values<T>(kVoxels);
  std::vector<T*> planes;

  Volume() {
    // The voxels are filled by now and never resized, so these pointers stay valid. Plane z starts
    // at voxel 25,600 * z.
    for (size_t z = 0; z < kSide; ++z) planes.push_back(&voxels[z * kSide * kSide]);
  }
};

/// Times `operation(src, dst, method)`.
template <class T, class Operation>
void compareWithCopy(benchmark::State& state, const Operation& operation) {
  // range(1) is the thread count and range(0) the method, in the order in which `cases` lists
  // them.
  const test::ScopedThreadCount team(static_cast<int32_t>(state.range(1)));
  Volume<T> src, dst;
  compare(
      state, kVoxels,
      [&] { operation(src.planes.data(), dst.planes.data(), static_cast<int32_t>(state.range(0))); },
      [&] { std::memcpy(dst.voxels.data(), src.voxels.data(), kVoxels * sizeof(T)); });
}

// The matrix is a template argument, so the lambda needs no capture and each matrix gets a
// benchmark of its own.
template <class T, auto warp, const AffineCoeffs3D& matrix>
void Warp(benchmark::State& state) {
  compareWithCopy<T>(state, [](T* const* src, T* const* dst, int32_t method) {
    warp(src, kSize, Volume<T>::kStep, kWhole, dst, Volume<T>::kStep, kWhole, &matrix, method);
  });
}

/// Each axis is bent by a wave along the next.
template <class T, auto remap>
void Remap(benchmark::State& state) {
  Volume<float> maps[3];
  for (size_t i = 0; i < kVoxels; ++i) {
    // Splits the index into x, y and z: voxel 51,363 is (3, 1, 2).
    const size_t at[] = {i % kSide, i / kSide % kSide, i / kSide / kSide};
    for (int axis = 0; axis < 3; ++axis) {
      // x is bent along y, y along z and z along x. The values stay between 8 - 6 = 2 and 0.9 *
      // 159 + 8 + 6 = 157.1, so each point lies inside the source, with room for its neighbours.
      maps[axis].voxels[i] =
          0.9f * static_cast<float>(at[axis]) + 8 + 6 * std::sin(static_cast<float>(at[(axis + 1) % 3]) / 20);
    }
  }
  compareWithCopy<T>(state, [&](T* const* src, T* const* dst, int32_t method) {
    // The maps hold floats whatever T is, so they have a step of their own.
    remap(src, kSize, Volume<T>::kStep, kWhole, maps[0].planes.data(), maps[1].planes.data(),
          maps[2].planes.data(), Volume<float>::kStep, dst, Volume<T>::kStep, kSize, method);
  });
}

template <int... Threads>
void cases(benchmark::internal::Benchmark* family) {
  family->ArgNames({"method", "threads"})
      ->ArgsProduct({{InterNearest, InterLinear, InterCatmullRom}, {Threads...}})
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK(Warp<uint8_t, zelrWarpAffine_8u_C1PV, kOblique>)->Apply(cases<1>);
BENCHMARK(Warp<uint16_t, zelrWarpAffine_16u_C1PV, kOblique>)->Apply(cases<1>);
BENCHMARK(Warp<float, zelrWarpAffine_32f_C1PV, kOblique>)->Apply(cases<1, 4>);
BENCHMARK(Warp<uint8_t, zelrWarpAffine_8u_C1PV, kZoom>)->Apply(cases<1>);
BENCHMARK(Warp<uint16_t, zelrWarpAffine_16u_C1PV, kZoom>)->Apply(cases<1>);
BENCHMARK(Warp<float, zelrWarpAffine_32f_C1PV, kZoom>)->Apply(cases<1>);
BENCHMARK(Remap<uint8_t, zelrRemap_8u_C1PV>)->Apply(cases<1>);
BENCHMARK(Remap<uint16_t, zelrRemap_16u_C1PV>)->Apply(cases<1>);
BENCHMARK(Remap<float, zelrRemap_32f_C1PV>)->Apply(cases<1, 4>);

}  // namespace
}  // namespace zel::bench
