/*
 * Computes a single pixel with the vector cubics of the row kernels, so that both round alike. The
 * 8u functions use TableCubic and the 32f ones PowerCubic, and their position arguments differ by
 * that cubic's `kOriginTap`: a point a quarter past the second tap is tx = 1.25 but cx = 0.25.
 */
#include "image/kernels/cubic/point_kernels.h"

#include "image/kernels/cubic/windows.h"

namespace zel::image {
namespace {

using namespace kernel;

/// All four lanes compute the same window.
template <class Cubic, template <class> class Call, class T, class Real>
void interpolateWindow(const Call<T>& call, Real x, Real y) {
  constexpr Offsets kNoOffsets{};
  const Cubic cubic(Points<LanesOf<Real>>{x, y});
  for (int c = call.count(); c-- > 0;) {
    const Addresses corners{call.firstTap(c), kNoOffsets};
    T values[kLanes];
    // Planes can use the interleaved format too: the call supplies each channel's address and
    // pixel distance, and neither cubic's order of additions depends on the format.
    cubic(Windows<Format<T, Arrangement::Interleaved>>{corners, call.srcStep, call.pixelBytes()})
        .store(values);
    storeUnaligned(call.result(c), values[0]);
  }
}

}  // namespace

void m6_ownpi_idInterPoint_C_Pixel_8u(const PixelCall<uint8_t>& call, double tx, double ty) {
  interpolateWindow<TableCubic>(call, tx, ty);
}

void m6_ownpi_idInterPoint_C_Plane_8u(const PlaneCall<uint8_t>& call, double tx, double ty) {
  interpolateWindow<TableCubic>(call, tx, ty);
}

void m6_ownpi_dInterPoint_C_Pixel_32f(const PixelCall<float>& call, float cx, float cy) {
  interpolateWindow<PowerCubic>(call, cx, cy);
}

void m6_ownpi_dInterPoint_C_Plane_32f(const PlaneCall<float>& call, float cx, float cy) {
  interpolateWindow<PowerCubic>(call, cx, cy);
}

}  // namespace zel::image
