#pragma once

#include <cfloat>

namespace zel {

/// Records that hold pointers have a fixed layout in the 32-bit build; x86-64 widens their pointers.
inline constexpr bool kIs32Bit = sizeof(void*) == 4;

static_assert(FLT_EVAL_METHOD == 0, "floats must be computed in their own precision: use -mfpmath=sse");

}  // namespace zel
