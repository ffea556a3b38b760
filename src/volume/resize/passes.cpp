/*
 * Runs linear and cubic resizes over a box, plane by plane. linearPass and cubicPass build index
 * and weight tables in the work buffer and hand them to a Pass, which divides the plane into frame
 * and interior and takes buffers for two or four resampled planes. fillPlanes then finds the
 * source planes for each box plane and blends their resampled forms along z, or writes directly if
 * both linear taps are one plane.
 */
#include "volume/resize/passes.h"

#include <cmath>

#include "volume/resize/kernel_sets.h"
#include "volume/resize/tap_ring.h"

namespace zel::resize {
namespace {

/// Where voxel `i` of the box lies among the source's voxel centres. Only absurd factors reach the limits.
double positionOf(Axis axis, int32_t i) {
  // Enlarging by 2 puts voxel 0 at 0.25 - 0.5 = -0.25, ahead of the first centre. The limits keep
  // the later conversion to int32_t in range and still mark a voxel as outside the source.
  return clampOrLow<double>(axis.scaledCentre(i) + (axis.offset - 0.5), -1, axis.srcSize);
}

const int32_t* indexTable(Axis axis, WorkBuffer& work) {
  // Truncation without floor would turn -0.25 into 0 and hide that the first tap lies outside.
  return axis.tabulate(work, [axis](int32_t i) { return truncateToInt(std::floor(positionOf(axis, i))); });
}

/// A table of `convert(fraction)`.
template <class Convert>
const auto* fractionTable(Axis axis, WorkBuffer& work, Convert convert) {
  return axis.tabulate(work, [=](int32_t i) {
    const double position = positionOf(axis, i);
    return convert(position - std::floor(position));
  });
}

const float* fractionTable(Axis axis, WorkBuffer& work) {
  return fractionTable(axis, work, [](double fraction) { return static_cast<float>(fraction); });
}

const CubicWeights* cubicWeightTable(const float* fractions, int32_t count, int32_t interpolation,
                                     WorkBuffer& work) {
  auto* const weights = work.take<CubicWeights>(count);
  cubicWeightFunction(interpolation)(fractions, count, weights);
  return weights;
}

template <int Taps>
Runs runsOf(Axis axis, const int32_t* index) {
  const int32_t* const end = index + axis.count;
  // Both searches need indexes that never decrease. Inner voxels start at index 0 for linear and 1
  // for cubic; trailing ones start at srcSize - 1 or srcSize - 2. For linear, indexes -1, 0, 0, 1,
  // 1, 2, 2, 3 into 4 voxels give one leading and one trailing voxel. Starting the second search
  // at `inner` keeps the runs from overlapping in a tiny source.
  const int32_t* const inner = std::lower_bound(index, end, Taps / 2 - 1);
  const int32_t* const trailing = std::lower_bound(inner, end, axis.srcSize - Taps / 2);
  return {axis.count, static_cast<int32_t>(inner - index), static_cast<int32_t>(end - trailing)};
}

/// Fills the planes of the box, in order.
template <class Method>
class Pass {
 public:
  using Voxel = typename Method::Voxel;
  using Sample = typename Method::Sample;
  using XWeight = typename Method::XWeight;
  using Weight = typename Method::Weight;
  static constexpr int kTaps = Method::kTaps;

  // map_ must stay declared before ring_: members are initialised in that order, and takePlanes
  // reads map_.frame. The job is held by reference and must outlive the pass.
  Pass(const Job<Voxel>& job, WorkBuffer& work, const XWeight* xWeights, const Weight* yWeights)
      : job_(job), map_(mapPlane(job, work, xWeights, yWeights)), ring_(takePlanes(map_.frame, work)) {}

  void fillPlanes(const int32_t* planeOffset, const Weight* zWeights) {
    for (int32_t k = 0; k < job_.z.count; ++k) {
      const auto taps = clampedTaps<kTaps>(planeOffset[k], job_.z.srcSize);
      // Decided at compile time because directKernelsOf has no overload for cubic.
      if constexpr (kTaps == 2) {
        if (taps[0] == taps[1]) {
          resampleDirectly(job_.src[taps[0]], job_.boxPlane(k));
          continue;
        }
      }
      blend(taps, zWeights[k], job_.boxPlane(k));
    }
  }

 private:
  struct ResampledPlane {
    Rows<Sample> interior;
    Sample* frame;
  };

  static constexpr KernelSet<Method> kKernels = kernelsOf(Method{});

  static PlaneMap<Method> mapPlane(const Job<Voxel>& job, WorkBuffer& work, const XWeight* xWeights,
                                   const Weight* yWeights) {
    const int32_t* const xIndex = indexTable(job.x, work);
    const int32_t* const rowOffset = indexTable(job.y, work);
    const Frame frame{runsOf<kTaps>(job.x, xIndex), runsOf<kTaps>(job.y, rowOffset)};

    Columns columns{xIndex + frame.x.lead, frame.x.inner()};
    // Float voxels and cubic keep `windows` at 0 and get no plan. The columns planned here are
    // inner ones, whose taps all lie in the row.
    if constexpr (kTaps == 2 && std::is_integral_v<Voxel>) {
      constexpr GatherShape kShape = Gather<Voxel, kTaps>::kShape;
      columns =
          planGather(columns, kShape, job.x.srcSize, work.take<GatherStep>(kShape.stepsFor(columns.count)));
    }
    std::array<Sample*, kTaps> rowBuffers;
    for (Sample*& row : rowBuffers) row = work.take<Sample>(job.x.count);
    return {
        {job.x.srcSize, job.y.srcSize}, frame, xIndex, rowOffset, xWeights, yWeights, columns, rowBuffers};
  }

  static std::array<ResampledPlane, kTaps> takePlanes(Frame frame, WorkBuffer& work) {
    std::array<ResampledPlane, kTaps> planes;
    for (ResampledPlane& plane : planes) {
      plane = {work.takeRows<Sample>(frame.interiorSize()), work.take<Sample>(frame.voxelCount())};
    }
    return planes;
  }

  // The interior always goes first: it streams through memory, and leaves the frame's columns in the cache.

  void resampleDirectly(Rows<const Voxel> src, Rows<Voxel> dst) const {
    constexpr DirectKernelSet<Voxel> kDirect = directKernelsOf(Method{});
    // Interior kernels require a non-empty interior, and there is none when the frame covers the
    // whole box. The frame kernel runs either way.
    if (map_.frame.hasInterior()) kDirect.interior(src, map_.frame.interiorOf(dst), map_);
    kDirect.frame(src, dst, map_);
  }

  void blend(std::array<int32_t, kTaps> taps, Weight weight, Rows<Voxel> dst) {
    const Frame& frame = map_.frame;
    const auto resample = [&](int32_t z, ResampledPlane plane) {
      if (frame.hasInterior()) kKernels.interior(job_.src[z], plane.interior, map_);
      kKernels.frame(job_.src[z], plane.frame, map_);
    };
    TapPlanes<Method> interiors;
    TapFrames<Method> frames;
    for (int k = 0; k < kTaps; ++k) {
      const ResampledPlane plane = ring_.fetch(taps[k], resample);
      interiors[k] = {plane.interior.first, plane.interior.step};
      frames[k] = plane.frame;
    }
    if (frame.hasInterior())
      kKernels.interiorBlend(frame.interiorOf(dst), frame.interiorSize(), weight, interiors);
    kKernels.frameBlend(dst, frame, weight, frames);
  }

  const Job<Voxel>& job_;
  PlaneMap<Method> map_;
  TapRing<ResampledPlane, kTaps> ring_;
};

}  // namespace

template <class T>
void linearPass(const Job<T>& job, WorkBuffer work) {
  const int32_t* const planeOffset = indexTable(job.z, work);
  // 8-bit voxels use integer weights with 14 fraction bits, where 0.25 is 4096, and the x weights
  // come in pairs. Other types keep their fractions as floats.
  if constexpr (std::is_same_v<T, uint8_t>) {
    const LinearWeightPair* const xWeightsQ14 = fractionTable(job.x, work, weightPairQ14);
    const uint16_t* const yWeightsQ14 = fractionTable(job.y, work, weightQ14);
    const uint16_t* const zWeightsQ14 = fractionTable(job.z, work, weightQ14);
    Pass<Linear<T>>(job, work, xWeightsQ14, yWeightsQ14).fillPlanes(planeOffset, zWeightsQ14);
  } else {
    const float* const xFrac = fractionTable(job.x, work);
    const float* const yFrac = fractionTable(job.y, work);
    const float* const zFrac = fractionTable(job.z, work);
    Pass<Linear<T>>(job, work, xFrac, yFrac).fillPlanes(planeOffset, zFrac);
  }
}

template <class T>
void cubicPass(const Job<T>& job, WorkBuffer work) {
  const int32_t* const planeOffset = indexTable(job.z, work);
  const auto weightTable = [&](Axis axis) {
    // The fractions and the weights made from them both come from the work buffer, so an axis
    // takes two tables of its length.
    return cubicWeightTable(fractionTable(axis, work), axis.count, job.interpolation, work);
  };
  const CubicWeights* const xWeights = weightTable(job.x);
  const CubicWeights* const yWeights = weightTable(job.y);
  const CubicWeights* const zWeights = weightTable(job.z);
  Pass<Cubic<T>>(job, work, xWeights, yWeights).fillPlanes(planeOffset, zWeights);
}

// The templates are defined in this source file, so a further voxel type needs its own
// instantiation here to link.
template void linearPass(const Job<uint8_t>&, WorkBuffer);
template void linearPass(const Job<uint16_t>&, WorkBuffer);
template void linearPass(const Job<float>&, WorkBuffer);
template void cubicPass(const Job<uint8_t>&, WorkBuffer);
template void cubicPass(const Job<uint16_t>&, WorkBuffer);
template void cubicPass(const Job<float>&, WorkBuffer);

}  // namespace zel::resize
