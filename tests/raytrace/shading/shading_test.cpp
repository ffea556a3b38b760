/*
 * Checks ray generation and shading functions against scalar formulas written in the tests,
 * comparing bits rather than values so that the order of roundings shows. Block hands a check its
 * input and output arrays, and forEachBlock runs that check over lengths and alignments that
 * select a four-wide or a one-by-one form. The check fills its arrays, snapshots those the call
 * will overwrite, makes the call, then gives expectPlane or expectPlanes a formula grouped as the
 * expected form groups it. Edge values go through forEachCaseRay instead, which rotates them
 * through the lanes and the tail. Arrays are numbered in the order they are taken, so the count
 * passed to forEachBlock has to cover those whose alignment matters.
 */
#include <gtest/gtest.h>
#include <xmmintrin.h>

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

// Serves as the light, as the shared ray origin and as the three factors of the accumulation. Its
// components differ, so a swapped axis shows.
constexpr float kPoint[3] = {0.3f, -0.7f, 0.1f};

/// Hands out guarded arrays of random data. The one numbered `skewed` is off its 16-byte boundary.
/// Arrays that end at a faulting page are aligned only for some lengths; those that start at one
/// always are.
class Block {
 public:
  // A `skewed` of -1 displaces no array.
  Block(int rayCount, int skewed, Guard guard = Guard::After)
      : len(rayCount), skewed_(skewed), guard_(guard) {}

  const int len;

  template <class T>
  T* array(size_t count, T low, T high) {
    // An array's number is how many were handed out before it, whatever their type, so reordering
    // the allocations in a check changes which one is displaced.
    const size_t spare = std::ssize(arrays_) == skewed_ ? 1 : 0;
    auto* data = static_cast<T*>(arrays_.emplace_back((count + spare) * sizeof(T), guard_).data());
    // With the guard in front, skipping the spare element moves the start off its boundary. With
    // the guard behind, the spare stays after the data and moves the start down instead: 64 floats
    // and a spare take 260 bytes, so they begin 4 bytes below a 16-byte boundary.
    if (guard_ == Guard::Before) data += spare;
    // Outputs are filled with random data too, so an element that a function fails to write is
    // caught by the comparison.
    std::generate_n(data, count, [&] { return random_.between(low, high); });
    return data;
  }

  float* plane() { return array(len, -1.0f, 1.0f); }

  /// Values of random sign over several binades, where a regrouped sum seldom rounds alike.
  float* widePlane() {
    float* values = plane();
    for (int i = 0; i < len; ++i) values[i] = std::ldexp(values[i], random_.between(-6, 6));
    return values;
  }
  Planes3 widePlanes() { return {widePlane(), widePlane(), widePlane()}; }
  Planes3 planes() { return {plane(), plane(), plane()}; }

  /// Masks from the ends of both halves of the range and around 0. Rays 4 to 7 are all inactive,
  /// and rays 8 to 11 all have the same value.
  RayMask* mask() {
    static constexpr RayMask kValues[] = {INT32_MIN, -2, -1, 0, 1, 0x40000000, INT32_MAX};
    // Starting from index() leaves rays 4 to 7 at -2, which is inactive as a mask, and rays 8 to
    // 11 at 1, which is active. The loop redraws the others, ray 13 included.
    RayMask* values = index();
    for (int i = 0; i < len; ++i) {
      if (i < 4 || i >= 12) values[i] = kValues[random_.between(0, 6)];
    }
    return values;
  }

  /// Triangle indexes from -2 to 3, and INT32_MIN; laid out as the masks are.
  int32_t* index() {
    int32_t* values = array(len, -2, 3);
    // One whole group without a hit, then one whole group on triangle 1. The minimum keeps blocks
    // of 1 and 4 rays within bounds.
    for (int i = 4; i < std::min(len, 12); ++i) values[i] = i < 8 ? -2 : 1;
    // Shows that a miss is told by its sign, however far below 0 the index lies.
    if (len > 13) values[13] = INT32_MIN;
    return values;
  }

  // A snapshot of `len` values, needed wherever a function writes over its own input.
  template <class T>
  std::vector<T> copy(const T* plane) const {
    return {plane, plane + len};
  }
  std::array<std::vector<float>, 3> copy(Planes3 p) const { return {copy(p[0]), copy(p[1]), copy(p[2])}; }

  bool wholeGroups() const { return len % 4 == 0; }
  // For functions whose four-wide form also needs aligned arrays. With nothing displaced, whole
  // groups are enough for that: 64 floats take 256 bytes, so a plane that ends at a page still
  // starts on a 16-byte boundary.
  bool wholeAlignedGroups() const { return wholeGroups() && skewed_ < 0; }

 private:
  int skewed_;
  Guard guard_;
  Random random_;
  std::vector<GuardedBytes> arrays_;
};

/// Runs `check` on ragged blocks, on aligned ones, and with each of its `arrayCount` arrays skewed in turn;
/// then on a ragged block whose arrays are all aligned, which only its length keeps from a kernel.
template <class Check>
void forEachBlock(int arrayCount, const Check& check) {
  // 1 is a tail alone, 4 and 64 are whole groups, and 63 is fifteen groups and a tail of three.
  for (const int len : {1, 4, 63, 64}) {
    for (int skewed = -1; skewed < arrayCount; ++skewed) {
      SCOPED_TRACE(testing::Message() << len << " rays, array " << skewed << " skewed");
      // A new block for each pass restarts the numbering of arrays at 0.
      Block block(len, skewed);
      check(block);
    }
  }
  SCOPED_TRACE("63 rays, every array aligned");
  Block block(63, -1, Guard::Before);
  check(block);
}

// Lets a NaN match itself and tells -0 (0x80000000) from +0, neither of which a float comparison
// does.
uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

/// Compares bit for bit with `expected(i)`, so that the sign of a zero counts.
template <class Expected>
void expectPlane(const float* plane, int len, const Expected& expected) {
  // The assertion leaves only this function at the first wrong ray; the calling check goes on with
  // its next statement.
  for (int i = 0; i < len; ++i) ASSERT_EQ(bits(plane[i]), bits(expected(i))) << "ray " << i;
}

template <class Expected>
void expectPlanes(Planes3 planes, int len, const Expected& expected) {
  for (int k = 0; k < 3; ++k) expectPlane(planes[k], len, [&](int i) { return expected(k, i); });
}

// Sums x and y before z, the order that the checks below expect of both forms, except in the
// one-by-one reflection. Regrouping it would change the last bit of some results and fail the
// bitwise comparisons.
float dot(const auto& a, const auto& b, int i) {
  return (a[0][i] * b[0][i] + a[1][i] * b[1][i]) + a[2][i] * b[2][i];
}

// Hit minus point, so the vector leads from the light to the hit. The subtraction is done on
// copies and leaves the block's planes as the function received them.
std::array<std::vector<float>, 3> fromPoint(const Block& block, Planes3 hit) {
  auto offsets = block.copy(hit);
  for (int k = 0; k < 3; ++k) {
    for (float& value : offsets[k]) value -= kPoint[k];
  }
  return offsets;
}

TEST(RayGeneration, EyeRaysAccumulateTheirRowsOnlyFourWide) {
  // The first pixel's column and row are products that single precision may round.
  const struct {
    int32_t blockX, blockY, blockW, blockH;
  } offsets[] = {{3, 2, 20, 7},
                 {1, 2, 4, 4},
                 {0, 0, 0, 0},
                 {16777217, 1, 3, 16777217},
                 {65536, 3, 65537, 1431655766},  // Products beyond 32 bits, which must not wrap.
                 {1, 1, INT32_MAX, 4097},
                 {1, 1, 4097, INT32_MAX},
                 {-5, 3, 1000, -999}};
  Random random(11);
  // Eight offsets over 48 trials give each offset six draws of corner and steps.
  for (int trial = 0; trial < 48; ++trial) {
    const auto& o = offsets[trial % std::size(offsets)];
    float corner[3], deltaW[3], deltaH[3];
    for (int k = 0; k < 3; ++k) {
      corner[k] = std::ldexp(random.between(-1.0f, 1.0f), random.between(-3, 3));
      deltaW[k] = std::ldexp(random.between(-1.0f, 1.0f), random.between(-10, 0));
      deltaH[k] = std::ldexp(random.between(-1.0f, 1.0f), random.between(-10, 0));
    }
    // The product is formed in 64 bits and rounded once to a float. In 32 bits 3 x 1431655766 =
    // 4294967298 would wrap to 2.
    const float column = static_cast<float>(int64_t{o.blockX} * o.blockW),
                row = static_cast<float>(int64_t{o.blockY} * o.blockH);
    forEachBlock(3, [&](Block& block) {
      // Cuts the block into rows in two ways: 64 rays into 8 rows of 8 and 4 of 16, 63 into 7 of 9
      // and 63 of 1, 4 into one of 4 and 4 of 1. Each pass takes three more planes, so only those
      // of the first width, numbers 0 to 2, are ever displaced.
      for (const int width : {block.len == 64   ? 8
                              : block.len == 63 ? 9
                                                : block.len,
                              block.len == 64 ? 16 : 1}) {
        const int height = block.len / width;
        const Planes3 out = block.planes();
        ASSERT_EQ(zelrCastEye_32f(corner, deltaW, deltaH, o.blockX, o.blockY, o.blockW, o.blockH, out.data(),
                                  width, height),
                  0);
        expectPlanes(out, width * height, [&](int k, int ray) {
          // The form is chosen by the width alone. A displaced output plane is still expected to
          // hold the four-wide result.
          const int i = ray / width, j = ray % width;
          if (width % 4 != 0)
            return (deltaH[k] * (static_cast<float>(i) + row) + corner[k]) +
                   deltaW[k] * (static_cast<float>(j) + column);
          // Four wide, the start of a row is computed once and then stepped by deltaH, so rounding
          // errors add up from row to row. The one-by-one form above multiplies afresh for each
          // ray and does not carry them.
          float start = (deltaH[k] * row + corner[k]) + deltaW[k] * column;
          for (int step = 0; step < i; ++step) start += deltaH[k];
          return deltaW[k] * static_cast<float>(j) + start;
        });
      }
    });
  }
}

TEST(RayGeneration, EyeRaysGoOneByOneUnlessTheRowsAreWholeGroups) {
  const float corner[3] = {0.5f, 0, 0}, deltaW[3] = {0, 0, 0}, deltaH[3] = {0.1f, 0, 0};
  // Four rows, as many rays as whole groups hold: the four-wide form's last row starts at
  // 0.5 + 0.1 + 0.1 + 0.1, which is not 0.5 + 0.3.
  const float accumulated = ((0.5f + 0.1f) + 0.1f) + 0.1f, multiplied = 0.1f * 3.0f + 0.5f;
  ASSERT_NE(accumulated, multiplied);
  // Over four rows, widths 6, 2 and 1 give 24, 8 and 4 rays. Each total is a multiple of 4, so
  // choosing the form by the number of rays instead of the width would fail here.
  for (const auto& [width, fourWide] : {std::pair{6, false}, {2, false}, {1, false}, {8, true}, {4, true}}) {
    const GuardedArray<float> x(width * 4), y(width * 4), z(width * 4);
    float* const out[3] = {x.data(), y.data(), z.data()};
    ASSERT_EQ(zelrCastEye_32f(corner, deltaW, deltaH, 0, 0, 0, 0, out, width, 4), StatusOk);
    // The first ray of the last row. As deltaW is 0, it holds the start of that row unchanged.
    EXPECT_EQ(x[width * 3], fourWide ? accumulated : multiplied) << width;
  }
}

TEST(RayGeneration, EyeRaysTakeTheFirstPixelAsAnIntegerProduct) {
  // With a corner and steps of -0 only the sign of a zero first column or row could show. As integers,
  // 0 x -1 is +0, so the row start (-0 fy + -0) + -0 fx is -0 four wide, and so is every ray in either form.
  const float minusZero[3] = {-0.0f, -0.0f, -0.0f};
  // As a float product 0 x -1 would be -0. Four wide, -0 x -0 is then +0, which turns the row
  // start and each ray of the row into +0.
  const struct {
    int32_t blockX, blockY, blockW, blockH;
  } cases[] = {{0, 0, 1, 1},  {5, 7, 0, 0},  {0, 0, -1, 1}, {-3, 0, 0, 1},
               {0, 0, 1, -1}, {0, -2, 1, 0}, {0, 0, -1, -1}};
  for (const auto& c : cases) {
    for (const int width : {4, 3}) {
      const GuardedArray<float> x(width * 2), y(width * 2), z(width * 2);
      float* const out[3] = {x.data(), y.data(), z.data()};
      ASSERT_EQ(zelrCastEye_32f(minusZero, minusZero, minusZero, c.blockX, c.blockY, c.blockW, c.blockH, out,
                                width, 2),
                StatusOk);
      for (int i = 0; i < width * 2; ++i) {
        // The OR shows that no bit other than the sign is set in any component, and the AND below
        // that the sign is set in all three. Together they admit nothing but -0.
        EXPECT_EQ(bits(x[i]) | bits(y[i]) | bits(z[i]), 0x80000000u);
        EXPECT_EQ(bits(x[i]) & bits(y[i]) & bits(z[i]), 0x80000000u)
            << c.blockX << ' ' << c.blockY << ' ' << c.blockW << ' ' << c.blockH << ' ' << width << ' ' << i;
      }
    }
  }
}

TEST(RayGeneration, ReflectionSumsInTheOrderOfItsWidth) {
  forEachBlock(10, [](Block& block) {
    const Planes3 d = block.widePlanes(), n = block.widePlanes(), out = block.planes();
    RayMask* mask = block.mask();
    // n_x (s + s) = 3 x 2^-149 is exact, but twice n_x s would round 1.5 x 2^-149 first.
    const int last = block.len - 1;
    for (int k = 0; k < 3; ++k) d[k][last] = k == 2 ? 1.5f : 0, n[k][last] = k == 0 ? 0x1p-149f : k == 2;
    // The special rays are made active because an inactive one returns 0 whatever the arithmetic,
    // which would hide the case.
    mask[last] = 0;
    // 1 + (2^-24 + 2^-24) is 1 + 2^-23, while (1 + 2^-24) + 2^-24 is 1: the forms part at any length.
    if (last > 0) {
      // With x and y summed first, s is 1 and the x result is 1 - 2 = -1. With y and z first, s is
      // 1 + 2^-23 and the result is -(1 + 2^-22).
      for (int k = 0; k < 3; ++k) d[k][0] = k == 0 ? 1 : 0x1p-24f, n[k][0] = 1;
      mask[0] = 0;
    }
    // d = -0 makes d . n = -0, and -0 - n (-0 + -0) is +0.
    if (last > 1) {
      for (int k = 0; k < 3; ++k) d[k][last / 2] = -0.0f, n[k][last / 2] = 0.5f;
      mask[last / 2] = 0;
    }
    ASSERT_EQ(zelrCastReflectionRay_32f(d.data(), mask, n.data(), out.data(), block.len), StatusOk);
    expectPlanes(out, block.len, [&](int k, int i) {
      // The length alone decides the grouping here, so displaced arrays of whole groups still
      // follow dot(). One by one, y and z are summed before x.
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
    // Every fifth ray gets a normal along x of at most 0.003. The hit's x offset from the light
    // lies between -1.3 and 0.7, so the facing stays below 0.004 in magnitude and falls on both
    // sides of the threshold.
    for (int i = 2; i < block.len; i += 5) n[0][i] *= 3e-3f, n[1][i] = n[2][i] = 0;  // Grazing light.
    // Rays 3, 32 and 61 of a long block, which are different lanes; in a block of 63 the last of
    // them is in the tail. A NaN product is not above 0, so these rays end up unlit.
    for (int i = 3; i < block.len; i += 29) dotRay[i] = kNaN;
    // An inactive value other than -1, so that a mask left alone can be told from one that was
    // rewritten.
    mask[block.len - 1] = -2;
    // The mask is both input and output, and the expected values depend on what it held before the
    // call.
    const auto before = block.copy(mask);
    ASSERT_EQ(zelrCastShadowSO_32f(kPoint, dotRay, n.data(), hit.data(), mask, cosine, out.data(), block.len),
              0);

    const auto v = fromPoint(block, hit);
    // A ray stays lit if it was active, if the light is not too near the surface plane, and if
    // both dot products have the same sign, which puts eye and light on the same side. Both signs
    // may be negative.
    const auto lit = [&](int i) {
      return before[i] >= 0 && std::abs(dot(v, n, i)) >= 0.0017453292f && dotRay[i] * dot(v, n, i) > 0;
    };
    // The cosine loses its sign, while the direction keeps the one from light to hit. Unlit rays
    // get +0 in both.
    expectPlane(cosine, block.len, [&](int i) { return lit(i) ? std::abs(dot(v, n, i)) : 0; });
    expectPlanes(out, block.len, [&](int k, int i) { return lit(i) ? v[k][i] : 0; });
    for (int i = 0; i < block.len; ++i) {
      // Whole groups write -1 over any inactive mask, but the tail leaves such a ray as it was. In
      // a block of 63, rays 60 to 62 are the tail, so the -2 in ray 62 survives; in a block of 64
      // the last ray becomes -1.
      const bool inactiveInTail = before[i] < 0 && i >= block.len / 4 * 4;
      EXPECT_EQ(mask[i], lit(i) || inactiveInTail ? before[i] : -1) << "ray " << i;
    }
  });
}

/// Calls `check(len, at)`, `at(ray)` being the case that a ray holds: every case in every lane of a
/// group and in the tail, for a length of whole groups and one of three rays more. Rays beyond the
/// cases repeat the last.
template <class Case, size_t kCount>
void forEachCaseRay(const Case (&cases)[kCount], const auto& check) {
  // Rounds the number of cases up to whole groups: 10 cases give lengths of 12 and 15.
  const int groups = static_cast<int>(kCount + 3) / 4 * 4;
  for (const int len : {groups, groups + 3}) {
    // Each pass shifts the cases by one ray, so a case meets different neighbours in its group as
    // well as different lanes.
    for (int first = 0; first < len; ++first) {
      SCOPED_TRACE(testing::Message() << len << " rays from case " << first);
      check(len,
            [&](int ray) -> const Case& { return cases[std::min<size_t>((ray + first) % len, kCount - 1)]; });
    }
  }
}

TEST(RayGeneration, ShadowRaysNeedAFacingOfATenthOfADegreeAndAPositiveProduct) {
  constexpr float kLeast = 0.0017453292f;
  const struct {
    float dotRay, facing;
    bool lit;
  } cases[] = {{1, kLeast, true},
               {1, std::nextafter(kLeast, 0.0f), false},
               {-1, -kLeast, true},
               {-1, std::nextafter(-kLeast, 0.0f), false},
               {1, 0.001f, false},
               {1, -0.001f, false},  // Neither test passes.
               {0, 0, false},
               {-0.5f, -2, true},
               {0, 1, false},
               {-0.0f, 1, false},
               {0x1p-149f, 0.01f, false},  // The product rounds to 0.
               {kInfinity, 1, true},
               {kNaN, 1, false},
               {1, kNaN, false},
               {1, -1, false},
               {-1, 1, false}};
  const float light[3] = {0, 0, 0};
  forEachCaseRay(cases, [&](int len, const auto& at) {
    const GuardedArray<float> dotRay(len), nx(len), ny(len), nz(len), hx(len), hy(len), hz(len), cosine(len);
    const GuardedArray<float> dx(len), dy(len), dz(len);
    const GuardedArray<RayMask> mask(len);
    // With the light at the origin and the normal (1, 0, 0), the dot product is exactly `facing`.
    // The 7 in y adds nothing to it but must appear in the direction of a lit ray and be cleared
    // for an unlit one.
    for (int i = 0; i < len; ++i) dotRay[i] = at(i).dotRay, nx[i] = 1, hx[i] = at(i).facing, hy[i] = 7;
    const float* normal[3] = {nx.data(), ny.data(), nz.data()};
    const float* hit[3] = {hx.data(), hy.data(), hz.data()};
    float* const dir[3] = {dx.data(), dy.data(), dz.data()};
    ASSERT_EQ(zelrCastShadowSO_32f(light, dotRay.data(), normal, hit, mask.data(), cosine.data(), dir, len),
              0);
    for (int i = 0; i < len; ++i) {
      const bool lit = at(i).lit;
      EXPECT_EQ(mask[i], lit ? 0 : -1) << "ray " << i;
      EXPECT_EQ(bits(cosine[i]), bits(lit ? std::abs(at(i).facing) : 0)) << "ray " << i;
      EXPECT_EQ(bits(dx[i]), bits(lit ? at(i).facing : 0)) << "ray " << i;
      EXPECT_EQ(bits(dy[i]), bits(lit ? 7 : 0)) << "ray " << i;
      EXPECT_EQ(bits(dz[i]), 0u) << "ray " << i;  // The hit's z is the light's: 0 - 0 is +0.
    }
  });
}

TEST(RayGeneration, HitPointsMultiplyInTheOrderOfTheirWidth) {
  constexpr float kEps = 0.999f;
  for (const bool ownOrigins : {false, true}) {
    forEachBlock(ownOrigins ? 11 : 8, [&](Block& block) {
      const Planes3 d = block.widePlanes(), out = block.planes();
      const float* t = block.widePlane();
      const RayMask* mask = block.mask();
      // Taken last, as arrays 8 to 10, so that the single-origin runs, which do not read them,
      // displace only the first eight.
      const Planes3 origin = block.planes();
      const int len = block.len;
      // The one origin is read as a point: whether it is on a 16-byte boundary plays no part.
      alignas(16) float points[4];
      for (const int skew : {0, 1}) {
        std::copy_n(kPoint, 3, points + skew);
        ASSERT_EQ(ownOrigins
                      ? zelrHitPoint3DEpsM0_32f_M(origin.data(), d.data(), t, mask, out.data(), len, kEps)
                      : zelrHitPoint3DEpsS0_32f_M(points + skew, d.data(), t, mask, out.data(), len, kEps),
                  StatusOk);
        expectPlanes(out, len, [&](int k, int i) {
          // The four-wide form scales by t first and the other by kEps first, which can differ in
          // the last bit. Both the length and the alignment of the planes decide which one is
          // used.
          const float travel = block.wholeAlignedGroups() ? (d[k][i] * t[i]) * kEps : (d[k][i] * kEps) * t[i];
          return mask[i] < 0 ? 0 : travel + (ownOrigins ? origin[k][i] : kPoint[k]);
        });
      }
    });
  }
  // A travel of -0 from an origin of -0 ends at -0, one at a time and four wide, from either origin.
  for (const int len : {1, 4}) {
    // Any +0 added on the way would turn the sum into +0, since -0 + 0 is +0.
    const GuardedArray<float> zeros(std::vector<float>(len, -0.0f)), t(std::vector<float>(len, 1));
    const GuardedArray<float> x(len), y(len), z(len);
    const GuardedArray<RayMask> mask(len);
    const float* planes[3] = {zeros.data(), zeros.data(), zeros.data()};
    float* const out[3] = {x.data(), y.data(), z.data()};
    const float origin[3] = {-0.0f, -0.0f, -0.0f};
    for (const bool ownOrigins : {false, true}) {
      ASSERT_EQ(ownOrigins ? zelrHitPoint3DEpsM0_32f_M(planes, planes, t.data(), mask.data(), out, len, 1)
                           : zelrHitPoint3DEpsS0_32f_M(origin, planes, t.data(), mask.data(), out, len, 1),
                StatusOk);
      for (int i = 0; i < len; ++i) EXPECT_EQ(bits(x[i]) & bits(y[i]) & bits(z[i]), 0x80000000u) << len;
    }
  }
}

TEST(Shading, FlatNormalsAreCopiedBitForBit) {
  forEachBlock(5, [](Block& block) {
    // Four normals, one for each valid index from 0 to 3.
    float* normals = block.array(4 * 3, -1.0f, 1.0f);
    const uint32_t signallingNaN = 0x7fa00001;
    // Element 4 is the y of normal 1, which rays 8 to 11 all use. Arithmetic on a signalling NaN
    // would make it quiet and change its bits, so it is stored with memcpy and compared with
    // memcmp.
    std::memcpy(&normals[4], &signallingNaN, sizeof(float));
    const int32_t* index = block.index();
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

/// The processor's reciprocal-square-root estimate, which varies by processor but not by call.
float estimatedReciprocalRoot(float value) { return _mm_cvtss_f32(_mm_rsqrt_ps(_mm_set1_ps(value))); }

/// A blended normal made unit: one at a time by a division by the root, four wide by the
/// estimate and one Newton-Raphson step. At or below 2^-23 the squared length has no direction.
std::array<float, 3> unitNormal(const std::array<float, 3>& n, bool fourWide) {
  const float squared = (n[0] * n[0] + n[1] * n[1]) + n[2] * n[2];
  if (!fourWide) {
    // The comparison is strict, so a squared length of exactly 2^-23 still gets a direction here,
    // though not four wide. A rejected normal becomes +0 in each component.
    if (squared < 0x1p-23f) return {0, 0, 0};
    const float length = std::sqrt(squared);
    return {n[0] / length, n[1] / length, n[2] / length};
  }
  // An estimate of 0 makes the refined factor 0 x 3 = 0. The components are then multiplied by 0
  // rather than replaced, so a negative one comes out as -0, unlike in the one-by-one form.
  const float estimate = 0x1p-23f < squared ? estimatedReciprocalRoot(squared) : 0;
  // The step brings the estimate closer to the true reciprocal root: for a squared length of 4 and
  // an estimate of 0.49 it gives 0.245 x (3 - 0.9604) = 0.4997. Its grouping has to stay as it is
  // for the bits to match.
  const float refined = (0.5f * estimate) * (3 - squared * (estimate * estimate));
  return {n[0] * refined, n[1] * refined, n[2] * refined};
}

TEST(Shading, SmoothNormalsAreUnitBlendsOrZero) {
  constexpr int kStride = 5;
  forEachBlock(8, [](Block& block) {
    float* normals = block.array(8 * 3, -1.0f, 1.0f);
    // Corner indexes are drawn from 1 to 7, which keeps normal 0 for triangle 0 alone. The stride
    // of 5 leaves two words after each triangle's corners that the expected blend does not use.
    int32_t* triangles = block.array(4 * kStride, 1, 7);
    // The squared length is about 3 x 10^-8, below 2^-23, which is about 1.2 x 10^-7.
    std::fill_n(normals, 3, 1e-4f);  // Too short to have a direction, and all that triangle 0 has.
    std::fill_n(triangles, 3, 0);
    const int32_t* index = block.index();
    float* const uv[2] = {block.array(block.len, 0.0f, 0.5f), block.array(block.len, 0.0f, 0.5f)};
    for (int i = 0; i < block.len; ++i) {
      // Rays 4 to 7, for example, get NaN in u, NaN in v, infinity in u and infinity in v.
      // Multiplying such a blend by 0 would leave NaN, so zeros can only come from replacing the
      // result.
      if (index[i] < 0) uv[i % 2][i] = i % 4 < 2 ? kNaN : kInfinity;  // Rays without a hit still get zeros.
    }
    const Planes3 out = block.planes();
    ASSERT_EQ(zelrSurfSmoothNormal_32f(normals, triangles, index, uv, out.data(), block.len, kStride), 0);

    expectPlanes(out, block.len, [&](int k, int i) {
      if (index[i] < 0) return 0.0f;
      std::array<float, 3> n;
      const float u = uv[0][i], v = uv[1][i];
      for (int c = 0; c < 3; ++c) {
        const auto corner = [&](int t) { return normals[3 * triangles[index[i] * kStride + t] + c]; };
        // u weighs corner 0, v corner 1 and the remainder corner 2. The products of corners 0 and
        // 1 are added to each other before that of corner 2 joins them.
        n[c] = ((1 - u) - v) * corner(2) + (v * corner(1) + u * corner(0));
      }
      return unitNormal(n, block.wholeAlignedGroups())[k];
    });
  });
}

TEST(Shading, SmoothNormalsKeepADirectionFromASquaredLengthOf2ToTheMinus23OneByOne) {
  // Blends with u = 1 of a normal whose squared length is one float step below, at and above 2^-23.
  const float side = 0x1p-12f;
  // With x at 2^-12, a second component of 2^-12 makes the squared length 2^-24 + 2^-24 = 2^-23,
  // the value on which the two forms disagree.
  const struct {
    float second;
    bool oneByOne, fourWide;  // Whether each form finds a direction.
  } cases[] = {{std::nextafter(side, 0.0f), false, false},
               {side, true, false},
               {std::nextafter(side, 1.0f), true, true}};
  for (const auto& c : cases) {
    for (const int len : {8, 7}) {
      const std::array<float, 3> n = {side, -c.second, 0};
      // The first normal is the one under test. The fourth is named by no corner and brings the
      // array to 48 bytes, a multiple of 16, so that it can end at a page and still start aligned.
      const GuardedArray<float> normals(std::vector<float>{n[0], n[1], n[2], 1, 1, 1, 1, 1, 1, 0, 0, 0});
      const GuardedArray<int32_t> triangles(std::vector<int32_t>{0, 1, 2, 0});
      const GuardedArray<int32_t> index(len);
      // u = 1 and v = 0 give corner 2 a weight of (1 - 1) - 0 = 0, so the blend is exactly normal
      // 0.
      const GuardedArray<float> u(std::vector<float>(len, 1)), v(len), x(len), y(len), z(len);
      float* const uv[2] = {u.data(), v.data()};
      float* const out[3] = {x.data(), y.data(), z.data()};
      ASSERT_EQ(zelrSurfSmoothNormal_32f(normals.data(), triangles.data(), index.data(), uv, out, len, 4), 0);
      const bool fourWide = len % 4 == 0;
      // The four-wide expectation holds only for aligned arrays, so this fails first if a change
      // in the array sizes breaks the alignment.
      ASSERT_TRUE(!fourWide || (isAligned(normals.data()) && isAligned(x.data()) && isAligned(u.data())));
      const auto expected = unitNormal(n, fourWide);
      // Checks the model against the table, so that the model and the function cannot agree on a
      // wrong threshold unnoticed.
      EXPECT_EQ(expected[0] != 0, fourWide ? c.fourWide : c.oneByOne);
      for (int i = 0; i < len; ++i) {
        EXPECT_EQ(bits(x[i]), bits(expected[0])) << c.second << ' ' << len;
        EXPECT_EQ(bits(y[i]), bits(expected[1])) << c.second << ' ' << len;
        EXPECT_EQ(bits(z[i]), bits(expected[2])) << c.second << ' ' << len;
      }
    }
  }
}

TEST(Shading, DotProductsAndNormalsThatFaceTheRay) {
  forEachBlock(8, [](Block& block) {
    const Planes3 d = block.widePlanes(), n = block.widePlanes();
    const RayMask* mask = block.mask();
    float* out = block.plane();
    // The second call turns normals in place, so both expectations are computed from the values
    // before it.
    const auto before = block.copy(n);
    const auto product = [&](int i) { return mask[i] < 0 ? 0 : dot(d, before, i); };
    ASSERT_EQ(zelrDot_32f_P3C1M(d.data(), n.data(), mask, out, block.len), StatusOk);
    expectPlane(out, block.len, product);
    ASSERT_EQ(zelrDotChangeNorm_32f_IM(d.data(), mask, n.data(), out, block.len), StatusOk);
    // A positive product is negated along with its normal, so no result is above 0. An inactive
    // ray has a product of 0, and its normal stays as it was.
    expectPlane(out, block.len, [&](int i) { return product(i) > 0 ? -product(i) : product(i); });
    expectPlanes(n, block.len, [&](int k, int i) { return product(i) > 0 ? -before[k][i] : before[k][i]; });
  });
}

TEST(Shading, AttenuationIsTheDistanceButAtLeastOne) {
  forEachBlock(5, [](Block& block) {
    const Planes3 hit = block.widePlanes();
    const RayMask* mask = block.mask();
    float* out = block.plane();
    ASSERT_EQ(zelrDistAttenuationSO_32f_M(kPoint, hit.data(), mask, out, block.len), StatusOk);
    const auto v = fromPoint(block, hit);
    // An inactive ray gets 1 rather than 0, so dividing by its attenuation changes nothing.
    expectPlane(out, block.len,
                [&](int i) { return mask[i] < 0 ? 1 : std::max(1.0f, std::sqrt(dot(v, v, i))); });
  });
}

TEST(Shading, AttenuationTakesTheRootFromASquaredDistanceOf1) {
  const float below = std::nextafter(1.0f, 0.0f), above = std::nextafter(1.0f, 2.0f);
  const struct {
    float x, y;  // From the light.
    uint32_t attenuation;
  } cases[] = {{below, 0x1p-12f, bits(1)},  // (1 - 2^-23) + 2^-24: its root would round to 1 - 2^-24.
               {1, 0, bits(1)},
               {above, 0, bits(above)},
               {-3, 0, bits(3)},
               {0.5f, 0, bits(1)},
               {0, 0, bits(1)},
               {kNaN, 0, bits(1)},
               {-kInfinity, 1, bits(kInfinity)}};
  // Confirms the premise of the first case in single precision: the root is still below 1, so the
  // expected 1 comes from the lower limit and not from rounding.
  ASSERT_EQ(std::sqrt(below * below + 0x1p-24f), below);
  const float light[3] = {0, 0, 8};
  forEachCaseRay(cases, [&](int len, const auto& at) {
    const GuardedArray<float> x(len), y(len), z(std::vector<float>(len, light[2])), out(len);
    const GuardedArray<RayMask> mask(len);
    // The light's z of 8 is also the z of every hit, so only x and y contribute to the distance,
    // provided that the light is subtracted.
    for (int i = 0; i < len; ++i) x[i] = at(i).x + light[0], y[i] = at(i).y + light[1];
    const float* hit[3] = {x.data(), y.data(), z.data()};
    ASSERT_EQ(zelrDistAttenuationSO_32f_M(light, hit, mask.data(), out.data(), len), StatusOk);
    for (int i = 0; i < len; ++i) EXPECT_EQ(bits(out[i]), at(i).attenuation) << "ray " << i;
  });
}

TEST(Shading, NormalsTurnOnlyForAPositiveCosine) {
  // The two tiny cases lie on either side of underflow: 2^-74 x 2^-74 = 2^-148 is still a positive
  // denormal and turns the normal, while 2^-76 x 2^-76 = 2^-152 rounds to 0 and does not.
  const struct {
    float d, n;  // All three components, but a normal's z is +0 where `zeroZ` says so.
    bool turns, zeroZ = false;
  } cases[] = {
      {1, -0.0f, false},  {1, 0, false},       {0x1p-74f, 0x1p-74f, true}, {0x1p-76f, 0x1p-76f, false},
      {-1, 1, false},     {1, 1, true},        {kNaN, 1, false},           {-kInfinity, -1, true},
      {1, 1, true, true}, {1, -1, false, true}};
  forEachCaseRay(cases, [&](int len, const auto& at) {
    std::array<GuardedArray<float>, 3> d{GuardedArray<float>(len), GuardedArray<float>(len),
                                         GuardedArray<float>(len)};
    std::array<GuardedArray<float>, 3> n{GuardedArray<float>(len), GuardedArray<float>(len),
                                         GuardedArray<float>(len)};
    const GuardedArray<RayMask> mask(len);
    const GuardedArray<float> out(len);
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < len; ++i) d[k][i] = at(i).d, n[k][i] = k == 2 && at(i).zeroZ ? 0 : at(i).n;
    }
    const float* direction[3] = {d[0].data(), d[1].data(), d[2].data()};
    float* const normal[3] = {n[0].data(), n[1].data(), n[2].data()};
    ASSERT_EQ(zelrDotChangeNorm_32f_IM(direction, mask.data(), normal, out.data(), len), StatusOk);
    for (int i = 0; i < len; ++i) {
      const float nz = at(i).zeroZ ? 0 : at(i).n;
      const float cosine = (at(i).d * at(i).n + at(i).d * at(i).n) + at(i).d * nz;
      // Ties the table's `turns` to the sum actually computed, so a case whose rounding was
      // misjudged fails here.
      EXPECT_EQ(cosine > 0, at(i).turns);
      EXPECT_EQ(bits(out[i]), bits(at(i).turns ? -cosine : cosine)) << "ray " << i;
      for (int k = 0; k < 3; ++k) {
        const float before = k == 2 ? nz : at(i).n;
        EXPECT_EQ(bits(n[k][i]), bits(at(i).turns ? -before : before)) << "ray " << i;  // -(+0) is -0.
      }
    }
  });
}

TEST(Shading, InactiveProductsKeepTheirSignExceptInAlignedGroupsOfThreePlanes) {
  forEachBlock(5, [](Block& block) {
    float* src = block.plane();
    const RayMask* mask = block.mask();
    const Planes3 values = block.planes();
    for (int i = 3; i < block.len; i += 7) {  // The product overflows: an inactive ray receives NaN.
      // 1e30 x -1e30 overflows to minus infinity, and minus infinity times the 0 of an inactive
      // ray is NaN.
      src[i] = 1e30f;
      for (float* plane : values) plane[i] = -1e30f;
    }
    auto before = block.copy(values);
    // The mask acts as a factor of 0 or 1 after the product, so an inactive ray with a negative
    // product ends at -0. The snapshot is captured by reference, and refreshing `before` updates
    // this formula too.
    const auto masked = [&](int k, int i) { return (before[k][i] * src[i]) * (mask[i] < 0 ? 0.0f : 1.0f); };
    ASSERT_EQ(zelrMul_32f_C1IM(src, mask, values[0], block.len), StatusOk);
    expectPlane(values[0], block.len, [&](int i) { return masked(0, i); });

    // The first call has changed values[0], so the second needs a new snapshot.
    before = block.copy(values);
    ASSERT_EQ(zelrMul_32f_C1P3IM(src, mask, values.data(), block.len), StatusOk);
    // Only the aligned four-wide form clears inactive rays to +0; otherwise the signed zeros and
    // NaN of the masked product remain.
    expectPlanes(values, block.len,
                 [&](int k, int i) { return block.wholeAlignedGroups() && mask[i] < 0 ? 0 : masked(k, i); });
  });
}

TEST(Shading, AccumulationMultipliesInTheOrderOfItsKernel) {
  forEachBlock(8, [](Block& block) {
    const float* src = block.plane();
    const RayMask* mask = block.mask();
    const Planes3 sums = block.widePlanes(), src2 = block.widePlanes();
    // Adding a masked term of +0 would turn -0 into +0, so this shows whether an inactive sum is
    // really left alone.
    for (int i = 2; i < block.len; i += 5) sums[i % 3][i] = -0.0f;  // An inactive ray keeps it.
    // The planes of src2 are not part of the condition: displacing one of them, arrays 5 to 7,
    // still leaves the kernel's order of multiplication. The kernel multiplies by the constant
    // factor last, the other form first.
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
  // A NaN over 0 gives the same bits as 0 over 0 and a warning, while a NaN divisor gives kNaN's
  // own bits and none. A mask of 7 is active, and an inactive ray with a zero divisor yields 0
  // without a warning.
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
               {0x1p-130f, 0x1p-149f, 0, bits(0x1p19f), StatusOk},  // A denormal divisor is not 0.
               {-0.0f, 0, 0, 0xffc00000, StatusDivideByZero},
               {-3, 0, -1, 0, StatusOk}};
  for (const auto& c : cases) {
    for (const int ray : {2, 4}) {  // In the group of four, and in the tail.
      // The rays around the case compute 4 / 2 = 2, which shows that a zero divisor does not stop
      // or disturb the rest of the block.
      const GuardedArray<float> values(std::vector(5, 4.0f)), divisors(std::vector(5, 2.0f));
      const GuardedArray<RayMask> mask(5);
      values[ray] = c.dividend, divisors[ray] = c.divisor, mask[ray] = c.mask;
      EXPECT_EQ(zelrDiv_32f_C1IM(divisors.data(), mask.data(), values.data(), 5), c.status);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(bits(values[i]), i == ray ? c.quotient : bits(2)) << c.dividend;
    }
  }
  float value = -3, zero = 0;
  RayMask active = 0;
  EXPECT_EQ(zelrDiv_32f_C1IM(&zero, &active, &value, 1), StatusDivideByZero);  // One ray, in no group.
  EXPECT_EQ(value, -kInfinity);
  forEachBlock(3, [](Block& block) {
    const float* divisors = block.widePlane();
    const RayMask* mask = block.mask();
    float* values = block.widePlane();
    const auto before = block.copy(values);
    // StatusOk relies on the random divisors of active rays not being 0.
    ASSERT_EQ(zelrDiv_32f_C1IM(divisors, mask, values, block.len), StatusOk);
    expectPlane(values, block.len, [&](int i) { return mask[i] < 0 ? 0 : before[i] / divisors[i]; });
  });
}

/// `function` must reject a null in each of the `tested` places, and otherwise succeed.
template <class... Parameters>
void expectNullTests(StatusCode (*function)(Parameters...), std::initializer_list<int> tested,
                     std::type_identity_t<Parameters>... arguments) {
  // The arguments must be valid as they stand; otherwise a rejection below could not be put down
  // to the null. Their types come from the function pointer alone, so arrays and constants convert
  // as in a direct call.
  EXPECT_EQ(function(arguments...), StatusOk);
  for (const int place : tested) {
    // A new tuple for each place means that just one argument is null at a time.
    std::tuple<Parameters...> withNull{arguments...};
    int next = 0;
    // The fold visits the arguments from left to right and counts them from 0, numbers included. A
    // place must name a pointer, because a number there would merely become 0.
    std::apply([&](auto&... each) { ((each = next++ == place ? Parameters{} : each), ...); }, withNull);
    EXPECT_EQ(std::apply(function, withNull), StatusNullPointer) << "argument " << place;
  }
}

TEST(Shading, RejectsNullPointersAndTouchesNoRayOfAnEmptyBlock) {
  const GuardedArray<float> noValues(0);
  const GuardedArray<RayMask> noMasks(0);
  // Points into an array of no elements beside a faulting page, so touching even one ray would
  // crash the test.
  float* const f = noValues.data();
  float* const p[3] = {f, f, f};
  RayMask* const m = noMasks.data();
  // -4 is a multiple of 4 and -3 is not, so a negative length meets both ways of choosing a form.
  for (const int len : {0, -3, -4, INT32_MIN}) {
    expectNullTests(zelrCastEye_32f, {7}, kPoint, kPoint, kPoint, 0, 0, 4, 4, p, len, 4);
    // The grid is also empty when only its height is 0 or less, even with a width of one whole
    // group.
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
    // The empty list leaves only the call with valid arguments, as this function is not expected
    // to reject a null.
    expectNullTests(zelrMul_32f_C1IM, {}, f, m, f, len);
    expectNullTests(zelrMul_32f_C1P3IM, {0, 1, 2}, f, m, p, len);
    // Points are not tested: with no ray to cast, a null point is never read.
    const float* none = nullptr;
    EXPECT_EQ(zelrCastEye_32f(none, none, none, 0, 0, 4, 4, p, len, 4), StatusOk);
    EXPECT_EQ(zelrCastShadowSO_32f(none, f, p, p, m, f, p, len), StatusOk);
    EXPECT_EQ(zelrHitPoint3DEpsS0_32f_M(none, p, f, m, p, len, 1), StatusOk);
    EXPECT_EQ(zelrAddMulMul_32f_AC1P3IM(none, f, p, m, p, len), StatusOk);
    EXPECT_EQ(zelrDistAttenuationSO_32f_M(none, p, m, f, len), StatusOk);
    // The one-plane product tests no pointer, and the division not its mask.
    EXPECT_EQ(zelrMul_32f_C1IM(nullptr, nullptr, nullptr, len), StatusOk);
    EXPECT_EQ(zelrDiv_32f_C1IM(f, nullptr, f, len), StatusOk);
  }
}

}  // namespace
}  // namespace zel::test
