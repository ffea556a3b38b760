/// The remap and the warp once more, one voxel at a time, with every float operation in the order that
/// fixes their bits. Unlike reference.h, which allows for rounding, this must match byte for byte.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "reference.h"

namespace zel::test::exact {

/// The sampled kernel of a cubic code: entry i is the kernel at i / 100, entries from 200 on are 0.
using Table = std::array<float, 208>;

/// From the kernels' polynomials in long double, each entry rounded once to a float.
inline Table tableOf(int32_t code) {
  Table table{};
  for (int i = 0; i < 200; ++i) {
    const long double d = i / 100.0L, e = 2 - d;
    long double k;
    switch (code) {
      case InterCubic:
        k = d < 1 ? (d * d * d - 2 * d * d - d + 2) / 2 : (-d * d * d + 6 * d * d - 11 * d + 6) / 6;
        break;
      case InterBSpline:
        k = d < 1 ? (3 * d * d * d - 6 * d * d + 4) / 6 : e * e * e / 6;
        break;
      case InterCatmullRom:
        k = d < 1 ? (9 * d * d * d - 15 * d * d + 6) / 6 : (-3 * d * d * d + 15 * d * d - 24 * d + 12) / 6;
        break;
      default:
        k = d < 1 ? (5.7L * d * d * d - 10.2L * d * d + 5) / 6
                  : (-2.3L * d * d * d + 12 * d * d - 20.4L * d + 11.2L) / 6;
    }
    table[i] = static_cast<float>(k);
  }
  return table;
}

inline const Table& tableFor(int32_t code) {
  static const std::array<Table, 4> tables = {tableOf(InterCubic), tableOf(InterBSpline),
                                              tableOf(InterCatmullRom), tableOf(InterCubicBC)};
  return tables[code - InterCubic];
}

/// The weights of the taps at -1, 0, 1 and 2, each read between two entries of the table.
inline std::array<float, 4> weightsOf(int32_t code, float fraction) {
  const Table& t = tableFor(code);
  std::array<float, 4> weights;
  for (int tap = 0; tap < 4; ++tap) {
    const float d = std::min(std::abs(static_cast<float>(tap - 1) - fraction), 2.0f);
    const float p = d * 100;
    const int n = static_cast<int>(p);
    weights[tap] = t[n] + (t[n + 1] - t[n]) * (p - static_cast<float>(n));
  }
  return weights;
}

/// Taps stop at index 0 of the source, and at the region's last index.
inline std::array<int, 4> tapsOf(int i, int last) {
  if (i <= 0) return {0, 0, 1, 2};
  if (i == last - 1) return {i - 1, i, i + 1, i + 1};
  if (i >= last) return {i - 1, i, i, i};
  return {i - 1, i, i + 1, i + 2};
}

/// Where a point lies along one axis: its integer part and the fraction above it.
struct Place {
  int index;
  float fraction;
};

/// The remap's fraction is taken from the float coordinate.
inline Place placeOf(float u) {
  const int i = static_cast<int>(u);
  return {i, u - static_cast<float>(i)};
}

/// The warp's coordinate is narrowed to a float first, so its fraction may reach 1.
inline Place placeOf(double u) {
  const int i = static_cast<int>(u);
  return {i, static_cast<float>(u) - static_cast<float>(i)};
}

struct Box {
  int first[3], last[3];
};

/// The clipped region, as the entries compute it.
inline Box boxOf(VolumeSize size, Cuboid region) {
  const int n[] = {size.width, size.height, size.depth};
  const int start[] = {region.x, region.y, region.z}, extent[] = {region.width, region.height, region.depth};
  Box box;
  for (int axis = 0; axis < 3; ++axis) {
    box.first[axis] = start[axis];
    box.last[axis] = start[axis] + std::min(extent[axis], n[axis] - start[axis]) - 1;
  }
  return box;
}

inline int32_t loweredCode(int32_t code, VolumeSize size) {
  const int side = std::min({size.width, size.height, size.depth});
  if (side < 2) return InterNearest;
  if (side < 4 && code >= InterCubic) return InterLinear;
  return code;
}

template <class T>
T converted(float value) {
  if constexpr (std::is_same_v<T, float>) {
    return value;
  } else {
    return static_cast<T>(std::clamp<double>(std::nearbyint(value), 0, std::numeric_limits<T>::max()));
  }
}

/// The border path of the cubics widens, adds 0.5000001 and truncates.
template <class T>
T convertedOnBorder(float value) {
  if constexpr (std::is_same_v<T, float>) {
    return value;
  } else {
    const double raised = std::trunc(double{value} + 0.5000001);
    return static_cast<T>(std::clamp<double>(raised, 0, std::numeric_limits<T>::max()));
  }
}

/// The voxel for a point that is inside the region. `Real` is float for the remap, double for the warp.
template <class T, class Real>
T sample(const GuardedVolume<T>& src, const Box& box, const std::array<Real, 3>& point, int32_t code) {
  const auto v = [&](int x, int y, int z) { return static_cast<float>(src(x, y, z)); };
  if (code == InterNearest) {
    const auto i = [&](int axis) { return static_cast<int>(std::nearbyint(point[axis])); };
    T value;
    std::memcpy(&value, &src(i(0), i(1), i(2)), sizeof(T));
    return value;
  }
  Place place[3];
  for (int axis = 0; axis < 3; ++axis) place[axis] = placeOf(point[axis]);

  if (code == InterLinear) {
    // An axis one voxel wide takes that voxel alone; any other takes a cell that ends in the region.
    int low[3];
    for (int axis = 0; axis < 3; ++axis) low[axis] = std::min(place[axis].index, box.last[axis] - 1);
    const auto along = [&](int axis, const auto& at) {
      if (box.first[axis] == box.last[axis]) return at(low[axis] + 1);
      const float fraction = static_cast<float>(point[axis]) - static_cast<float>(low[axis]);
      return at(low[axis]) * (1.0f - fraction) + at(low[axis] + 1) * fraction;
    };
    const float value = along(2, [&](int z) {
      return along(1, [&](int y) { return along(0, [&](int x) { return v(x, y, z); }); });
    });
    return converted<T>(value);
  }

  std::array<float, 4> w[3];
  std::array<int, 4> taps[3];
  bool interior = true;
  for (int axis = 0; axis < 3; ++axis) {
    w[axis] = weightsOf(code, place[axis].fraction);
    taps[axis] = tapsOf(place[axis].index, box.last[axis]);
    interior &= place[axis].index >= 1 && place[axis].index <= box.last[axis] - 2;
  }
  const auto &wx = w[0], &wy = w[1], &wz = w[2];
  const auto &tx = taps[0], &ty = taps[1], &tz = taps[2];
  if (interior) {
    // Four columns at a time: each summed over its rows, then its planes, in pairs; then across.
    float columns[4];
    for (int q = 0; q < 4; ++q) {
      float planes[4];
      for (int m = 0; m < 4; ++m) {
        const auto at = [&](int r) { return v(tx[q], ty[r], tz[m]); };
        planes[m] = (at(0) * wy[0] + at(1) * wy[1]) + (at(2) * wy[2] + at(3) * wy[3]);
      }
      columns[q] =
          ((planes[0] * wz[0] + planes[1] * wz[1]) + (planes[2] * wz[2] + planes[3] * wz[3])) * wx[q];
    }
    return converted<T>((columns[0] + columns[1]) + (columns[2] + columns[3]));
  }
  // Every sum in tap order: columns, then rows, then planes.
  const auto inOrder = [](const std::array<float, 4>& weights, const auto& term) {
    return ((weights[0] * term(0) + weights[1] * term(1)) + weights[2] * term(2)) + weights[3] * term(3);
  };
  const float value = inOrder(wz, [&](int m) {
    return inOrder(wy, [&](int r) { return inOrder(wx, [&](int q) { return v(tx[q], ty[r], tz[m]); }); });
  });
  return convertedOnBorder<T>(value);
}

/// Bounds are exact integers: a point on one is inside, one a step beyond it is not.
template <class Real>
bool isInside(const Box& box, const std::array<Real, 3>& point) {
  for (int axis = 0; axis < 3; ++axis) {
    const double u = point[axis];
    if (!(u >= box.first[axis] && u <= box.last[axis])) return false;
  }
  return true;
}

/// What the remap writes into `dst`, which holds the old values.
template <class T>
void remap(const GuardedVolume<T>& src, Cuboid region, const Maps& maps, GuardedVolume<T>& dst,
           int32_t code) {
  const Box box = boxOf(src.size(), region);
  code = loweredCode(code, src.size());
  dst.forEach([&](int x, int y, int z) {
    const std::array<float, 3> point{maps.x(x, y, z), maps.y(x, y, z), maps.z(x, y, z)};
    if (isInside(box, point)) dst(x, y, z) = sample(src, box, point, code);
  });
}

/// The destination-to-source matrix, term by term as the inversion states it.
inline std::optional<AffineCoeffs3D> inverseOf(const AffineCoeffs3D& m) {
  const auto& c = m.c;
  const double k0 = c[1][1] * c[2][2] - c[2][1] * c[1][2], k1 = c[1][0] * c[2][2] - c[1][2] * c[2][0],
               k2 = c[1][0] * c[2][1] - c[1][1] * c[2][0];
  const double det = (c[0][0] * k0 - c[0][1] * k1) + c[0][2] * k2;
  if (det > -1e-10 && det < 1e-10) return std::nullopt;
  const double r = 1 / det;
  const double d1 = c[1][2] * c[2][3] - c[2][2] * c[1][3], d2 = c[0][2] * c[1][3] - c[1][2] * c[0][3],
               d3 = c[0][2] * c[2][3] - c[2][2] * c[0][3];
  const double e1 = c[1][1] * c[2][3] - c[2][1] * c[1][3], e2 = c[0][1] * c[2][3] - c[2][1] * c[0][3],
               e3 = c[0][1] * c[1][3] - c[1][1] * c[0][3];
  AffineCoeffs3D a;
  a.c[0][0] = k0 * r;
  a.c[0][1] = -(c[0][1] * c[2][2] - c[0][2] * c[2][1]) * r;
  a.c[0][2] = (c[0][1] * c[1][2] - c[0][2] * c[1][1]) * r;
  a.c[0][3] = -((c[0][1] * d1 - c[1][1] * d3) + c[2][1] * d2) * r;
  a.c[1][0] = -(k1 * r);
  a.c[1][1] = (c[0][0] * c[2][2] - c[0][2] * c[2][0]) * r;
  a.c[1][2] = -(c[0][0] * c[1][2] - c[0][2] * c[1][0]) * r;
  a.c[1][3] = ((c[0][0] * d1 - c[1][0] * d3) + c[2][0] * d2) * r;
  a.c[2][0] = k2 * r;
  a.c[2][1] = -(c[0][0] * c[2][1] - c[0][1] * c[2][0]) * r;
  a.c[2][2] = (c[0][0] * c[1][1] - c[0][1] * c[1][0]) * r;
  a.c[2][3] = -((c[0][0] * e1 - c[1][0] * e2) + c[2][0] * e3) * r;
  return a;
}

/// A voxel's source point, from its own indexes: ((a01 Y + a03) + a02 Z) + a00 X, never stepped.
inline std::array<double, 3> sourcePointOf(const AffineCoeffs3D& back, int x, int y, int z) {
  std::array<double, 3> point;
  for (int axis = 0; axis < 3; ++axis) {
    const double* a = back.c[axis];
    point[axis] = ((a[1] * y + a[3]) + a[2] * z) + a[0] * x;
  }
  return point;
}

/// What the warp writes into `dst`; false when the matrix has no inverse.
template <class T>
bool warpAffine(const GuardedVolume<T>& src, Cuboid region, GuardedVolume<T>& dst, Cuboid dstRegion,
                const AffineCoeffs3D& coeffs, int32_t code) {
  const std::optional<AffineCoeffs3D> back = inverseOf(coeffs);
  if (!back) return false;
  const Box box = boxOf(src.size(), region);
  code = loweredCode(code, src.size());
  for (int z = dstRegion.z; z < dstRegion.z + dstRegion.depth; ++z) {
    for (int y = dstRegion.y; y < dstRegion.y + dstRegion.height; ++y) {
      for (int x = dstRegion.x; x < dstRegion.x + dstRegion.width; ++x) {
        const std::array<double, 3> point = sourcePointOf(*back, x, y, z);
        if (isInside(box, point)) dst(x, y, z) = sample(src, box, point, code);
      }
    }
  }
  return true;
}

/// Empty when the two volumes hold the same bytes, else the first voxel that differs.
template <class T>
std::string difference(const GuardedVolume<T>& actual, const GuardedVolume<T>& expected) {
  std::string found;
  actual.forEach([&](int x, int y, int z) {
    if (found.empty() && std::memcmp(&actual(x, y, z), &expected(x, y, z), sizeof(T)) != 0) {
      found = "voxel " + std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::to_string(z) + ": " +
              std::to_string(+actual(x, y, z)) + " for " + std::to_string(+expected(x, y, z));
    }
  });
  return found;
}

}  // namespace zel::test::exact
