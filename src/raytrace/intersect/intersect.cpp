/*
 * Each query gathers its loose pointers into a ray block and a record of output planes, then picks
 * one of two kernels and returns its status. The packet kernel is taken when the shape of the
 * block and the alignment of all its planes allow it, and otherwise the kernel that goes ray by
 * ray.
 */
#include "raytrace/intersect/intersect.h"

#include "common/arguments.h"
#include "common/rows.h"
#include "raytrace/intersect/kernels.h"
#include "raytrace/intersect/tiles.h"

namespace zel {

using namespace intersect;

namespace {

template <class T>
std::array<T, kAxes> xyzOf(const T* values) {
  return {values[0], values[1], values[2]};
}

// The type of `origins` selects the kind of block: three floats make a Point shared by all rays,
// three plane pointers make AxisPlanes with an origin per ray.
template <class Origin>
RayBlock<std::array<Origin, kAxes>> blockOf(const Origin* origins, const float* const* directions,
                                            ImageSize size) {
  return {xyzOf(origins), xyzOf(directions), size.width, size.height};
}

// A shared origin has been copied into the block, so the caller's alignment of it does not matter.
bool aligned(const Point&) { return true; }
bool aligned(const AxisPlanes& p) { return isAligned(p[0]) && isAligned(p[1]) && isAligned(p[2]); }
bool aligned(const OcclusionPlanes& p) { return isAligned(p.occluder) && isAligned(p.mask); }
bool aligned(const HitPlanes& p) {
  return isAligned(p.distance) && isAligned(p.u) && isAligned(p.v) && isAligned(p.triangle);
}

// These are the preconditions of the packet kernels, and one failure sends the whole block down
// the other path: 640 x 480 rays in aligned planes go in packets, 642 x 480 do not. The choice can
// show in the last bits of the results, since crossingOf adds in a different order for single rays
// and for packets.
template <class Origins, class Outputs>
bool suitsPackets(const RayBlock<Origins>& block, const Outputs& outputs) {
  return block.width % kTileSide == 0 && block.height % kTileSide == 0 && aligned(block.origins) &&
         aligned(block.directions) && aligned(outputs);
}

}  // namespace

StatusCode m6_zelrIntersectMO_32f(const float* const pOrigin[3], const float* const pDirection[3],
                                  float* pDist, float* const pUV[2], int32_t* pIndex,
                                  const TraceContext* pContext, ImageSize blockSize) {
  // The kernels need at least one ray. A size that is not valid counts as nothing to do, and
  // returns before any pointer is read.
  if (!isValid(blockSize)) return StatusOk;
  const auto block = blockOf(pOrigin, pDirection, blockSize);
  // `pDist` is input as well as output: it holds the bound of each ray's search on entry, so it
  // must be filled before the call.
  const HitPlanes hits = {pDist, pUV[0], pUV[1], pIndex};
  const auto kernel = suitsPackets(block, hits) ? m6_ownIntersectBlock4_k3 : m6_ownIntersectBlock;
  return kernel(block, *pContext, hits);
}

StatusCode m6_zelrIntersectEyeSO_32f(const float pOrigin[3], const float* const pDirection[3], float* pDist,
                                     float* const pUV[2], int32_t* pIndex, const TraceContext* pContext,
                                     ImageSize blockSize) {
  if (!isValid(blockSize)) return StatusOk;
  const auto block = blockOf(pOrigin, pDirection, blockSize);
  const HitPlanes hits = {pDist, pUV[0], pUV[1], pIndex};
  const auto kernel = suitsPackets(block, hits) ? m6_ownIntersectEyeBlock4_k3 : m6_ownIntersectEyeBlock;
  return kernel(block, *pContext, hits);
}

StatusCode m6_zelrIntersectAnySO_32f(const float pOrigin[3], const float* const pDirection[3],
                                     int32_t* pOccluder, RayMask* pMask, ImageSize blockSize,
                                     const TraceContext* pContext) {
  if (!isValid(blockSize)) return StatusOk;
  const auto block = blockOf(pOrigin, pDirection, blockSize);
  // There is no distance plane here, so only the occluders and the mask have to be aligned besides
  // the directions.
  const OcclusionPlanes planes = {pOccluder, pMask};
  const auto kernel = suitsPackets(block, planes) ? m6_ownIntersectAnyBlock4_k3 : m6_ownIntersectAnyBlock;
  return kernel(block, *pContext, planes);
}

StatusCode m6_zelrIntersectMultipleSO_32f(const float pOrigin[3], const float* const pDirection[3],
                                          float* pDist, float* const pUV[2], int32_t* pIndex,
                                          ImageSize blockSize, int32_t nLayers,
                                          const TraceContext* pContext) {
  if (!isValid(blockSize) || nLayers < 1) return StatusOk;
  const auto block = blockOf(pOrigin, pDirection, blockSize);
  const HitPlanes hits = {pDist, pUV[0], pUV[1], pIndex};
  // Checking the first layer is enough for layers that follow one another directly: a block that
  // suits packets has a multiple of 16 rays, so each step of 4-byte values is a multiple of 64
  // bytes and keeps the alignment.
  const auto kernel =
      suitsPackets(block, hits) ? m6_ownIntersectMultipleBlock4_k3 : m6_ownIntersectMultipleBlock;
  return kernel(block, *pContext, hits, nLayers);
}

}  // namespace zel
