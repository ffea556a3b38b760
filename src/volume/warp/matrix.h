/// Tests and inversion of the affine warp's matrix.
#pragma once

#include "zelrt.h"

namespace zel::warp {

/// True when rows 1 and 2, without their translation, are proportional as far as rounding can tell.
bool hasProportionalRows(const AffineCoeffs3D& matrix);

/// The whole affine inverse; `result` may be `matrix`. For a determinant strictly between -1e-10 and
/// 1e-10, whatever the scale of the entries, it returns StatusSingularMatrix and writes nothing.
StatusCode m6_ownrGetInverseMatrix(const AffineCoeffs3D* matrix, AffineCoeffs3D* result);

}  // namespace zel::warp
