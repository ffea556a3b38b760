/// The resize functions of zelrt.h.
#pragma once

#include "volume/resize/box.h"
#include "volume/resize/work_buffer.h"
#include "zelrt.h"

namespace zel {

// Each function takes its type from the zelrt.h declaration without the prefix, so the two
// signatures cannot drift apart.
decltype(zelrResize_8u_C1V) m6_zelrResize_8u_C1V;
decltype(zelrResize_16u_C1V) m6_zelrResize_16u_C1V;
decltype(zelrResize_32f_C1V) m6_zelrResize_32f_C1V;
decltype(zelrResize_8u_C1PV) m6_zelrResize_8u_C1PV;
decltype(zelrResize_16u_C1PV) m6_zelrResize_16u_C1PV;
decltype(zelrResize_32f_C1PV) m6_zelrResize_32f_C1PV;

}  // namespace zel
