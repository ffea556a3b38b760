/*
 * Answers the core library's calls for memory, features and the number of threads in a way that
 * tests control. Allocations go through one locked record of block sizes, which gives the live and
 * peak bytes and can refuse one numbered request. The scoped classes set this shared state for as
 * long as they live.
 */
#include "support/test_core.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "core/services.h"

namespace {

std::atomic<int32_t> threadCount = 1;
std::atomic<uint32_t> presentFeature = 0;

struct Heap {
  std::mutex mutex;
  std::unordered_map<void*, int32_t> blockSizes;
  int64_t liveBytes = 0;
  int64_t peakBytes = 0;
  int64_t requests = 0;
  int64_t refusedRequest = -1;
};

// Never destroyed: static objects of tests may free blocks at exit.
Heap& heap() {
  static Heap& instance = *new Heap;
  return instance;
}

}  // namespace

void* zelMalloc(int32_t byteCount) {
  if (byteCount < 1) std::abort();
  Heap& h = heap();
  const std::lock_guard lock(h.mutex);
  void* block = nullptr;
  // Refused requests are counted too. Counts start at 0, so a `refusedRequest` of -1 matches none.
  if (h.requests++ == h.refusedRequest || posix_memalign(&block, 16, byteCount) != 0) return nullptr;
  h.blockSizes[block] = byteCount;
  h.liveBytes += byteCount;
  h.peakBytes = std::max(h.peakBytes, h.liveBytes);
  return block;
}

void zelFree(void* block) {
  if (block == nullptr) return;
  Heap& h = heap();
  const std::lock_guard lock(h.mutex);
  h.liveBytes -= h.blockSizes.at(block);  // Ends the program for a block that is not ours.
  h.blockSizes.erase(block);
  std::free(block);
}

int32_t ownGetFeature(uint32_t feature, uint32_t reserved) {
  return feature == presentFeature && reserved == 0;
}

int32_t ownGetNumThreads() { return threadCount; }

namespace zel::test {

// The old count is kept, so these scopes can be nested.
ScopedThreadCount::ScopedThreadCount(int32_t count) : previous_(threadCount.exchange(count)) {}
ScopedThreadCount::~ScopedThreadCount() { threadCount = previous_; }

ScopedFeature::ScopedFeature(uint32_t feature) { presentFeature = feature; }
// Goes back to no feature, not to an earlier scope's.
ScopedFeature::~ScopedFeature() { presentFeature = 0; }

AllocationWatch::AllocationWatch(int64_t refusedRequest)
    : blocksBefore_(heap().blockSizes.size()), bytesBefore_(heap().liveBytes) {
  // The peak restarts from the live bytes, so blocks from before the watch do not count.
  heap().peakBytes = bytesBefore_;
  heap().requests = 0;
  heap().refusedRequest = refusedRequest;
}

AllocationWatch::~AllocationWatch() { heap().refusedRequest = -1; }

int64_t AllocationWatch::requests() const { return heap().requests; }
bool AllocationWatch::refused() const {
  // Refusing request 2 shows once three have been made.
  return heap().refusedRequest >= 0 && requests() > heap().refusedRequest;
}
int64_t AllocationWatch::liveBlocks() const {
  return static_cast<int64_t>(heap().blockSizes.size()) - blocksBefore_;
}
int64_t AllocationWatch::peakBytes() const { return heap().peakBytes - bytesBefore_; }

}  // namespace zel::test
