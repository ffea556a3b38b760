/// Copies and clears. Source and destination must not overlap. Large ones bypass the cache.
#pragma once

#include <cstddef>
#include <optional>

#include "core/cache_size.h"
#include "zelrt.h"

namespace zel {

// StatusNullPointer for a null pointer, then StatusBadSize for a length or extent below 1.
StatusCode m6_zelsCopy_32f(const float* pSrc, float* pDst, int32_t len);
StatusCode m6_zelsCopy_32s(const int32_t* pSrc, int32_t* pDst, int32_t len);
StatusCode m6_zelsZero_16s(int16_t* pDst, int32_t len);
StatusCode m6_zelsZero_32f(float* pDst, int32_t len);

// As above. Steps are bytes, may be negative and are not tested.
StatusCode m6_zeliCopy_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                              ImageSize roiSize);
StatusCode m6_zeliCopy_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                               ImageSize roiSize);
StatusCode m6_zeliCopy_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst, int32_t dstStep,
                               ImageSize roiSize);
StatusCode m6_zeliCopy_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                               ImageSize roiSize);

/// Yields the size of the largest cache. Tests pass their own, to stream on any processor.
using CacheSizeQuery = std::optional<size_t> (*)();

// The kernels check nothing.
void m6_ownsCopy_8u(const void* pSrc, void* pDst, size_t byteCount,
                    CacheSizeQuery cacheSize = m6_ownLargestCacheSize);
void m6_ownsZero_8u(void* pDst, size_t byteCount, CacheSizeQuery cacheSize = m6_ownLargestCacheSize);
void m6_owniCopy8uas(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep, size_t widthBytes,
                     int32_t height, CacheSizeQuery cacheSize = m6_ownLargestCacheSize);

}  // namespace zel
