/// The image kernels computed again, pixel by pixel, straight from their formulas: plain scalar code
/// that shares nothing with the library but its call records and the names of its kernels.
#pragma once

#include <variant>

#include "image/kernels/contracts/calls.h"
#include "image/kernels/contracts/kernel_key.h"

namespace zel::test::reference {

using image::Bounds;
using image::ElementType;
using image::KernelKey;
using image::Kind;
using image::Layout;
using image::Method;
using image::RemapRegionCall;
using image::RemapRowCall;
using image::RowSpan;
using image::UnclippedRowCall;
using image::WarpCall;

/// One call of a kernel, of whichever kind it is.
using AnyCall = std::variant<RemapRegionCall, RemapRowCall, UnclippedRowCall, WarpCall>;

/// Writes into the call's destination what the kernel of `key` writes, and nothing else.
void run(KernelKey key, const AnyCall& call);

// One for each method; `run` chooses among them.
void nearest(KernelKey key, const AnyCall& call);
void linear(KernelKey key, const AnyCall& call);
void cubic(KernelKey key, const AnyCall& call);
void catmullRom(KernelKey key, const AnyCall& call);
void lanczos(KernelKey key, const AnyCall& call);

}  // namespace zel::test::reference
