/// The remap functions of zelrt.h.
#pragma once

#include "zelrt.h"

namespace zel {

decltype(zelrRemap_8u_C1PV) m6_zelrRemap_8u_C1PV;
decltype(zelrRemap_16u_C1PV) m6_zelrRemap_16u_C1PV;
decltype(zelrRemap_32f_C1PV) m6_zelrRemap_32f_C1PV;

}  // namespace zel
