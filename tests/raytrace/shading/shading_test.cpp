#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <tuple>

#include "support/guarded.h"
#include "support/random.h"

namespace zel::test {
namespace {

using Planes3 = std::array<float*, 3>;

constexpr float kPoint[3] = {0.3f, -0.7f, 0.1f};

/// Hands out guarded arrays of random data. The one numbered `skewed` is off its 16-byte boundary.
class Block {
 public:
  Block(int rayCount, int skewed) : len(rayCount), skewed_(skewed) {}

  const int len;

  template <class T>
  T* array(size_t count, T low, T high) {
    const size_t spare = std::ssize(arrays_) == skewed_ ? 1 : 0;
    auto* data = static_cast<T*>(arrays_.emplace_back((count + spare) * sizeof(T), Guard::After).data());
    std::generate_n(data, count, [&] { return random_.between(low, high); });
    return data;
  }

  float* plane() { return array(len, -1.0f, 1.0f); }
  Planes3 planes() { return {plane(), plane(), plane()}; }

  /// Values from -2 to 3. Rays 4 to 7 are all inactive, and rays 8 to 11 all have the same value.
  RayMask* mask() {
    RayMask* values = array(len, -2, 3);
    for (int i = 4; i < std::min(len, 12); ++i) values[i] = i < 8 ? -2 : 1;
    return values;
  }

  template <class T>
  std::vector<T> copy(const T* plane) const {
    return {plane, plane + len};
  }
  std::array<std::vector<float>, 3> copy(Planes3 p) const { return {copy(p[0]), copy(p[1]), copy(p[2])}; }

  bool wholeGroups() const { return len % 4 == 0; }
  bool wholeAlignedGroups() const { return wholeGroups() && skewed_ < 0; }

 private:
  int skewed_;
  Random random_;
  std::vector<GuardedBytes> arrays_;
};

/// Runs `check` on ragged blocks, on aligned ones, and with each of its `arrayCount` arrays skewed in turn.
template <class Check>
void forEachBlock(int arrayCount, const Check& check) {
  for (const int len : {1, 4, 63, 64}) {
    for (int skewed = -1; skewed < arrayCount; ++skewed) {
      SCOPED_TRACE(testing::Message() << len << " rays, array " << skewed << " skewed");
      Block block(len, skewed);
      check(block);
    }
  }
}

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

/// Compares bit for bit with `expected(i)`, so that the sign of a zero counts.
template <class Expected>
void expectPlane(const float* plane, int len, const Expected& expected) {
  for (int i = 0; i < len; ++i) ASSERT_EQ(bits(plane[i]), bits(expected(i))) << "ray " << i;
}

template <class Expected>
void expectPlanes(Planes3 planes, int len, const Expected& expected) {
  for (int k = 0; k < 3; ++k) expectPlane(planes[k], len, [&](int i) { return expected(k, i); });
}

float dot(const auto& a, const auto& b, int i) {
  return (a[0][i] * b[0][i] + a[1][i] * b[1][i]) + a[2][i] * b[2][i];
}

std::array<std::vector<float>, 3> fromPoint(const Block& block, Planes3 hit) {
  auto offsets = block.copy(hit);
  for (int k = 0; k < 3; ++k) {
    for (float& value : offsets[k]) value -= kPoint[k];
  }
  return offsets;
}

TEST(RayGeneration, EyeRaysAccumulateTheirRowsOnlyFourWide) {
  const float deltaW[3] = {0.013f, 0.001f, -0.007f}, deltaH[3] = {0.003f, -0.011f, 0.017f};
  const float column = 3 * 20, row = 2 * 7;
  forEachBlock(3, [&](Block& block) {
    const int width = block.len == 64 ? 8 : block.len == 63 ? 9 : block.len;
    const Planes3 out = block.planes();
    ASSERT_EQ(zelrCastEye_32f(kPoint, deltaW, deltaH, 3, 2, 20, 7, out.data(), width, block.len / width), 0);
    expectPlanes(out, block.len, [&](int k, int ray) {
      const int i = ray / width, j = ray % width;
      if (width % 4 != 0) return (deltaH[k] * (i + row) + kPoint[k]) + deltaW[k] * (j + column);
      float start = (deltaH[k] * row + kPoint[k]) + deltaW[k] * column;
      for (int step = 0; step < i; ++step) start += deltaH[k];
      return deltaW[k] * j + start;
    });
  });
}

TEST(RayGeneration, ReflectionSumsInTheOrderOfItsWidth) {
  forEachBlock(10, [](Block& block) {
    const Planes3 d = block.planes(), n = block.planes(), out = block.planes();
    const RayMask* mask = block.mask();
    ASSERT_EQ(zelrCastReflectionRay_32f(d.data(), mask, n.data(), out.data(), block.len), StatusOk);
    expectPlanes(out, block.len, [&](int k, int i) {
      const float s =
          block.wholeGroups() ? dot(d, n, i) : (d[1][i] * n[1][i] + d[2][i] * n[2][i]) + n[0][i] * d[0][i];
      return mask[i] < 0 ? 0 : d[k][i] - n[k][i] * (s + s);
    });
  });
}

TEST(RayGeneration, ShadowRaysKeepThePointsThatFaceBothEyeAndLight) {
  forEachBlock(12, [](Block& block) {
    const Planes3 n = block.planes(), hit = block.planes(), out = block.planes();
    float *dotRay = block.plane(), *cosine = block.plane();
    RayMask* mask = block.mask();
    for (int i = 2; i < block.len; i += 5) n[0][i] *= 3e-3f, n[1][i] = n[2][i] = 0;  // Grazing light.
    for (int i = 3; i < block.len; i += 29) dotRay[i] = kNaN;
    mask[block.len - 1] = -2;
    const auto before = block.copy(mask);
    ASSERT_EQ(zelrCastShadowSO_32f(kPoint, dotRay, n.data(), hit.data(), mask, cosine, out.data(), block.len),
              0);

    const auto v = fromPoint(block, hit);
    const auto lit = [&](int i) {
      return before[i] >= 0 && std::abs(dot(v, n, i)) >= 0.0017453292f && dotRay[i] * dot(v, n, i) > 0;
    };
    expectPlane(cosine, block.len, [&](int i) { return lit(i) ? std::abs(dot(v, n, i)) : 0; });
    expectPlanes(out, block.len, [&](int k, int i) { return lit(i) ? v[k][i] : 0; });
    for (int i = 0; i < block.len; ++i) {
      const bool inactiveInTail = before[i] < 0 && i >= block.len / 4 * 4;
      EXPECT_EQ(mask[i], lit(i) || inactiveInTail ? before[i] : -1) << "ray " << i;
    }
  });
}

TEST(RayGeneration, HitPointsMultiplyInTheOrderOfTheirWidth) {
  constexpr float kEps = 0.999f;
  for (const bool ownOrigins : {false, true}) {
    forEachBlock(ownOrigins ? 11 : 8, [&](Block& block) {
      const Planes3 d = block.planes(), out = block.planes();
      const float* t = block.plane();
      const RayMask* mask = block.mask();
      const Planes3 origin = block.planes();
      const int len = block.len;
      ASSERT_EQ(ownOrigins
                    ? zelrHitPoint3DEpsM0_32f_M(origin.data(), d.data(), t, mask, out.data(), len, kEps)
                    : zelrHitPoint3DEpsS0_32f_M(kPoint, d.data(), t, mask, out.data(), len, kEps),
                StatusOk);
      expectPlanes(out, len, [&](int k, int i) {
        const float travel = block.wholeAlignedGroups() ? (d[k][i] * t[i]) * kEps : (d[k][i] * kEps) * t[i];
        return mask[i] < 0 ? 0 : travel + (ownOrigins ? origin[k][i] : kPoint[k]);
      });
    });
  }
}

TEST(Shading, FlatNormalsAreCopiedBitForBit) {
  forEachBlock(5, [](Block& block) {
    float* normals = block.array(4 * 3, -1.0f, 1.0f);
    const uint32_t signallingNaN = 0x7fa00001;
    std::memcpy(&normals[4], &signallingNaN, sizeof(float));
    const int32_t* index = block.mask();
    const Planes3 out = block.planes();
    ASSERT_EQ(zelrSurfFlatNormal_32f(normals, index, out.data(), block.len), StatusOk);
    const float zero = 0;
    for (int i = 0; i < block.len; ++i) {
      for (int k = 0; k < 3; ++k) {
        const float* expected = index[i] < 0 ? &zero : &normals[3 * index[i] + k];
        ASSERT_EQ(std::memcmp(&out[k][i], expected, sizeof(float)), 0) << "ray " << i;
      }
    }
  });
}

TEST(Shading, SmoothNormalsAreUnitBlendsOrZero) {
  constexpr int kStride = 5;
  forEachBlock(8, [](Block& block) {
    float* normals = block.array(8 * 3, -1.0f, 1.0f);
    int32_t* triangles = block.array(4 * kStride, 1, 7);
    std::fill_n(normals, 3, 1e-4f);  // Too short to have a direction, and all that triangle 0 has.
    std::fill_n(triangles, 3, 0);
    const int32_t* index = block.mask();
    float* const uv[2] = {block.array(block.len, 0.0f, 0.5f), block.array(block.len, 0.0f, 0.5f)};
    const Planes3 out = block.planes();
    ASSERT_EQ(zelrSurfSmoothNormal_32f(normals, triangles, index, uv, out.data(), block.len, kStride), 0);

    const float tolerance = block.wholeAlignedGroups() ? 1e-6f : 0;  // The estimate varies by processor.
    for (int i = 0; i < block.len; ++i) {
      float n[3] = {};
      const float u = uv[0][i], v = uv[1][i];
      for (int k = 0; k < 3 && index[i] >= 0; ++k) {
        const auto corner = [&](int c) { return normals[3 * triangles[index[i] * kStride + c] + k]; };
        n[k] = ((1 - u) - v) * corner(2) + (v * corner(1) + u * corner(0));
      }
      const float length = std::sqrt((n[0] * n[0] + n[1] * n[1]) + n[2] * n[2]);
      for (int k = 0; k < 3; ++k) ASSERT_NEAR(out[k][i], index[i] > 0 ? n[k] / length : 0, tolerance) << i;
    }
  });
}

TEST(Shading, DotProductsAndNormalsThatFaceTheRay) {
  forEachBlock(8, [](Block& block) {
    const Planes3 d = block.planes(), n = block.planes();
    const RayMask* mask = block.mask();
    float* out = block.plane();
    const auto before = block.copy(n);
    const auto product = [&](int i) { return mask[i] < 0 ? 0 : dot(d, before, i); };
    ASSERT_EQ(zelrDot_32f_P3C1M(d.data(), n.data(), mask, out, block.len), StatusOk);
    expectPlane(out, block.len, product);
    ASSERT_EQ(zelrDotChangeNorm_32f_IM(d.data(), mask, n.data(), out, block.len), StatusOk);
    expectPlane(out, block.len, [&](int i) { return product(i) > 0 ? -product(i) : product(i); });
    expectPlanes(n, block.len, [&](int k, int i) { return product(i) > 0 ? -before[k][i] : before[k][i]; });
  });
}

TEST(Shading, AttenuationIsTheDistanceButAtLeastOne) {
  forEachBlock(5, [](Block& block) {
    const Planes3 hit = block.planes();
    const RayMask* mask = block.mask();
    float* out = block.plane();
    ASSERT_EQ(zelrDistAttenuationSO_32f_M(kPoint, hit.data(), mask, out, block.len), StatusOk);
    const auto v = fromPoint(block, hit);
    expectPlane(out, block.len,
                [&](int i) { return mask[i] < 0 ? 1 : std::max(1.0f, std::sqrt(dot(v, v, i))); });
  });
}

TEST(Shading, InactiveProductsKeepTheirSignExceptInAlignedGroupsOfThreePlanes) {
  forEachBlock(5, [](Block& block) {
    const float* src = block.plane();
    const RayMask* mask = block.mask();
    const Planes3 values = block.planes();
    auto before = block.copy(values);
    const auto masked = [&](int k, int i) { return (before[k][i] * src[i]) * (mask[i] < 0 ? 0.0f : 1.0f); };
    ASSERT_EQ(zelrMul_32f_C1IM(src, mask, values[0], block.len), StatusOk);
    expectPlane(values[0], block.len, [&](int i) { return masked(0, i); });

    before = block.copy(values);
    ASSERT_EQ(zelrMul_32f_C1P3IM(src, mask, values.data(), block.len), StatusOk);
    expectPlanes(values, block.len,
                 [&](int k, int i) { return block.wholeAlignedGroups() && mask[i] < 0 ? 0 : masked(k, i); });
  });
}

TEST(Shading, AccumulationMultipliesInTheOrderOfItsKernel) {
  forEachBlock(8, [](Block& block) {
    const float* src = block.plane();
    const RayMask* mask = block.mask();
    const Planes3 sums = block.planes(), src2 = block.planes();
    const bool kernel = block.wholeGroups() && isAligned(src) && isAligned(mask) &&
                        std::all_of(sums.begin(), sums.end(), [](float* p) { return isAligned(p); });
    const auto before = block.copy(sums);
    ASSERT_EQ(zelrAddMulMul_32f_AC1P3IM(kPoint, src, src2.data(), mask, sums.data(), block.len), StatusOk);
    expectPlanes(sums, block.len, [&](int k, int i) {
      const float term = kernel ? (src2[k][i] * src[i]) * kPoint[k] : (kPoint[k] * src2[k][i]) * src[i];
      return mask[i] < 0 ? before[k][i] : term + before[k][i];
    });
  });
}

TEST(Shading, DivisionWarnsOfZeroDivisorsOnActiveRaysOnly) {
  const struct {
    float dividend, divisor;
    RayMask mask;
    uint32_t quotient;
    StatusCode status;
  } cases[] = {{1, 3, 0, bits(1.0f / 3), StatusOk},
               {3, -0.0f, 0, bits(kInfinity), StatusDivideByZero},
               {-3, 0, 7, bits(-kInfinity), StatusDivideByZero},
               {0, 0, 0, 0xffc00000, StatusDivideByZero},
               {kNaN, 0, 0, 0xffc00000, StatusDivideByZero},
               {1, kNaN, 0, bits(kNaN), StatusOk},
               {-3, 0, -1, 0, StatusOk}};
  for (const auto& c : cases) {
    for (const int ray : {2, 4}) {  // In the group of four, and in the tail.
      const GuardedArray<float> values(std::vector(5, 4.0f)), divisors(std::vector(5, 2.0f));
      const GuardedArray<RayMask> mask(5);
      values[ray] = c.dividend, divisors[ray] = c.divisor, mask[ray] = c.mask;
      EXPECT_EQ(zelrDiv_32f_C1IM(divisors.data(), mask.data(), values.data(), 5), c.status);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(bits(values[i]), i == ray ? c.quotient : bits(2)) << c.dividend;
    }
  }
}

/// `function` must reject a null in each of the `tested` places, and otherwise succeed.
template <class... Parameters>
void expectNullTests(StatusCode (*function)(Parameters...), std::initializer_list<int> tested,
                     std::type_identity_t<Parameters>... arguments) {
  EXPECT_EQ(function(arguments...), StatusOk);
  for (const int place : tested) {
    std::tuple<Parameters...> withNull{arguments...};
    int next = 0;
    std::apply([&](auto&... each) { ((each = next++ == place ? Parameters{} : each), ...); }, withNull);
    EXPECT_EQ(std::apply(function, withNull), StatusNullPointer) << "argument " << place;
  }
}

TEST(Shading, RejectsNullPointersAndTouchesNoRayOfAnEmptyBlock) {
  const GuardedArray<float> noValues(0);
  const GuardedArray<RayMask> noMasks(0);
  float* const f = noValues.data();
  float* const p[3] = {f, f, f};
  RayMask* const m = noMasks.data();
  for (const int len : {0, -3, -4, INT32_MIN}) {
    expectNullTests(zelrCastEye_32f, {7}, kPoint, kPoint, kPoint, 0, 0, 4, 4, p, len, 4);
    expectNullTests(zelrCastEye_32f, {7}, kPoint, kPoint, kPoint, 0, 0, 4, 4, p, 4, len);
    expectNullTests(zelrCastReflectionRay_32f, {0, 1, 2, 3}, p, m, p, p, len);
    expectNullTests(zelrCastShadowSO_32f, {1, 2, 3, 4, 5, 6}, kPoint, f, p, p, m, f, p, len);
    expectNullTests(zelrHitPoint3DEpsM0_32f_M, {0, 1, 2, 3, 4}, p, p, f, m, p, len, 1);
    expectNullTests(zelrHitPoint3DEpsS0_32f_M, {1, 2, 3, 4}, kPoint, p, f, m, p, len, 1);
    expectNullTests(zelrSurfFlatNormal_32f, {0, 1, 2}, f, m, p, len);
    expectNullTests(zelrSurfSmoothNormal_32f, {0, 1, 2, 3, 4}, f, m, m, p, p, len, 4);
    expectNullTests(zelrAddMulMul_32f_AC1P3IM, {1, 2, 3, 4}, kPoint, f, p, m, p, len);
    expectNullTests(zelrDistAttenuationSO_32f_M, {1, 2, 3}, kPoint, p, m, f, len);
    expectNullTests(zelrDiv_32f_C1IM, {0, 2}, f, m, f, len);
    expectNullTests(zelrDot_32f_P3C1M, {0, 1, 2, 3}, p, p, m, f, len);
    expectNullTests(zelrDotChangeNorm_32f_IM, {0, 1, 2, 3}, p, m, p, f, len);
    expectNullTests(zelrMul_32f_C1IM, {}, f, m, f, len);
    expectNullTests(zelrMul_32f_C1P3IM, {0, 1, 2}, f, m, p, len);
  }
}

}  // namespace
}  // namespace zel::test
