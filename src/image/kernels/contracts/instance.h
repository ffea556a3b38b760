/// From a kernel's key to the pieces that it is made of.
#pragma once

#include "image/kernels/contracts/kernel_key.h"
#include "image/kernels/contracts/map_walk.h"
#include "image/kernels/contracts/span_walk.h"

namespace zel::image::kernel {

template <KernelKey Key>
using FormatOf = Format<ElementOf<Key.type>, arrangementOf(Key.layout)>;

constexpr Shape shapeOf(Layout layout) { return {pixelStrideOf(layout), channelCountOf(layout)}; }

constexpr Edge edgeOf(Kind kind) { return isSmooth(kind) ? Edge::Smooth : Edge::Hard; }

/// The walk of the key's kind with `Sampler`.
template <KernelKey Key, class Sampler>
void walkWith(const CallOf<Key.kind>& call) {
  walk<Sampler, edgeOf(Key.kind)>(call, shapeOf(Key.layout));
}

}  // namespace zel::image::kernel

/// Defines a kernel of a list as the instance of its family's `run` that its name stands for.
#define ZEL_DEFINE_KERNEL(name) \
  void name(const CallOf<keyOf(#name).kind>& call) { kernel::run<keyOf(#name)>(call); }
