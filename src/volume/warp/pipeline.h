/// Takes points through a sampler's stages, many at a time.
#pragma once

#include "volume/warp/lanes.h"

namespace zel::warp {

/// The way from a point to its voxel is one long chain of dependent steps, and the processor can overlap
/// only a few such chains. Running each stage over a whole batch gives it short, independent ones instead,
/// and lets many cache misses wait together.
template <class Sampler, class T>
class Pipeline {
 public:
  explicit Pipeline(const Sampler& sampler) : sampler_(sampler) {}

  /// All four points must be inside the region. Their voxels, those of `lanes`, reach `dst` no later than
  /// the next flush.
  template <class Real4>
  void push(const Points<Real4>& points, T* dst, LaneSet lanes) {
    sampler_.locate(points, batch_.quads[count_]);
    batch_.targets[count_] = {dst, lanes};
    if (++count_ == kCapacity) flush();
  }

  void flush() {
    run(sampler_, batch_, count_);
    count_ = 0;
  }

 private:
  static constexpr int kCapacity = 16;

  struct Target {
    T* dst;
    LaneSet lanes;
  };

  struct Batch {
    typename Sampler::Quad quads[kCapacity];
    Target targets[kCapacity];
  };

  [[gnu::flatten, gnu::noinline]] static void run(Sampler sampler, Batch& batch, int count) {
    for (int i = 0; i < count; ++i) sampler.prepare(batch.quads[i]);
    for (int i = 0; i < count; ++i) {
      const Target target = batch.targets[i];
      writeLanes(target.dst, target.lanes, [&](T* out) { sampler.finish(batch.quads[i], out); });
    }
  }

  Sampler sampler_;
  int count_ = 0;
  Batch batch_;
};

/// A sampler without stages is too quick to gain from batches.
template <class Sampler, class T>
requires(!requires { typename Sampler::Quad; }) class Pipeline<Sampler, T> {
 public:
  explicit Pipeline(const Sampler& sampler) : sampler_(sampler) {}

  template <class Real4>
  void push(const Points<Real4>& points, T* dst, LaneSet lanes) {
    writeLanes(dst, lanes, [&](T* out) { sampler_.sample(points, out); });
  }

  void flush() {}

 private:
  Sampler sampler_;
};

}  // namespace zel::warp
