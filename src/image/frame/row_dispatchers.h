/// A row dispatcher remaps a region by calling the row kernel of its own name once per row.
#pragma once

#include "image/kernels/contracts/calls.h"

namespace zel::image {

#define DISPATCHER(name) RemapRegionKernel name;
#include "image/frame/row_dispatchers.def"
#undef DISPATCHER

}  // namespace zel::image
