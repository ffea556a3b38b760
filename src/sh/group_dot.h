/// The dot products of a group's four bases with one array of coefficients.
///
/// Each lane has the bits that m6_zelsDotProd_32f gives for a basis on a 16-byte boundary: its
/// accumulators are vectors here, so the grouping is the same and no sum crosses lanes.
#pragma once

#include "common/simd.h"
#include "sh/orders.h"

namespace zel {

class GroupDot {
 public:
  /// Takes the coefficients of orders 0 to `order`, at most 15.
  void load(const float* coefficients, uint32_t order);

  Float4 operator()(const Float4* basis) const { return kernel_(basis, coefficients_); }

 private:
  Float4 (*kernel_)(const Float4* basis, const Float4* coefficients);
  Float4 coefficients_[kMaxBasisSize];
};

}  // namespace zel
