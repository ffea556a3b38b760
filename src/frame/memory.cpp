/*
 * Turns element counts into byte counts for the core library's allocator and refuses those that do
 * not fit. For example, 268435456 elements of int64_t need 2^31 bytes and give null.
 */
#include "frame/memory.h"

#include "common/checked_size.h"
#include "core/services.h"

namespace zel {
namespace {

template <class T>
T* allocate(int32_t len) {
  if (len < 1) return nullptr;
  const auto bytes = (CheckedSize(len) * sizeof(T)).toInt32();
  return bytes ? static_cast<T*>(zelMalloc(*bytes)) : nullptr;
}

}  // namespace

uint8_t* m6_zelsMalloc_8u(int32_t len) { return allocate<uint8_t>(len); }
int32_t* m6_zelsMalloc_32s(int32_t len) { return allocate<int32_t>(len); }
int64_t* m6_zelsMalloc_64s(int32_t len) { return allocate<int64_t>(len); }

void m6_zelsFree(void* pBlock) { zelFree(pBlock); }

}  // namespace zel
