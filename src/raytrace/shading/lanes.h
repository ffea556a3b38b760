/// Ray planes seen one ray or four rays at a time, so that one formula serves both widths.
#pragma once

#include <cmath>
#include <cstddef>

#include "common/rows.h"
#include "common/simd.h"
#include "zelrt.h"

namespace zel::shading {

// The one-lane counterparts of the vector vocabulary.
using zel::abs, zel::andNot, zel::keep, zel::select, zel::sqrt;
inline float select(bool mask, float ifSet, float ifClear) { return mask ? ifSet : ifClear; }
inline float keep(bool mask, float a) { return mask ? a : 0.0f; }
inline bool andNot(bool a, bool b) { return a && !b; }
inline float abs(float a) { return std::fabs(a); }
inline float sqrt(float a) { return std::sqrt(a); }
inline bool any(bool mask) { return mask; }
inline bool any(Mask4 mask) { return mask.any(); }

template <class Real>
struct Vector {
  Real x, y, z;

  static Vector at(const float* point) { return {point[0], point[1], point[2]}; }

  friend Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vector operator-(Vector a) { return {-a.x, -a.y, -a.z}; }
  friend Vector operator*(Vector a, Vector b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  friend Vector operator*(Vector a, Real s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vector operator/(Vector a, Real s) { return {a.x / s, a.y / s, a.z / s}; }
  friend Real dot(Vector a, Vector b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
};

template <class Mask, class Real>
Vector<Real> select(Mask mask, Vector<Real> a, Vector<Real> b) {
  return {select(mask, a.x, b.x), select(mask, a.y, b.y), select(mask, a.z, b.z)};
}

template <class Mask, class Real>
Vector<Real> keep(Mask mask, Vector<Real> a) {
  return {keep(mask, a.x), keep(mask, a.y), keep(mask, a.z)};
}

/// The caller's three plane pointers, copied so that a store cannot be taken to change them.
template <class T>
struct VectorPlanes {
  T *x, *y, *z;

  VectorPlanes(T* const* planes) : x(planes[0]), y(planes[1]), z(planes[2]) {}
};
using InPlanes = VectorPlanes<const float>;
using OutPlanes = VectorPlanes<float>;

/// Ray `i`, and for `Real` = Float4 the three after it.
template <class RealType, bool Aligned = false>
struct Rays {
  using Real = RealType;
  static constexpr int kCount = std::is_same_v<Real, float> ? 1 : kLanes;
  static constexpr bool kWide = kCount > 1;

  ptrdiff_t i;

  Real load(const float* plane) const {
    if constexpr (!kWide)
      return plane[i];
    else
      return Aligned ? Float4(_mm_load_ps(plane + i)) : Float4::load(plane + i);
  }

  void store(float* plane, Real value) const {
    if constexpr (!kWide)
      plane[i] = value;
    else if constexpr (Aligned)
      _mm_store_ps(plane + i, value.v);
    else
      value.store(plane + i);
  }

  template <class T>
  Vector<Real> load(VectorPlanes<T> planes) const {
    return {load(planes.x), load(planes.y), load(planes.z)};
  }

  void store(OutPlanes planes, Vector<Real> value) const {
    store(planes.x, value.x);
    store(planes.y, value.y);
    store(planes.z, value.z);
  }

  /// Which rays have a mask, or a triangle index, of 0 or more.
  auto active(const int32_t* plane) const {
    if constexpr (kWide)
      return Int4::load(plane + i) > Int4(-1);
    else
      return plane[i] >= 0;
  }

  Vector<Real> point(const float* xyz) const { return Vector<Real>::at(xyz); }
};

using OneRay = Rays<float>;
using FourRays = Rays<Float4>;
using FourAlignedRays = Rays<Float4, true>;

/// Calls `body(Group)` for as many whole groups as `len` rays hold, then `body(OneRay)` for the rest.
template <class Group, class Body>
void forEachRay(int32_t len, Body body) {
  ptrdiff_t i = 0;
  for (; i + Group::kCount <= int64_t{len}; i += Group::kCount) body(Group{i});
  if constexpr (Group::kWide) {
    for (; i < len; ++i) body(OneRay{i});
  }
}

inline bool planeAligned(const void* plane) { return isAligned(plane); }
template <class T>
bool planeAligned(VectorPlanes<T> planes) {
  return isAligned(planes.x) && isAligned(planes.y) && isAligned(planes.z);
}

template <class... Planes>
bool allAligned(Planes... planes) {
  return (planeAligned(planes) && ...);
}

constexpr bool isWholeGroups(int32_t len) { return len % kLanes == 0; }

}  // namespace zel::shading
