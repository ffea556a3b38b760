#pragma once

#include "image/kernels/kernels.h"

namespace zel::image {

/// `ByKey<key>::function` is the function whose name spells `key`. A key that no name spells does not
/// compile, so a table built from keys has no empty slot and no function in a wrong one.
template <KernelKey Key>
struct ByKey;

#define ZEL_FIND_BY_KEY(name)                 \
  template <>                                 \
  struct ByKey<keyOf(#name)> {                \
    static constexpr auto function = &(name); \
  };

#define KERNEL ZEL_FIND_BY_KEY
#include "image/kernels/kernels.def"
#undef KERNEL

}  // namespace zel::image
