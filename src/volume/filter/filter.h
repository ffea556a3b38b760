/// The entries of the volume filter. zelrt.h states their contracts.
#pragma once

#include "zelrt.h"

namespace zel {

StatusCode m6_zelrFilterGetBufSize(VolumeSize dstSize, VolumeSize kernelSize, int32_t nChannels,
                                   int32_t* pSize);

StatusCode m6_zelrFilter_16s_C1PV(const int16_t* const* pSrc, int32_t srcStep, int16_t* const* pDst,
                                  int32_t dstStep, VolumeSize dstSize, const int32_t* pKernel,
                                  VolumeSize kernelSize, VolumePoint anchor, int32_t divisor,
                                  uint8_t* pBuffer);

}  // namespace zel
