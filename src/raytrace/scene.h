/// The records that describe a scene, apart from its tree. zelrt.h has the contracts.
#pragma once

#include "common/abi.h"
#include "zelrt.h"

namespace zel {

// These sizes are part of the binary layout, so a changed field stops the build here.
static_assert(sizeof(BoundBox) == 24 && sizeof(TriangleAccel) == 40 && sizeof(KDTreeNode) == 8);
static_assert(!kIs32Bit || sizeof(TraceContext) == 12);

/// The word `axes` of a TriangleAccel.
struct TriangleAxes {
  int32_t word;

  // The axes k = 2, u = 0, v = 1 pack to 2 << 4 | 0 << 2 | 1 = 33; alignment adds only the sign
  // bit.
  static constexpr TriangleAxes of(int k, int u, int v, bool isAxisAligned) {
    return {k << 4 | u << 2 | v | (isAxisAligned ? INT32_MIN : 0)};
  }

  // 0 is free to mean "no area" because u and v differ, so at least one of them sets a bit.
  constexpr bool hasArea() const { return word != 0; }
  constexpr bool isAxisAligned() const { return word < 0; }
  // The mask also removes the copies of the sign bit that the shift brings down.
  constexpr int k() const { return (word >> 4) & 3; }
  constexpr int u() const { return (word >> 2) & 3; }
  constexpr int v() const { return word & 3; }
};

StatusCode m6_zelrSetBoundBox_32f(const float* vertices, int32_t vertCount, BoundBox* pBox);
StatusCode m6_zelrTriangleAccelGetSize(int32_t* pSize);
StatusCode m6_zelrTriangleAccelInit(TriangleAccel* pTriAccel, const float* vertices, const int32_t* triangles,
                                    int32_t triCount);
StatusCode m6_zelrTriangleNormal_32f(const float* vertices, const int32_t* triangles, float* pNormals,
                                     int32_t triCount);

}  // namespace zel
