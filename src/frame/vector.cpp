/*
 * Adds, scales and multiplies arrays of floats. The zels functions check their arguments, and the
 * scaling ones divert factors of 0 and 1, before a kernel does the work. The dot product passes a
 * Products cursor through its stages, each taking products from the front, so that heads, vectors
 * and tails share one position and one remaining count.
 */
#include "frame/vector.h"

#include "common/arguments.h"
#include "common/rows.h"
#include "common/simd.h"
#include "common/unaligned.h"
#include "frame/copy.h"

namespace zel {
namespace {

/// Products of more floats than this go past the cache when both arrays are aligned.
constexpr int32_t kMaxUnstreamedProduct = 8 * 16384;

/// The products of two arrays, consumed from the front.
class Products {
 public:
  Products(const float* a, const float* b, int32_t count) : a_(a), b_(b), remaining_(count) {}

  int32_t remaining() const { return remaining_; }
  // Steps of whole floats reach a 16-byte boundary only from a float's own boundary, so sumLong
  // must test this before it walks towards one.
  bool wholeFloats() const { return isAligned(a_, sizeof(float)) && isAligned(b_, sizeof(float)); }
  bool firstAligned() const { return isAligned(a_); }
  bool secondAligned() const { return isAligned(b_); }

  float takeOne() {
    // The arrays may lie off a float's own boundary.
    const float a = loadUnaligned<float>(a_), b = loadUnaligned<float>(b_);
    advance(1);
    return a * b;
  }

  // Does not test the remaining count; the caller must know that four products are left.
  Float4 takeFour() {
    const Float4 products = Float4::load(a_) * Float4::load(b_);
    advance(kLanes);
    return products;
  }

 private:
  void advance(int32_t count) {
    a_ += count;
    b_ += count;
    remaining_ -= count;
  }

  const float* a_;
  const float* b_;
  int32_t remaining_;
};

constexpr int32_t kAccumulators = 16;

// The odd product at the end joins `odd`, whereas sumLong adds it to `even`. Three products give
// (p1 + p2) + p0.
float sumShort(Products products) {
  float even = 0, odd = 0;
  while (products.remaining() >= 2) {
    even += products.takeOne();
    odd += products.takeOne();
  }
  if (products.remaining() == 1) odd += products.takeOne();
  return odd + even;
}

/// Adds to the first `Vectors` vectors of `sums` in turn, while a product remains for every accumulator.
template <int Vectors>
void accumulate(Products& products, Float4 (&sums)[4]) {
  // With three vectors a pass takes only 12 products but still needs 16: from 36 it goes to 24 and
  // then 12, and leaves those to the scalar tail.
  while (products.remaining() >= kAccumulators) {
    for (int i = 0; i < Vectors; ++i) sums[i] += products.takeFour();
  }
}

float sumLong(Products products) {
  Float4 sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (products.wholeFloats()) {
    // Takes at most three products, and none if either array is already aligned, so at least 13 of
    // the 16 or more remain. Offsets of 4 and 8 bytes take two, which aligns the second array but
    // not the first.
    if (!products.firstAligned()) {
      while (!products.secondAligned()) sums[0] += Float4(products.takeOne(), 0, 0, 0);
    }
    if (products.firstAligned() && products.secondAligned()) {
      accumulate<4>(products, sums);
    } else {
      sums[0] += products.takeFour();
      accumulate<3>(products, sums);
    }
  }
  // The tail carries on in the first two lanes of sums[0], while the other two wait for the final
  // addition.
  float even = sums[0][0], odd = sums[0][1];
  while (products.remaining() >= 2) {
    even += products.takeOne();
    odd += products.takeOne();
  }
  if (products.remaining() == 1) even += products.takeOne();
  // Floating-point addition is not associative, so regrouping these sums would change the last
  // bits of results.
  const Float4 v = (Float4(even, odd, sums[0][2], sums[0][3]) + sums[1]) + (sums[2] + sums[3]);
  return (v[1] + v[3]) + (v[0] + v[2]);
}

}  // namespace

// The compiler vectorises the element-wise loops.

void m6_ownsAdd_32f_I(const float* pSrc, float* pSrcDst, int32_t len) {
  for (int32_t i = 0; i < len; ++i) pSrcDst[i] += pSrc[i];
}

void m6_ownsMulC_32f(const float* pSrc, float val, float* pDst, int32_t len) {
  int32_t i = 0;
  // Equal distances to the boundary mean that one scalar head aligns both arrays.
  if (len > kMaxUnstreamedProduct && bytesToBoundary(pSrc) == bytesToBoundary(pDst)) {
    // If the arrays lie off a float's own boundary, no element is ever aligned and this loop
    // handles the whole length, so the streaming store never gets an unaligned address.
    for (; i < len && !isAligned(pDst + i); ++i) pDst[i] = pSrc[i] * val;
    for (; len - i >= kLanes; i += kLanes) _mm_stream_ps(pDst + i, (Float4::load(pSrc + i) * val).v);
    _mm_sfence();
  }
  for (; i < len; ++i) pDst[i] = pSrc[i] * val;
}

void m6_ownsMulC_32f_I(float val, float* pSrcDst, int32_t len) {
  for (int32_t i = 0; i < len; ++i) pSrcDst[i] *= val;
}

void m6_DotProd_32f(const float* pSrc1, const float* pSrc2, int32_t len, float* pDp) {
  const Products products(pSrc1, pSrc2, len);
  *pDp = len < kAccumulators ? sumShort(products) : sumLong(products);
}

StatusCode m6_zelsAdd_32f_I(const float* pSrc, float* pSrcDst, int32_t len) {
  if (anyNull(pSrc, pSrcDst)) return StatusNullPointer;
  if (len < 1) return StatusBadSize;
  m6_ownsAdd_32f_I(pSrc, pSrcDst, len);
  return StatusOk;
}

StatusCode m6_zelsMulC_32f(const float* pSrc, float val, float* pDst, int32_t len) {
  if (anyNull(pSrc, pDst)) return StatusNullPointer;
  if (len < 1) return StatusBadSize;
  if (val == 1) return m6_zelsCopy_32f(pSrc, pDst, len);
  // A `val` of -0 also compares equal to 0 and gives +0. NaN equals neither constant and goes on
  // to the multiplication.
  if (val == 0) return m6_zelsZero_32f(pDst, len);
  m6_ownsMulC_32f(pSrc, val, pDst, len);
  return StatusOk;
}

StatusCode m6_zelsMulC_32f_I(float val, float* pSrcDst, int32_t len) {
  if (anyNull(pSrcDst)) return StatusNullPointer;
  if (len < 1) return StatusBadSize;
  if (val == 0) return m6_zelsZero_32f(pSrcDst, len);
  // In place, a factor of 1 leaves nothing to do.
  if (val != 1) m6_ownsMulC_32f_I(val, pSrcDst, len);
  return StatusOk;
}

StatusCode m6_zelsDotProd_32f(const float* pSrc1, const float* pSrc2, int32_t len, float* pDp) {
  if (anyNull(pSrc1, pSrc2, pDp)) return StatusNullPointer;
  if (len < 1) return StatusBadSize;
  m6_DotProd_32f(pSrc1, pSrc2, len, pDp);
  return StatusOk;
}

}  // namespace zel
