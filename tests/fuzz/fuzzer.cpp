// The libFuzzer target. scripts/fuzz.sh builds and runs it.
#include "fuzz/families.h"
#include "support/test_core.h"

// The OpenMP runtime leaks a little. The library's own blocks are counted below, after every input.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zel::fuzz;
  Input in({data, size});
  const auto family =
      in.pick({fuzzRayTracing, fuzzShading, fuzzHarmonics, fuzzFilter, fuzzResize, fuzzRemap, fuzzWarp});
  in.chooseWildShare();
  const zel::test::ScopedThreadCount threads(in.pick({1, 1, 1, 2, 3, 7}));
  const zel::test::AllocationWatch allocations(in.oneIn(8) ? in.between(0, 12) : -1);
  Arrays arrays(in);
  family(in, arrays);
  require(allocations.liveBlocks() == 0, "the library frees what it allocates");
  return 0;
}
