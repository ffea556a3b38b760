/*
 * Rebuilds the value at each direction as the dot product of the basis there with a channel's
 * coefficients, overwriting the destination. The entry points test their pointers, wrap the
 * destination as planar or interleaved samples and hand over to reconstruct. Whole groups of four
 * go through atGroup and GroupDot, and the directions left over through atDirection and
 * m6_zelsDotProd_32f.
 */
#include "sh/inverse.h"

#include "common/arguments.h"
#include "frame/vector.h"
#include "sh/basis.h"
#include "sh/group_dot.h"
#include "sh/samples.h"

namespace zel {
namespace {

template <class Samples>
using Coefficients = ChannelArrays<const float, Samples::kChannels>;

// The count must be a multiple of four, since each step loads and stores four directions.
// Coefficients are loaded once per channel, and GroupDot picks its kernel from their alignment.
template <class Samples>
void reconstructGroups(Coefficients<Samples> coefficients, uint32_t order, BasisEvaluator& basis,
                       Samples samples, int32_t count) {
  GroupDot dots[Samples::kChannels];
  for (int k = 0; k < Samples::kChannels; ++k) dots[k].load(coefficients[k], order);
  for (int32_t i = 0; i < count; i += kLanes) {
    // One evaluation of the basis serves every channel. The pointer holds good until the next
    // atGroup call, so the dot products are taken at once.
    const Float4* const values = basis.atGroup(i);
    for (int k = 0; k < Samples::kChannels; ++k) samples.storeGroup(i, k, dots[k](values));
  }
}

template <class Samples>
StatusCode reconstruct(Coefficients<Samples> coefficients, uint32_t order, Directions directions,
                       Samples samples, const SHState& state) {
  if (const auto status = earlyTransformStatus(directions.count, order, state)) return *status;
  BasisEvaluator basis(directions, order, state);

  const int32_t grouped = directions.groupedCount();
  // With 7 directions, 0 to 3 go as a group and 4 to 6 singly. With 3 there is no group, and the
  // evaluator has not loaded its recurrence factors for one.
  if (grouped > 0) reconstructGroups(coefficients, order, basis, samples, grouped);
  for (int32_t i = grouped; i < directions.count; ++i) {
    const float* const values = basis.atDirection(i);
    for (int k = 0; k < Samples::kChannels; ++k) {
      // The dot product leaves the basis unscaled, so the next channel can use the same values.
      m6_zelsDotProd_32f(values, coefficients[k], basisSize(order), &samples.at(i, k));
    }
  }
  return StatusOk;
}

}  // namespace

StatusCode m6_zelrSHTInv_32f_C1(const float* pSrc, uint32_t order, const float* pX, const float* pY,
                                const float* pZ, float* pDst, int32_t count, const SHState* pState) {
  if (anyNull(pSrc, pX, pY, pZ, pDst, pState)) return StatusNullPointer;
  return reconstruct({pSrc}, order, {pX, pY, pZ, count}, PlanarSamples<float, 1>{{pDst}}, *pState);
}

StatusCode m6_zelrSHTInv_32f_P3(const float* const* pSrc, uint32_t order, const float* pX, const float* pY,
                                const float* pZ, float* const* pDst, int32_t count, const SHState* pState) {
  if (anyNull(pSrc, pX, pY, pZ, pDst, pState)) return StatusNullPointer;
  if (anyPlaneNull(pSrc, kColourChannels) || anyPlaneNull(pDst, kColourChannels)) return StatusNullPointer;
  const PlanarSamples<float, kColourChannels> samples{threeArrays(pDst)};
  return reconstruct(threeArrays(pSrc), order, {pX, pY, pZ, count}, samples, *pState);
}

StatusCode m6_zelrSHTInv_32f_P3C3(const float* const* pSrc, uint32_t order, const float* pX, const float* pY,
                                  const float* pZ, float* pDst, int32_t count, const SHState* pState) {
  if (anyNull(pX, pY, pZ, pDst, pState) || anyPlaneNull(pSrc, kColourChannels)) return StatusNullPointer;
  return reconstruct(threeArrays(pSrc), order, {pX, pY, pZ, count}, InterleavedSamples<float>{pDst}, *pState);
}

}  // namespace zel
