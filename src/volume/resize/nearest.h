/// Resizing that copies the nearest voxel.
#pragma once

#include "volume/resize/gather.h"
#include "volume/resize/job.h"

namespace zel::resize {

/// dst[j][u] = src[rowOffset[j]][xIndex[u]] for `height` rows. A gather plan must be for one tap.
template <class T>
using NearestKernel = void(Rows<const T> src, Rows<T> dst, int32_t height, const int32_t* rowOffset,
                           const Columns& columns);

NearestKernel<uint8_t> m6_ownResize8plN;
NearestKernel<uint16_t> m6_ownResize16plN;
NearestKernel<float> m6_ownResize32plN;

template <class T>
void nearestPass(const Job<T>& job, WorkBuffer work);

}  // namespace zel::resize
