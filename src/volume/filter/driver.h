#pragma once

#include "common/checked_size.h"
#include "volume/filter/window.h"

namespace zel::filter {

/// The bytes of work buffer that one thread is given.
CheckedSize shareSize(int32_t width, VolumeSize kernelSize);

/// Filters one slab of `size` voxels. The arguments are valid, and `share` has shareSize bytes.
void m6_ownrFilter_16s_C1PV(Planes<const int16_t> src, Planes<int16_t> dst, VolumeSize size, Kernel kernel,
                            VolumePoint anchor, int32_t divisor, uint8_t* share);

}  // namespace zel::filter
