/// Resampling of the interior of one source plane along x and y.
#pragma once

#include "volume/resize/plane_map.h"

namespace zel::resize {

/// `src` is the whole source plane, `dst` the first row and column of the interior, which is not empty.
template <class Method, class Out = typename Method::Sample>
using InteriorKernel = void(Rows<const typename Method::Voxel> src, Rows<Out> dst,
                            const PlaneMap<Method>& map);

// Into a plane buffer, for a depth blend.
InteriorKernel<Cubic<uint8_t>> m6_ownrResize8plC;
InteriorKernel<Cubic<uint16_t>> m6_ownrResize16plC;
InteriorKernel<Cubic<float>> m6_ownrResize32plC;
InteriorKernel<Linear<uint8_t>> m6_ownrResize8plL;
InteriorKernel<Linear<uint16_t>> m6_ownrResize16plL;
InteriorKernel<Linear<float>> m6_ownrResize32plL;

// Straight into a destination plane.
InteriorKernel<Linear<uint8_t>, uint8_t> m6_ownResize8plL2;
InteriorKernel<Linear<uint16_t>, uint16_t> m6_ownResize16plL2;
InteriorKernel<Linear<float>, float> m6_ownResize32plL2;

}  // namespace zel::resize
