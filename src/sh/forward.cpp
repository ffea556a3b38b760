// addDirection defines the result. addGroup reaches the same bits for four directions at a time.
#include "sh/forward.h"

#include "common/arguments.h"
#include "frame/vector.h"
#include "sh/basis.h"
#include "sh/samples.h"

namespace zel {
namespace {

// One writable array per channel, each holding (order + 1)^2 running sums.
template <class Samples>
using Coefficients = ChannelArrays<float, Samples::kChannels>;

/// Adds the share of one direction to the `size` coefficients of each channel. May overwrite `basis`.
template <class Samples>
void addDirection(float* basis, int size, Samples samples, int32_t index, Coefficients<Samples> sums) {
  // A single channel can scale the basis in place, because atDirection recomputes it for the next
  // direction. With more channels each one needs the unscaled basis, so the products go to a
  // separate buffer.
  if constexpr (Samples::kChannels == 1) {
    m6_zelsMulC_32f_I(samples.at(index, 0), basis, size);
    m6_zelsAdd_32f_I(basis, sums[0], size);
  } else {
    alignas(Float4) float scaled[kMaxBasisSize];
    for (int k = 0; k < Samples::kChannels; ++k) {
      m6_zelsMulC_32f(basis, samples.at(index, k), scaled, size);
      m6_zelsAdd_32f_I(scaled, sums[k], size);
    }
  }
}

/// A sample of 0 adds +0, even where the basis is infinite or NaN.
Float4 shareOfAny(Float4 sample, Float4 basis) { return keep(sample != 0.0f, sample * basis); }
// For groups in which no sample is 0: without the mask, 0 times infinity would add NaN.
Float4 shareOfNonZero(Float4 sample, Float4 basis) { return sample * basis; }

/// Adds the shares of a group's directions, one after another. `samples` holds a vector for each channel.
template <auto Share, size_t Channels>
void addGroup(const Float4* basis, int size, std::array<Float4, Channels> samples,
              std::array<float*, Channels> sums) {
  int j = 0;
  for (; j + kLanes <= size; j += kLanes) {
    const ByDirection block(basis + j);
    for (size_t k = 0; k < Channels; ++k) {
      Float4 sum = Float4::load(sums[k] + j);
      // Lanes are added in direction order onto the stored sum. Float addition is not associative,
      // so summing the four shares first could change the last bits and break the match with
      // addDirection.
      for (int lane = 0; lane < kLanes; ++lane) sum += Share(samples[k][lane], block.of[lane]);
      sum.store(sums[k] + j);
    }
  }
  if (j == size) return;

  // A square leaves at most one element over.
  for (size_t k = 0; k < Channels; ++k) {
    // Order 2 has 9 coefficients: two blocks cover elements 0 to 7 and this adds element 8, again
    // from the first direction to the last.
    const Float4 shares = Share(samples[k], basis[j]);
    sums[k][j] = sums[k][j] + shares[0] + shares[1] + shares[2] + shares[3];
  }
}

// Adds to whatever the sums already hold; nothing here clears, weights or normalises them. A
// caller can therefore spread the directions over several calls.
template <class Samples>
StatusCode project(Directions directions, Samples samples, Coefficients<Samples> sums, uint32_t order,
                   const SHState& state) {
  // This must come before the evaluator is built, as its constructor and the kernels use the order
  // unchecked.
  if (const auto status = earlyTransformStatus(directions.count, order, state)) return *status;
  BasisEvaluator basis(directions, order, state);
  const int size = basisSize(order);

  int32_t i = 0;
  for (; i < directions.groupedCount(); i += kLanes) {
    std::array<Float4, Samples::kChannels> group;
    for (int k = 0; k < Samples::kChannels; ++k) group[k] = samples.loadGroup(i, k);
    // One zero in any channel sends the whole group, with all its channels, through the masked
    // version.
    if (std::any_of(group.begin(), group.end(), [](Float4 channel) { return (channel == 0.0f).any(); })) {
      addGroup<shareOfAny>(basis.atGroup(i), size, group, sums);
    } else {
      addGroup<shareOfNonZero>(basis.atGroup(i), size, group, sums);
    }
  }
  // With 10 directions the loop above takes 0 to 3 and 4 to 7, and this one takes 8 and 9, so the
  // sums still grow in direction order.
  for (; i < directions.count; ++i) addDirection(basis.atDirection(i), size, samples, i, sums);
  return StatusOk;
}

}  // namespace

StatusCode m6_zelrSHTFwd_32f_C1I(const float* pX, const float* pY, const float* pZ, const float* pSrc,
                                 int32_t count, float* pSrcDst, uint32_t order, const SHState* pState) {
  if (anyNull(pX, pY, pZ, pSrc, pSrcDst, pState)) return StatusNullPointer;
  return project({pX, pY, pZ, count}, PlanarSamples<const float, 1>{{pSrc}}, {pSrcDst}, order, *pState);
}

StatusCode m6_zelrSHTFwd_32f_C3P3I(const float* pX, const float* pY, const float* pZ, const float* pSrc,
                                   int32_t count, float* const* pSrcDst, uint32_t order,
                                   const SHState* pState) {
  if (anyNull(pX, pY, pZ, pSrc, pState) || anyPlaneNull(pSrcDst, kColourChannels)) return StatusNullPointer;
  const InterleavedSamples<const float> samples{pSrc};
  return project({pX, pY, pZ, count}, samples, threeArrays(pSrcDst), order, *pState);
}

StatusCode m6_zelrSHTFwd_32f_P3I(const float* pX, const float* pY, const float* pZ, const float* const* pSrc,
                                 int32_t count, float* const* pSrcDst, uint32_t order,
                                 const SHState* pState) {
  if (anyNull(pX, pY, pZ, pSrc, pSrcDst, pState)) return StatusNullPointer;
  // The outer pointers are tested first because this test reads the planes through them.
  if (anyPlaneNull(pSrc, kColourChannels) || anyPlaneNull(pSrcDst, kColourChannels)) return StatusNullPointer;
  const PlanarSamples<const float, kColourChannels> samples{threeArrays(pSrc)};
  return project({pX, pY, pZ, count}, samples, threeArrays(pSrcDst), order, *pState);
}

}  // namespace zel
