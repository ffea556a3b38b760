/// Runs a kernel and its reference on the same call, and compares every byte that they leave in the
/// destination, the pixels that neither should write included.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/kernels/test_image.h"

namespace zel::test {

/// Empty when the kernel and the reference leave the same bytes in two copies of one destination
/// whose old values come from `seed`; otherwise which element differs first, and how. The points fill
/// a destination `width` wide, row after row, the first of them again where the last row is short; a
/// row kernel is called once per row, as its dispatcher does. The destination and the maps touch a faulting
/// page at the end that `guard` names.
std::string remapDifference(const NamedKernel& kernel, TestImage& src, Bounds region,
                            std::vector<SourcePoint> points, int width, Guard guard = Guard::After,
                            uint32_t seed = 7);

/// The same for a warp kernel: destination row 0 is row `firstRow` of the warp, and `spans` has one
/// entry per row of a destination `width` wide.
std::string warpDifference(const NamedKernel& kernel, TestImage& src, const std::array<double, 6>& invCoeffs,
                           int firstRow, const std::vector<RowSpan>& spans, int width,
                           Guard guard = Guard::After, uint32_t seed = 7);

/// Coordinates that try the bounds first..last of an image whose last index is `last`, in the
/// precision of `Real`: each bound, the fringe's outer bounds and the image's borders, a step of
/// `Real` either side of each, quarter and half steps within two pixels of the borders, NaN,
/// infinities and huge values.
template <class Real>
std::vector<double> coordinatesAround(int32_t first, int32_t last, int32_t imageLast);

/// Every pairing of the two lists, x varying fastest.
std::vector<SourcePoint> pairsOf(const std::vector<double>& xs, const std::vector<double>& ys);

/// The kernels whose key passes `keep`.
template <class Keep>
std::vector<const NamedKernel*> kernelsWhere(const Keep& keep) {
  std::vector<const NamedKernel*> found;
  for (const NamedKernel& kernel : kKernels) {
    if (keep(kernel.key)) found.push_back(&kernel);
  }
  return found;
}

}  // namespace zel::test
