// Large copies and clears against memcpy and memset. Items are bytes.
#include <cstring>
#include <vector>

#include "frame/copy.h"
#include "support/compare.h"

namespace zel::bench {
namespace {

// Times the library's float copy and zero fill on buffers of 1, 16 and 128 MiB. The benchmark
// argument becomes a byte count, the element count follows from it, and compare gets two jobs that
// cover the same bytes.
constexpr size_t kMebibyte = 1 << 20;

void Copy(benchmark::State& state) {
  const size_t bytes = state.range(0) * kMebibyte;
  // Counted in floats: 128 MiB gives 33,554,432, well within 32 bits.
  const auto len = static_cast<int32_t>(bytes / sizeof(float));
  std::vector<float> src(len, 1.0f), dst(len);
  compare(
      state, bytes, [&] { m6_zelsCopy_32f(src.data(), dst.data(), len); },
      [&] { std::memcpy(dst.data(), src.data(), bytes); });
}
BENCHMARK(Copy)->ArgName("MiB")->Arg(1)->Arg(16)->Arg(128);

void Clear(benchmark::State& state) {
  const size_t bytes = state.range(0) * kMebibyte;
  const auto len = static_cast<int32_t>(bytes / sizeof(float));
  std::vector<float> dst(len);
  compare(
      state, bytes, [&] { m6_zelsZero_32f(dst.data(), len); }, [&] { std::memset(dst.data(), 0, bytes); });
}
BENCHMARK(Clear)->ArgName("MiB")->Arg(1)->Arg(16)->Arg(128);

}  // namespace
}  // namespace zel::bench
