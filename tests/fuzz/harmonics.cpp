/*
 * Sets up a spherical harmonics state of random order and method, then calls the basis functions
 * and the forward and inverse transforms. The state must be sized and initialised first, and the
 * input is dropped if either step fails. The transforms share their coefficients and samples, so
 * the inverse ones read what the forward ones left.
 */
#include "fuzz/families.h"

namespace zel::fuzz {

void fuzzHarmonics(Input& in, Arrays& arrays) {
  constexpr uint32_t kHighestOrder = 15;
  constexpr int32_t kLargestState = 1 << 16;

  const auto maxOrder = in.value<uint32_t>(0, kHighestOrder + 3);
  const auto method = in.value<int32_t>(SHDirect, SHRecurr);
  int32_t stateSize = 0;
  if (zelrSHGetSize_32f(maxOrder, method, &stateSize) != StatusOk || stateSize > kLargestState) return;
  auto* state = reinterpret_cast<SHState*>(arrays.make<uint8_t>(stateSize));
  if (zelrSHInit_32f(state, maxOrder, method) != StatusOk) return;

  // A call with an order or a count out of range is given no room at all.
  const auto order = in.value<uint32_t>(0, static_cast<int32_t>(maxOrder));
  // A negative count is passed on as it is, while the arrays get zero elements.
  const int32_t count = std::min(in.value<int32_t>(-1, 21), 70);
  const size_t directions = std::max(count, 0);
  // Order 15 gives 16 * 16 = 256 functions and 31 in its band. The test also keeps a wild order
  // from wrapping the product.
  const size_t functions = order <= kHighestOrder ? (order + 1) * (order + 1) : 0;
  const size_t bandFunctions = order <= kHighestOrder ? 2 * order + 1 : 0;

  float** xyz = arrays.planes(3, directions, -1, 1);
  const float *x = xyz[0], *y = xyz[1], *z = xyz[2];
  float** coefficients = arrays.planes(3, functions);
  float** samples = arrays.planes(3, directions);
  float* interleaved = arrays.values<float>(3 * directions);

  zelrSH_32f(x, y, z, count, arrays.make<float>(directions * functions), order, state);
  zelrSHBand_32f(x, y, z, count, arrays.make<float>(directions * bandFunctions), order);
  zelrSHTFwd_32f_C1I(x, y, z, samples[0], count, coefficients[0], order, state);
  zelrSHTFwd_32f_C3P3I(x, y, z, interleaved, count, coefficients, order, state);
  zelrSHTFwd_32f_P3I(x, y, z, samples, count, coefficients, order, state);
  zelrSHTInv_32f_C1(coefficients[0], order, x, y, z, samples[0], count, state);
  zelrSHTInv_32f_P3(coefficients, order, x, y, z, samples, count, state);
  zelrSHTInv_32f_P3C3(coefficients, order, x, y, z, interleaved, count, state);
}

}  // namespace zel::fuzz
