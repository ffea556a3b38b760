/// The remap and the warp by element type, and a double-precision model of what they sample.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <optional>
#include <tuple>

#include "support/guarded.h"
#include "support/random.h"
#include "zelrt.h"

namespace zel::test {

inline constexpr int32_t kCodes[] = {InterNearest, InterLinear,     InterCubic,
                                     InterBSpline, InterCatmullRom, InterCubicBC};
// Fits all the voxel types, so one value can mark unwritten voxels in each of them.
inline constexpr int kBackground = 77;
inline constexpr Cuboid kEverything{0, 0, 0, INT32_MAX, INT32_MAX, INT32_MAX};
inline constexpr AffineCoeffs3D kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

using VoxelTypes = testing::Types<uint8_t, uint16_t, float>;
using Point = std::array<double, 3>;

// The three volumes share one size and layout, which is why remap can pass the step of x for all
// of them.
struct Maps {
  GuardedVolume<float> x, y, z;

  /// Filled with `pointAt(X, Y, Z)`.
  template <class PointAt>
  Maps(VolumeSize size, const PointAt& pointAt, VolumeLayout layout = {})
      : x(size, 0, layout), y(size, 0, layout), z(size, 0, layout) {
    x.forEach([&](int i, int j, int k) {
      const Point point = pointAt(i, j, k);
      x(i, j, k) = static_cast<float>(point[0]);
      y(i, j, k) = static_cast<float>(point[1]);
      z(i, j, k) = static_cast<float>(point[2]);
    });
  }

  // Returns the stored floats, not the doubles that pointAt gave, so a Maps handed to matchesModel
  // is sampled at the very coordinates the remap read.
  Point operator()(int i, int j, int k) const { return {x(i, j, k), y(i, j, k), z(i, j, k)}; }
};

/// A voxel's size happens to tell the three types apart.
template <class T>
StatusCode remap(const GuardedVolume<T>& src, Cuboid region, const Maps& maps, GuardedVolume<T>& dst,
                 int32_t code) {
  // Sizes of 1, 2 and 4 bytes halve to the tuple indices 0, 1 and 2.
  const auto entry =
      std::get<sizeof(T) / 2>(std::tuple(&zelrRemap_8u_C1PV, &zelrRemap_16u_C1PV, &zelrRemap_32f_C1PV));
  return entry(src.planes(), src.size(), src.step(), region, maps.x.planes(), maps.y.planes(),
               maps.z.planes(), maps.x.step(), dst.planes(), dst.step(), dst.size(), code);
}

template <class T>
StatusCode warpAffine(const GuardedVolume<T>& src, Cuboid region, GuardedVolume<T>& dst, Cuboid dstRegion,
                      const AffineCoeffs3D& coeffs, int32_t code) {
  const auto entry = std::get<sizeof(T) / 2>(
      std::tuple(&zelrWarpAffine_8u_C1PV, &zelrWarpAffine_16u_C1PV, &zelrWarpAffine_32f_C1PV));
  return entry(src.planes(), src.size(), src.step(), region, dst.planes(), dst.step(), dstRegion, &coeffs,
               code);
}

template <class T>
GuardedVolume<T> noise(VolumeSize size, VolumeLayout layout = {}) {
  GuardedVolume<T> volume(size, 0, layout);
  Random random;
  volume.generate([&](int, int, int) { return random.value<T>(); });
  return volume;
}

inline Point transformed(const AffineCoeffs3D& matrix, double x, double y, double z) {
  // Keep the order of the additions: another order can round differently and push a point across a
  // face of the region.
  const auto row = [&](const double* c) { return ((c[1] * y + c[3]) + c[2] * z) + c[0] * x; };
  return {row(matrix.c[0]), row(matrix.c[1]), row(matrix.c[2])};
}

inline double cubicKernel(int32_t code, double d) {
  // Expects a distance, so d must not be negative. The cut-off also serves tapsOf, which asks for
  // 2.01 when a tap lies exactly 2 away.
  if (d >= 2) return 0;
  switch (code) {
    case InterCubic:
      return d < 1 ? (d + 1) * (d - 1) * (d - 2) / 2 : -(d - 1) * (d - 2) * (d - 3) / 6;
    case InterBSpline:
      // At a whole coordinate the weights are 1/6, 2/3 and 1/6, so this kernel smooths even there.
      return d < 1 ? 2.0 / 3 - d * d * (2 - d) / 2 : (2 - d) * (2 - d) * (2 - d) / 6;
    case InterCatmullRom:
      return d < 1 ? 1 + d * d * (1.5 * d - 2.5) : (1 - d) * (2 - d) * (2 - d) / 2;
    default:
      return (d < 1 ? 5 + d * d * (5.7 * d - 10.2) : (2.8 - 2.3 * d) * (2 - d) * (2 - d)) / 6;
  }
}

struct Tap {
  int index;
  double weight;
};

inline std::vector<Tap> tapsOf(int32_t code, double u, int last) {
  // Truncating equals rounding down only because u is not negative; modelValue calls this just for
  // points inside the region.
  const int i = static_cast<int>(u);
  if (code == InterNearest) return {{static_cast<int>(std::nearbyint(u)), 1}};
  if (code == InterLinear) return {{i, 1 - (u - i)}, {std::min(i + 1, last), u - i}};
  std::vector<Tap> taps;
  // Taps below the region are still read, as only index 0 stops them, while the region's last
  // index stops them above. With i == 0 the upper limit is 2 instead, so a region one column wide
  // reads columns 0, 0, 1 and 2.
  for (int index = i - 1; index <= i + 2; ++index) {
    // Models a kernel table with 100 entries per voxel. For u = 3.456 the tap at 3 has place 45.6,
    // so its weight lies 0.6 of the way from the kernel at 0.45 to that at 0.46.
    const double place = std::abs(index - u) * 100, entry = std::floor(place);
    taps.push_back(
        {std::clamp(index, 0, i == 0 ? 2 : last),
         std::lerp(cubicKernel(code, entry / 100), cubicKernel(code, (entry + 1) / 100), place - entry)});
  }
  return taps;
}

/// The value at a point before it is rounded, or nothing if the point is outside the region.
template <class T>
std::optional<double> modelValue(const GuardedVolume<T>& src, Cuboid region, Point point, int32_t code) {
  const int size[] = {src.size().width, src.size().height, src.size().depth};
  const int first[] = {region.x, region.y, region.z}, extent[] = {region.width, region.height, region.depth};
  const int side = std::min({size[0], size[1], size[2]});
  // Relies on nearest and linear having the lowest codes. The volume's shortest side decides, not
  // the region's: 6 x 3 x 2 falls to linear, while a region one column wide in 5 x 5 x 5 stays
  // cubic.
  if (side < 4) code = std::min<int32_t>(code, side < 2 ? InterNearest : InterLinear);

  std::vector<Tap> taps[3];
  for (int axis = 0; axis < 3; ++axis) {
    // Taking the minimum before adding first avoids overflow with huge extents. An extent of 100
    // from 3 in a size of 9 gives 3 + 6 - 1 = 8.
    const int last = first[axis] + std::min(extent[axis], size[axis] - first[axis]) - 1;
    // Negated so that NaN, which fails every comparison, counts as outside. Both faces are inside.
    if (!(point[axis] >= first[axis] && point[axis] <= last)) return std::nullopt;
    taps[axis] = tapsOf(code, point[axis], last);
  }
  double sum = 0;
  for (const Tap& z : taps[2]) {
    for (const Tap& y : taps[1]) {
      for (const Tap& x : taps[0]) sum += x.weight * y.weight * z.weight * src(x.index, y.index, z.index);
    }
  }
  // The negative lobes of some cubic kernels can carry the sum past either end of an integer type;
  // floats keep the overshoot.
  return std::is_integral_v<T> ? std::clamp<double>(sum, 0, std::numeric_limits<T>::max()) : sum;
}

/// Whether `dst` holds the model's value at each `pointAt(X, Y, Z)`, and kBackground where it has none.
template <class T, class PointAt>
testing::AssertionResult matchesModel(const GuardedVolume<T>& dst, const GuardedVolume<T>& src, Cuboid region,
                                      const PointAt& pointAt, int32_t code) {
  // The model is not rounded but integer voxels are, which accounts for the 0.5. At a tie either
  // neighbour passes.
  const double tolerance = std::is_integral_v<T> ? 0.5 + 1e-5 * std::numeric_limits<T>::max() : 1e-5;
  testing::AssertionResult result = testing::AssertionSuccess();
  bool anyInside = false;
  dst.forEach([&](int x, int y, int z) {
    const std::optional<double> value = modelValue(src, region, pointAt(x, y, z), code);
    anyInside |= value.has_value();
    // Only the first mismatch is kept. The negated test makes a NaN voxel fail as well.
    if (result && !(std::abs(dst(x, y, z) - value.value_or(kBackground)) <= tolerance)) {
      result = testing::AssertionFailure() << "code " << code << ", voxel " << x << ' ' << y << ' ' << z
                                           << ": " << +dst(x, y, z) << " for " << value.value_or(kBackground);
    }
  });
  // Without this, a destination left entirely at the background would pass when no point was
  // inside.
  return anyInside ? result : testing::AssertionFailure() << "no point is inside";
}

struct Scene {
  const char* name;
  VolumeSize size;
  Cuboid region;
};

// The thread test takes entry 0 and pairs it with kEverything, so the whole volume should stay
// first.
inline constexpr Scene kScenes[] = {
    {"whole", {11, 7, 6}, kEverything},
    {"inner region", {12, 9, 8}, {2, 1, 1, 8, 6, 5}},
    {"clipped region", {9, 7, 6}, {3, 2, 1, 100, 100, 100}},
    {"first column", {5, 5, 5}, {0, 0, 0, 1, 5, 5}},
    {"last row", {5, 5, 5}, {0, 4, 0, 5, 1, 5}},
    {"first plane", {5, 5, 5}, {0, 0, 0, 5, 5, 1}},
    {"smallest for cubic", {4, 4, 4}, kEverything},
    {"lowered to linear", {6, 3, 2}, kEverything},
    {"lowered to nearest", {1, 5, 5}, kEverything},
};

inline constexpr VolumeLayout kLayouts[] = {{.guard = Guard::After},
                                            {.guard = Guard::Before, .rowPadding = 3, .reversed = true}};

}  // namespace zel::test
