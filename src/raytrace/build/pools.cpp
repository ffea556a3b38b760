/*
 * Charges memory to a budget and hands it out from a chain of blocks. A pool first tries the
 * blocks after its current one, which a roll-back may have left unused, and asks the budget for
 * another only at the end of the chain.
 */
#include "raytrace/build/pools.h"

#include <new>
#include <utility>

#include "common/checked_size.h"
#include "frame/memory.h"

namespace zel {

void* Budget::allocate(int64_t bytes, int64_t charge) {
  // The charge is not returned, neither when the allocation below fails nor when a pool releases
  // its blocks.
  if (charge > remaining_) {
    failure_ = StatusBudgetExhausted;
    return nullptr;
  }
  remaining_ -= charge;

  constexpr int32_t kWordBytes = sizeof(int32_t);
  const auto size = CheckedSize(bytes).roundedUpTo(kWordBytes).toInt32();
  void* const block = size ? m6_zelsMalloc_32s(*size / kWordBytes) : nullptr;
  if (block == nullptr) failure_ = StatusMemoryShort;
  return block;
}

bool BlockPool::moveToBlockFor(uint64_t bytes, int64_t overhead) {
  BlockDescriptor* block = position_.block;
  do {
    if (block->next == nullptr) {
      // The room always exceeds the request, which the loop condition demands: 20 MiB gets 32 MiB,
      // and exactly 16 MiB also gets 32.
      const int64_t room = (static_cast<int64_t>(bytes) / kBlockBytes + 1) * kBlockBytes;
      void* const memory = budget_.allocate(int64_t{sizeof(BlockDescriptor)} + room, overhead + room);
      if (memory == nullptr) return false;
      block->next = new (memory) BlockDescriptor{};
      block->next->end = block->next->start() + room;
    }
    block = block->next;
  } while (bytes >= static_cast<uint64_t>(block->end - block->start()));
  position_ = {block, block->start()};
  return true;
}

// Frees the added blocks but not head_, which is a member. The pool can then be used again.
void BlockPool::release() {
  while (head_.next != nullptr) m6_zelsFree(std::exchange(head_.next, head_.next->next));
  position_ = {&head_, nullptr};
}

}  // namespace zel
