/*
 * Calls the eye ray, surface normal and masked shading functions on small random arrays. One
 * length, at most 64 and possibly negative, serves the normals and the shading, while the eye rays
 * choose a width and height of their own. Lengths go to the library unchanged, but arrays are
 * sized as if a negative one were zero.
 */
#include "fuzz/families.h"

namespace zel::fuzz {
namespace {

void castEyeRays(Input& in, Arrays& arrays) {
  const int32_t width = std::min(in.value<int32_t>(-1, 12), 16),
                height = std::min(in.value<int32_t>(-1, 8), 16);
  float** points = arrays.planes(3, 3);
  const int32_t* block = arrays.values<int32_t>(4, 0, 16);
  zelrCastEye_32f(points[0], points[1], points[2], block[0], block[1], block[2], block[3],
                  arrays.planes(3, std::max(width, 0) * std::max(height, 0)), width, height);
}

void findNormals(Input& in, Arrays& arrays, int32_t len) {
  const int32_t vertCount = in.between(1, 8), triCount = in.between(1, 8), stride = in.between(3, 5);
  // The last triangle needs only its three indexes, not a full stride: 2 triangles at stride 5
  // take 5 + 3 = 8.
  const int32_t indexCount = (triCount - 1) * stride + 3, rays = std::max(len, 0);
  int32_t* triangles = arrays.make<int32_t>(indexCount);
  std::generate_n(triangles, indexCount, [&] { return in.between(0, vertCount - 1); });
  int32_t* hits = arrays.make<int32_t>(rays);
  // Large wild values are cut to the last triangle, while negative ones remain and stand for rays
  // without a hit.
  std::generate_n(hits, rays, [&] { return std::min(in.value<int32_t>(-1, triCount), triCount - 1); });

  float** normals = arrays.planes(3, rays);
  // Both calls are given the same normals, so the smooth ones go over the flat ones.
  zelrSurfFlatNormal_32f(arrays.values<float>(3 * triCount), hits, normals, len);
  const float* vertexNormals = arrays.values<float>(3 * vertCount);
  zelrSurfSmoothNormal_32f(vertexNormals, triangles, hits, arrays.planes(2, rays, 0, 1), normals, len,
                           stride);
}

void shade(Input& in, Arrays& arrays, int32_t len) {
  const int32_t rays = std::max(len, 0);
  const float* point = arrays.values<float>(3);
  float** first = arrays.planes(3, rays);
  float** second = arrays.planes(3, rays);
  float** vectors = arrays.planes(3, rays);
  const float* factors = arrays.values<float>(rays);
  float* scalars = arrays.values<float>(rays);
  RayMask* mask = arrays.values<RayMask>(rays, -1, 2);

  // Scalars and vectors pass from call to call, so later functions can also meet the products,
  // quotients and overflows of earlier ones.
  zelrMul_32f_C1IM(factors, mask, scalars, len);
  zelrDiv_32f_C1IM(factors, mask, scalars, len);
  zelrMul_32f_C1P3IM(factors, mask, vectors, len);
  zelrAddMulMul_32f_AC1P3IM(point, factors, first, mask, vectors, len);
  zelrDot_32f_P3C1M(first, second, mask, scalars, len);
  zelrDotChangeNorm_32f_IM(first, mask, second, scalars, len);
  zelrDistAttenuationSO_32f_M(point, first, mask, scalars, len);
  zelrHitPoint3DEpsS0_32f_M(point, first, factors, mask, vectors, len, in.value<float>(0, 1));
  zelrHitPoint3DEpsM0_32f_M(second, first, factors, mask, vectors, len, in.value<float>(0, 1));
  zelrCastReflectionRay_32f(first, mask, second, vectors, len);
  zelrCastShadowSO_32f(point, factors, first, second, mask, scalars, vectors, len);
}

}  // namespace

void fuzzShading(Input& in, Arrays& arrays) {
  const int32_t len = std::min(in.value<int32_t>(-1, 24), 64);
  castEyeRays(in, arrays);
  findNormals(in, arrays, len);
  shade(in, arrays, len);
}

}  // namespace zel::fuzz
