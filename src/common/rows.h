/// Addresses within strided storage. Steps are bytes and may be negative; offsets are pointer-wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zel {

inline constexpr size_t kVectorBytes = 16;
inline constexpr size_t kCacheLineBytes = 64;

template <class T>
T* offsetBytes(T* pointer, ptrdiff_t bytes) {
  using Byte = std::conditional_t<std::is_const_v<T>, const char, char>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(pointer) + bytes);
}

inline bool isAligned(const void* pointer, size_t boundary = kVectorBytes) {
  return reinterpret_cast<uintptr_t>(pointer) % boundary == 0;
}

/// The distance from `pointer` up to the next multiple of `boundary`; 0 when it is on one.
inline size_t bytesToBoundary(const void* pointer, size_t boundary = kVectorBytes) {
  return -reinterpret_cast<uintptr_t>(pointer) % boundary;
}

template <class T>
T* alignUp(T* pointer, size_t boundary = kVectorBytes) {
  return offsetBytes(pointer, bytesToBoundary(pointer, boundary));
}

/// An image or one plane of a volume: `rows[y][x]`.
template <class T>
struct Rows {
  T* first;
  ptrdiff_t step;

  T* operator[](ptrdiff_t y) const { return offsetBytes(first, y * step); }
};

/// A volume given as an array of plane pointers: `planes[z][y][x]`.
template <class T>
struct Planes {
  T* const* pointers;
  ptrdiff_t rowStep;

  Rows<T> operator[](ptrdiff_t z) const { return {pointers[z], rowStep}; }
};

}  // namespace zel
