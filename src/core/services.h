/// The four services that the library imports from libzelcore. All may be called from any thread.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)
extern "C" {

/// A block of `byteCount` (1 or more) bytes on a 16-byte boundary, or null.
void* zelMalloc(int32_t byteCount);

/// Releases a block from zelMalloc. Null has no effect.
void zelFree(void* block);

/// Non-zero when the processor has `feature`. The second word is reserved and 0.
int32_t ownGetFeature(uint32_t feature, uint32_t reserved);

/// The team size of parallel regions, 1 or more. Work buffers are sized by it, so it never grows.
int32_t ownGetNumThreads();
}
#pragma GCC visibility pop

namespace zel {

inline constexpr uint32_t kFeatureSse42 = 0x80;

}  // namespace zel
