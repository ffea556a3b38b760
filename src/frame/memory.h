/// Allocation from the core library, counted in elements.
#pragma once

#include <cstdint>
#include <memory>

namespace zel {

// Each gives `len` uninitialised elements on a 16-byte boundary. The result is null when `len` is
// below 1, when the byte size does not fit a signed 32-bit integer, or when there is no memory.
uint8_t* m6_zelsMalloc_8u(int32_t len);
int32_t* m6_zelsMalloc_32s(int32_t len);
int64_t* m6_zelsMalloc_64s(int32_t len);

/// Releases a block from one of the above. Null has no effect.
void m6_zelsFree(void* pBlock);

struct BlockDeleter {
  void operator()(void* block) const { m6_zelsFree(block); }
};

/// Owns a block from one of the allocation functions.
template <class T>
using Block = std::unique_ptr<T[], BlockDeleter>;

}  // namespace zel
