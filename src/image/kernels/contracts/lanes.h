/// Every kernel computes four destination pixels at a time, one in each lane of a vector.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/lane_set.h"
#include "common/rounding.h"
#include "common/simd_double.h"
#include "image/kernels/contracts/format.h"

/// A function that is compiled once, with all that it calls inlined, so that vectors stay in registers.
/// Instrumented code would gain nothing from that, and take minutes to compile.
#ifdef __SANITIZE_ADDRESS__
#define ZEL_FLAT_FUNCTION [[gnu::noinline]]
#else
#define ZEL_FLAT_FUNCTION [[gnu::noinline, gnu::flatten]]
#endif

namespace zel::image::kernel {

/// The vector of the working precision for elements of type `T`.
template <class T>
using LanesOf = std::conditional_t<std::is_same_v<RealOf<T>, double>, Double4, Float4>;

/// The nearest values of another vector type.
template <class To, class From>
To convert(From a) {
  if constexpr (std::is_same_v<To, From>) {
    return a;
  } else if constexpr (std::is_same_v<To, Double4>) {
    return toDouble(a);
  } else {
    return toFloat(a);
  }
}

/// Four source points, or the four pixels that they fall on.
template <class Lanes>
struct Points {
  Lanes x, y;
};

template <class To, class From>
Points<To> convert(Points<From> points) {
  return {convert<To>(points.x), convert<To>(points.y)};
}

}  // namespace zel::image::kernel
