#include <omp.h>

#include <cstdlib>

#include "core/services.h"

namespace {

// Callers are promised 16 bytes; a whole cache line keeps threads' blocks apart as well.
constexpr size_t kBlockAlignment = 64;

// Read when the library is loaded, so that a later omp_set_num_threads cannot outgrow a work buffer.
const int32_t kThreadCount = omp_get_max_threads();

}  // namespace

void* zelMalloc(int32_t byteCount) {
  void* block = nullptr;
  if (byteCount < 1 || posix_memalign(&block, kBlockAlignment, byteCount) != 0) return nullptr;
  return block;
}

void zelFree(void* block) { std::free(block); }

int32_t ownGetFeature(uint32_t feature, uint32_t /*reserved*/) {
  return feature == zel::kFeatureSse42 && __builtin_cpu_supports("sse4.2");
}

int32_t ownGetNumThreads() { return kThreadCount; }
