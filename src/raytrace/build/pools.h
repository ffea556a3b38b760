/// The build's working memory: a few large blocks, charged to one budget and handed out in order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/abi.h"
#include "zelrt.h"

namespace zel {

inline constexpr int64_t kBlockBytes = 16 << 20;

class Budget {
 public:
  explicit Budget(int64_t bytes) : remaining_(bytes) {}

  /// Charges `charge` and allocates `bytes` (1 or more), or returns null and remembers why.
  void* allocate(int64_t bytes, int64_t charge);

  /// StatusBudgetExhausted or StatusMemoryShort, after a request has failed.
  StatusCode failure() const { return failure_; }

 private:
  int64_t remaining_;
  StatusCode failure_ = StatusOk;
};

/// Heads the block that it describes.
struct BlockDescriptor {
  BlockDescriptor* next;
  std::byte* end;

  std::byte* start() { return reinterpret_cast<std::byte*>(this + 1); }
};

// On 32-bit x86 a block is charged as zelrt.h states, whatever its descriptor takes: 20 bytes beyond its
// room when a pool grows, none for the first block of an arena. Together with the workspace's charge,
// which takes no block, that still covers all that is allocated. x86-64 is charged what descriptors take.
inline constexpr int64_t kPoolBlockOverhead = kIs32Bit ? 20 : sizeof(BlockDescriptor);
inline constexpr int64_t kArenaBlockOverhead = kIs32Bit ? 0 : sizeof(BlockDescriptor);

/// A chain of blocks that grows as long as the budget lasts. Each pool serves one type.
class BlockPool {
 public:
  explicit BlockPool(Budget& budget) : budget_(budget) {}
  BlockPool(const BlockPool&) = delete;
  ~BlockPool() { release(); }

  /// Room for `count` (1 or more) consecutive elements, or null: see Budget::failure.
  template <class T>
  T* take(size_t count) {
    const size_t bytes = count * sizeof(T);
    if (bytes >= static_cast<size_t>(position_.block->end - position_.cursor) &&
        !moveToBlockFor(bytes, kPoolBlockOverhead)) {
      return nullptr;
    }
    T* const elements = reinterpret_cast<T*>(position_.cursor);
    position_.cursor += bytes;
    return elements;
  }

  void release();

  struct Position {
    BlockDescriptor* block;
    std::byte* cursor;
  };

 protected:
  /// Moves on to a block with more than `bytes` of room, adding one if there is none. A new block is
  /// charged its room and `overhead`.
  bool moveToBlockFor(uint64_t bytes, int64_t overhead);

  Position position_{&head_, nullptr};

 private:
  Budget& budget_;
  BlockDescriptor head_{};  ///< Has no room, so the first request adds a block.
};

/// A pool that is used as a stack. Blocks that a roll-back empties are used again.
class Arena : public BlockPool {
 public:
  using BlockPool::BlockPool;

  /// Sizes the first block for the expected use.
  bool reserve(uint64_t bytes) { return moveToBlockFor(bytes, kArenaBlockOverhead); }

  Position position() const { return position_; }
  void rollBack(Position earlier) { position_ = earlier; }
};

}  // namespace zel
