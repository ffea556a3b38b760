#pragma once

#include <cstdint>

#include "zelrt.h"

namespace zel {

/// Sorts `data` ascending, -0 before +0, and overwrites as much of `scratch`. Returns StatusOk.
StatusCode m6_ownRadixSortAccend_32f_k3(float* data, float* scratch, uint32_t count);

}  // namespace zel
