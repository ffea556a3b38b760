#include <omp.h>
#include <sys/mman.h>

#include <cstdlib>

#include "core/services.h"

namespace {

// Callers are promised 16 bytes; a whole cache line keeps threads' blocks apart as well.
constexpr size_t kBlockAlignment = 64;

// A block this large, such as the tree of a big scene, is read all over by every ray; on huge pages it
// needs far fewer translations, and its walks far fewer trips to memory.
constexpr size_t kHugePageBytes = size_t{2} << 20;

// Read when the library is loaded, so that a later omp_set_num_threads cannot outgrow a work buffer.
const int32_t kThreadCount = omp_get_max_threads();

}  // namespace

void* zelMalloc(int32_t byteCount) {
  if (byteCount < 1) return nullptr;
  const auto bytes = static_cast<size_t>(byteCount);
  const bool huge = bytes >= kHugePageBytes;
  void* block = nullptr;
  if (posix_memalign(&block, huge ? kHugePageBytes : kBlockAlignment, bytes) != 0) return nullptr;
  // Only advice: where the system has no huge pages for it, the block stays as it is.
  if (huge) static_cast<void>(madvise(block, bytes, MADV_HUGEPAGE));
  return block;
}

void zelFree(void* block) { std::free(block); }

int32_t ownGetFeature(uint32_t feature, uint32_t /*reserved*/) {
  return feature == zel::kFeatureSse42 && __builtin_cpu_supports("sse4.2");
}

int32_t ownGetNumThreads() { return kThreadCount; }
