/// The cubic through one window of 4 x 4 pixels, exactly as the row kernels compute it.
#pragma once

#include "image/kernels/contracts/point.h"

namespace zel::image {

/// `tx` and `ty`, 0 to 3, count from the window's first tap.
void m6_ownpi_idInterPoint_C_Pixel_8u(const PixelCall<uint8_t>& call, double tx, double ty);
void m6_ownpi_idInterPoint_C_Plane_8u(const PlaneCall<uint8_t>& call, double tx, double ty);

/// `cx` and `cy`, -1 to 2, count from the window's second tap.
void m6_ownpi_dInterPoint_C_Pixel_32f(const PixelCall<float>& call, float cx, float cy);
void m6_ownpi_dInterPoint_C_Plane_32f(const PlaneCall<float>& call, float cx, float cy);

}  // namespace zel::image
