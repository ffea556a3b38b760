/// Controls for the core library that tests and benchmarks link in place of libzelcore.
/// Unless told otherwise it has one thread, no features and memory to spare.
#pragma once

#include <cstdint>

namespace zel::test {

/// Sets what ownGetNumThreads answers while it lives.
class ScopedThreadCount {
 public:
  explicit ScopedThreadCount(int32_t count);
  ScopedThreadCount(const ScopedThreadCount&) = delete;
  ~ScopedThreadCount();

 private:
  int32_t previous_;
};

/// Sets the one feature that ownGetFeature reports while it lives.
class ScopedFeature {
 public:
  explicit ScopedFeature(uint32_t feature);
  ScopedFeature(const ScopedFeature&) = delete;
  ~ScopedFeature();
};

/// Watches zelMalloc and zelFree while it lives. One at a time.
class AllocationWatch {
 public:
  /// Refuses request number `refusedRequest`, counted from 0; by default none.
  explicit AllocationWatch(int64_t refusedRequest = -1);
  AllocationWatch(const AllocationWatch&) = delete;
  ~AllocationWatch();

  int64_t requests() const;
  bool refused() const;

  // Relative to when the watch began.
  int64_t liveBlocks() const;
  int64_t peakBytes() const;

 private:
  int64_t blocksBefore_;
  int64_t bytesBefore_;
};

}  // namespace zel::test
