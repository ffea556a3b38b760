// Data that stays in the cache is left to memcpy and memset, which are tuned for the processor at hand.
#include "frame/copy.h"

#include <algorithm>
#include <cstring>

#include "common/arguments.h"
#include "common/rows.h"
#include "common/simd.h"

namespace zel {
namespace {

// Bytes that copyStreaming reads ahead before it writes them. This must stay a multiple of the
// vector size, or the store loop would run past the end of a chunk.
constexpr size_t kStreamingChunkBytes = 256 << 10;

// Below these sizes the cache query would cost more than streaming could save.
constexpr size_t kMinStreamedCopy = 1 << 20;
constexpr size_t kMaxUnstreamedClear = 512 << 10;

/// A copy occupies the cache twice, with its source and its destination.
bool copyOverflowsCache(uint64_t byteCount, CacheSizeQuery cacheSize) {
  if (byteCount < kMinStreamedCopy) return false;
  const auto size = cacheSize();
  // An unknown cache size counts as no overflow, so the copy falls back to memcpy. With a cache of
  // 8 MiB, streaming starts at 4 MiB here and at 8 MiB in clearOverflowsCache.
  return size && byteCount >= *size / 2;
}

bool clearOverflowsCache(size_t byteCount, CacheSizeQuery cacheSize) {
  if (byteCount <= kMaxUnstreamedClear) return false;
  const auto size = cacheSize();
  return size && byteCount >= *size;
}

/// The part of a destination that consists of whole aligned vectors, as offsets.
struct AlignedPart {
  // The order of declaration matters: `begin` is initialised first, and `end` is computed from it.
  size_t begin, end;

  // For 100 bytes that start 4 past a 16-byte boundary, `begin` is 12 and `end` is 100 - 88 % 16 =
  // 92, which leaves five vectors between them. A block that ends before the first boundary gets
  // begin == end == byteCount, so the head takes all of it.
  AlignedPart(const void* destination, size_t byteCount)
      : begin(std::min(bytesToBoundary(destination), byteCount)),
        end(byteCount - (byteCount - begin) % kVectorBytes) {}
};

// The address must lie on a 16-byte boundary, or the instruction faults. Callers get such
// addresses from AlignedPart.
void streamVector(uint8_t* destination, __m128i bytes) {
  _mm_stream_si128(reinterpret_cast<__m128i*>(destination), bytes);
}

/// Reads each chunk into the cache first, so that memory sees long runs of reads and then of writes.
/// The caller issues the store fence.
void copyStreaming(const uint8_t* src, uint8_t* dst, size_t byteCount) {
  // Only the destination is aligned; the source keeps whatever offset it has.
  const AlignedPart aligned(dst, byteCount);
  std::memcpy(dst, src, aligned.begin);
  for (size_t at = aligned.begin; at < aligned.end;) {
    const size_t chunkEnd = at + std::min(kStreamingChunkBytes, aligned.end - at);
    for (size_t line = at; line < chunkEnd; line += kCacheLineBytes) {
      // One read per line is enough to fetch it. The volatile access keeps the compiler from
      // dropping a read whose value is unused.
      [[maybe_unused]] const uint8_t touched = static_cast<const volatile uint8_t*>(src)[line];
    }
    for (; at < chunkEnd; at += kVectorBytes) streamVector(dst + at, Int4::loadBytes<kVectorBytes>(src + at));
  }
  std::memcpy(dst + aligned.end, src + aligned.end, byteCount - aligned.end);
}

void clearStreaming(uint8_t* dst, size_t byteCount) {
  const AlignedPart aligned(dst, byteCount);
  std::memset(dst, 0, aligned.begin);
  for (size_t at = aligned.begin; at < aligned.end; at += kVectorBytes)
    streamVector(dst + at, _mm_setzero_si128());
  // Streaming stores are weakly ordered, so the fence puts them before any later store.
  // copyStreaming leaves this to its caller, which lets an image copy fence once for all its rows.
  _mm_sfence();
  std::memset(dst + aligned.end, 0, byteCount - aligned.end);
}

/// False for a count below 1, and for one whose bytes no address space of this build could hold.
template <class T>
bool isValidCount(int32_t count) {
  // The sign is tested first, so the cast never sees a negative count. With a 32-bit size_t and
  // 4-byte elements the limit is 2^30 - 1; with a 64-bit one every positive count passes.
  return count > 0 && static_cast<size_t>(count) <= SIZE_MAX / sizeof(T);
}

template <class T>
StatusCode copyVector(const T* pSrc, T* pDst, int32_t len) {
  if (anyNull(pSrc, pDst)) return StatusNullPointer;
  if (!isValidCount<T>(len)) return StatusBadSize;
  // The product is computed in size_t and cannot wrap, because isValidCount has bounded it.
  m6_ownsCopy_8u(pSrc, pDst, len * sizeof(T));
  return StatusOk;
}

template <class T>
StatusCode clearVector(T* pDst, int32_t len) {
  if (anyNull(pDst)) return StatusNullPointer;
  if (!isValidCount<T>(len)) return StatusBadSize;
  m6_ownsZero_8u(pDst, len * sizeof(T));
  return StatusOk;
}

template <class T>
StatusCode copyImage(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep, ImageSize roiSize) {
  if (anyNull(pSrc, pDst)) return StatusNullPointer;
  if (!isValidCount<T>(roiSize.width) || roiSize.height < 1) return StatusBadSize;
  m6_owniCopy8uas(pSrc, srcStep, pDst, dstStep, roiSize.width * sizeof(T), roiSize.height);
  return StatusOk;
}

}  // namespace

void m6_ownsCopy_8u(const void* pSrc, void* pDst, size_t byteCount, CacheSizeQuery cacheSize) {
  if (copyOverflowsCache(byteCount, cacheSize)) {
    copyStreaming(static_cast<const uint8_t*>(pSrc), static_cast<uint8_t*>(pDst), byteCount);
    _mm_sfence();
  } else {
    std::memcpy(pDst, pSrc, byteCount);
  }
}

void m6_ownsZero_8u(void* pDst, size_t byteCount, CacheSizeQuery cacheSize) {
  if (clearOverflowsCache(byteCount, cacheSize)) {
    clearStreaming(static_cast<uint8_t*>(pDst), byteCount);
  } else {
    std::memset(pDst, 0, byteCount);
  }
}

void m6_owniCopy8uas(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep, size_t widthBytes,
                     int32_t height, CacheSizeQuery cacheSize) {
  // Widened before the multiplication, so that a large image does not wrap where size_t has 32
  // bits.
  const uint64_t total = uint64_t{widthBytes} * height;
  const bool beyond32Bits = total > INT32_MAX;
  // Rows without gaps are copied as one run: a width and both steps of 100 bytes with 50 rows make
  // a single copy of 5000 bytes. Negative steps never match. The test for 32 bits comes first
  // because it also ensures that widthBytes survives the cast.
  if (!beyond32Bits && srcStep == dstStep && srcStep == static_cast<int32_t>(widthBytes)) {
    m6_ownsCopy_8u(pSrc, pDst, static_cast<size_t>(total), cacheSize);
    return;
  }
  const Rows<const uint8_t> src{static_cast<const uint8_t*>(pSrc), srcStep};
  const Rows<uint8_t> dst{static_cast<uint8_t*>(pDst), dstStep};
  // A total beyond 32 bits streams without asking for the cache size, whatever the row width.
  // Below that, rows shorter than a cache line stay with memcpy, since they hold few whole vectors
  // or none.
  if (beyond32Bits || (widthBytes >= kCacheLineBytes && copyOverflowsCache(total, cacheSize))) {
    for (int32_t y = 0; y < height; ++y) copyStreaming(src[y], dst[y], widthBytes);
    _mm_sfence();
  } else {
    for (int32_t y = 0; y < height; ++y) std::memcpy(dst[y], src[y], widthBytes);
  }
}

StatusCode m6_zelsCopy_32f(const float* pSrc, float* pDst, int32_t len) {
  return copyVector(pSrc, pDst, len);
}
StatusCode m6_zelsCopy_32s(const int32_t* pSrc, int32_t* pDst, int32_t len) {
  return copyVector(pSrc, pDst, len);
}
StatusCode m6_zelsZero_16s(int16_t* pDst, int32_t len) { return clearVector(pDst, len); }
// Clearing bytes suffices for floats, because all bits zero is +0.
StatusCode m6_zelsZero_32f(float* pDst, int32_t len) { return clearVector(pDst, len); }

StatusCode m6_zeliCopy_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                              ImageSize roiSize) {
  return copyImage(pSrc, srcStep, pDst, dstStep, roiSize);
}

StatusCode m6_zeliCopy_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                               ImageSize roiSize) {
  return copyImage(pSrc, srcStep, pDst, dstStep, roiSize);
}

StatusCode m6_zeliCopy_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst, int32_t dstStep,
                               ImageSize roiSize) {
  return copyImage(pSrc, srcStep, pDst, dstStep, roiSize);
}

StatusCode m6_zeliCopy_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                               ImageSize roiSize) {
  return copyImage(pSrc, srcStep, pDst, dstStep, roiSize);
}

}  // namespace zel
