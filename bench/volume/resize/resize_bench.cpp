// Resizing against a copy that moves as many bytes as it reads and writes. Items are destination voxels.
#include <cstring>
#include <vector>

#include "support/compare.h"
#include "support/random.h"
#include "support/test_core.h"
#include "zelrt.h"

namespace zel::bench {
namespace {

// Scales a cube of 192 voxels a side to 30, 60 and 140 percent. Resize takes the method,
// percentage and thread count from the benchmark arguments, asks the library for the destination
// box and allocates the volumes and the work buffer before timing.
constexpr int32_t kSide = 192;

template <class T, auto resize>
void Resize(benchmark::State& state) {
  const auto method = static_cast<int32_t>(state.range(0));
  const double factor = static_cast<double>(state.range(1)) / 100;
  const test::ScopedThreadCount team(static_cast<int32_t>(state.range(2)));

  const Cuboid source{0, 0, 0, kSide, kSide, kSide};
  Cuboid box{};
  int32_t workSize = 0;
  zelrGetResizeCuboid(source, &box, factor, factor, factor, 0, 0, 0, method);
  // Depends on the box that the call above fills in, so the two can't be swapped.
  zelrResizeGetBufSize(source, box, 1, method, &workSize);

  const std::vector<T> src = test::Random().values<T>(kSide * kSide * kSide);
  // A copy touches each byte twice, once to read and once to write, hence half the sum. With 1000
  // voxels read and 200 written, it copies 600.
  std::vector<T> dst(box.width * box.height * box.depth), from((src.size() + dst.size()) / 2),
      to(from.size());
  std::vector<uint8_t> work(workSize);
  // Steps are in bytes: a row of 192 floats takes 768, and a plane of 192 rows 147,456.
  const int32_t srcStep = kSide * sizeof(T), dstStep = box.width * sizeof(T);
  compare(
      state, dst.size(),
      [&] {
        resize(src.data(), {kSide, kSide, kSide}, srcStep, srcStep * kSide, source, dst.data(), dstStep,
               dstStep * box.height, box, factor, factor, factor, 0, 0, 0, method, work.data());
      },
      [&] { std::memcpy(to.data(), from.data(), from.size() * sizeof(T)); });
}

template <int... Threads>
void cases(benchmark::internal::Benchmark* family) {
  // The order must match range(0) to range(2) in Resize.
  family->ArgNames({"method", "percent", "threads"})
      ->ArgsProduct({{InterNearest, InterLinear, InterCatmullRom}, {30, 60, 140}, {Threads...}})
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK(Resize<uint8_t, zelrResize_8u_C1V>)->Apply(cases<1>);
BENCHMARK(Resize<uint16_t, zelrResize_16u_C1V>)->Apply(cases<1>);
BENCHMARK(Resize<float, zelrResize_32f_C1V>)->Apply(cases<1, 4>);

}  // namespace
}  // namespace zel::bench
