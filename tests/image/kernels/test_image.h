/// Images of any format on guarded memory, seen as doubles, and a way to run a kernel by its name.
#pragma once

#include <array>
#include <variant>
#include <vector>

#include "image/kernels/kernels.h"
#include "support/guarded.h"
#include "support/random.h"

namespace zel::test {

using namespace image;

/// Calls `visit` with a zero of the element type.
template <class Visit>
auto withElement(ElementType type, const Visit& visit) {
  // The zero only carries its type, and an element type not matched here or below counts as
  // double. `visit` is compiled for all five types and the returns must agree, so a visitor whose
  // result would vary with the element names its return type, as in `get`.
  if (type == ElementType::k8u) return visit(uint8_t{});
  if (type == ElementType::k16u) return visit(uint16_t{});
  if (type == ElementType::k16s) return visit(int16_t{});
  return type == ElementType::k32f ? visit(float{}) : visit(double{});
}

class TestImage {
 public:
  const ElementType type;
  const Layout layout;
  const int width, height;

  TestImage(ElementType elementType, Layout channelLayout, int columns, int rows, Guard guard = Guard::After)
      : type(elementType), layout(channelLayout), width(columns), height(rows) {
    for (int plane = 0; plane < (isPlanar(layout) ? channels() : 1); ++plane) {
      // `memory_` may reallocate as later planes are added, so these pointers hold only if moving
      // a `GuardedBytes` leaves its block where it is.
      planes_.push_back(memory_.emplace_back(size_t(step()) * height, guard).data());
    }
  }

  /// The alpha of AC4 included.
  int channels() const { return layout == Layout::AC4 ? 4 : channelCountOf(layout); }
  // Bytes per row, without padding: 5 pixels with a stride of 3 elements of 16 bits give 5 * 3 * 2
  // = 30. `at` counts whole rows in pixels and relies on this.
  int32_t step() const {
    return width * pixelStrideOf(layout) * withElement(type, [](auto e) { return sizeof e; });
  }
  // Planar kernels take the array of plane pointers, the others the pixels themselves.
  void* argument() { return isPlanar(layout) ? planes_.data() : planes_[0]; }

  /// The image's memory, plane by plane; an interleaved image is one plane.
  int planeCount() const { return static_cast<int>(planes_.size()); }
  const void* plane(int k) const { return planes_[k]; }
  size_t planeBytes() const { return size_t(step()) * height; }

  double get(int x, int y, int c = 0) const {
    return withElement(type, [&](auto e) -> double { return at<decltype(e)>(x, y, c); });
  }

  /// Sets every element to `valueAt(x, y, channel)`.
  template <class ValueAt>
  void generate(const ValueAt& valueAt) {
    // Channels run fastest, then x, then y. With 3 channels and a width of 4, i = 17 is channel 2
    // of pixel 5, hence x = 1, y = 1.
    for (int i = 0; i < width * height * channels(); ++i) {
      const int c = i % channels(), x = i / channels() % width, y = i / channels() / width;
      set(x, y, c, valueAt(x, y, c));
    }
  }

  void randomize(uint32_t seed) {
    Random random(seed);
    generate([&](int, int, int) {
      return withElement(type, [&](auto e) -> double { return random.value<decltype(e)>(); });
    });
  }

 private:
  // The cast drops any fraction for integer types, and `value` must lie within the element type's
  // range, since C++ leaves the conversion undefined otherwise.
  void set(int x, int y, int c, double value) {
    withElement(type, [&](auto e) { at<decltype(e)>(x, y, c) = static_cast<decltype(e)>(value); });
  }

  template <class T>
  T& at(int x, int y, int c) const {
    // In a planar layout `c` picks the plane, otherwise the element within the pixel.
    T* const pixel =
        static_cast<T*>(planes_[isPlanar(layout) ? c : 0]) + (y * width + x) * pixelStrideOf(layout);
    return pixel[isPlanar(layout) ? 0 : c];
  }

  std::vector<GuardedBytes> memory_;
  std::vector<void*> planes_;
};

struct SourcePoint {
  double x, y;
};

/// The two maps that take `points`, row after row, to `dst`.
struct TestMaps {
  // `x` must stay declared before `y`, whose initializer reads `x.type`.
  TestImage x, y;

  // `points` needs at least one entry per pixel of `dst`. Coordinates are rounded to float unless
  // `dst` holds doubles.
  TestMaps(const TestImage& dst, const std::vector<SourcePoint>& points, Guard guard = Guard::After)
      : x(dst.type == ElementType::k64f ? dst.type : ElementType::k32f, Layout::C1, dst.width, dst.height,
          guard),
        y(x.type, Layout::C1, dst.width, dst.height, guard) {
    x.generate([&](int i, int j, int) { return points[j * dst.width + i].x; });
    y.generate([&](int i, int j, int) { return points[j * dst.width + i].y; });
  }
};

// Bounds are inclusive: a 4 by 3 image gives {0, 0, 3, 2}.
inline Bounds wholeOf(const TestImage& image) { return {0, 0, image.width - 1, image.height - 1}; }

inline void remap(RemapRegionKernel* kernel, TestImage& src, Bounds region, TestMaps maps, TestImage& dst) {
  kernel({src.argument(), src.step(), dst.argument(), dst.step(), maps.x.argument(), maps.x.step(),
          maps.y.argument(), maps.y.step(), dst.width, dst.height, region, src.width - 1, src.height - 1});
}

inline void remap(RemapRowKernel* kernel, TestImage& src, Bounds region, TestMaps maps, TestImage& dst) {
  kernel({src.argument(), src.step(), dst.argument(), maps.x.argument(), maps.y.argument(), dst.width, region,
          src.width - 1, src.height - 1});
}

// This call carries only the region's upper corner, so `xMin` and `yMin` have no effect here.
inline void remap(void (*kernel)(const UnclippedRowCall&), TestImage& src, Bounds region, TestMaps maps,
                  TestImage& dst) {
  kernel({src.argument(), src.step(), dst.argument(), maps.x.argument(), maps.y.argument(), dst.width,
          region.xMax, region.yMax});
}

/// Row 0 of `dst` is row `firstRow` of the warp.
inline void warp(WarpKernel* kernel, TestImage& src, const std::array<double, 6>& matrix, int firstRow,
                 const std::vector<RowSpan>& spans, TestImage& dst) {
  const GuardedArray<float> coordBuffer(2 * dst.width);
  // The last row is inclusive: 4 rows from `firstRow` 3 end at 6. The scratch buffer, two floats
  // per column, lives only until the call returns.
  kernel({src.argument(), dst.argument(), src.step(), dst.step(), firstRow, firstRow + dst.height - 1,
          spans.data(), matrix.data(), src.width - 1, src.height - 1, coordBuffer.data()});
}

struct NamedKernel {
  const char* name;
  KernelKey key;
  // The pointer type held here selects the overload of `remap`, or `warp`, in `run`.
  std::variant<RemapRegionKernel*, RemapRowKernel*, void (*)(const UnclippedRowCall&), WarpKernel*> function;

  /// Computes a destination of one row. A warp starts at the first point and steps toward the second.
  void run(TestImage& src, Bounds region, const std::vector<SourcePoint>& points, TestImage& dst) const {
    std::visit(
        [&](auto kernel) {
          if constexpr (std::is_same_v<decltype(kernel), WarpKernel*>) {
            // `points` must not be empty. With a single point the index is 0, so b equals a and
            // the step is zero. From (2, 3) and (2.5, 3) the matrix is {0.5, 0, 2, 0, 0, 3};
            // `region` and further points go unused.
            const SourcePoint a = points[0], b = points[points.size() > 1];
            warp(kernel, src, {b.x - a.x, 0, a.x, b.y - a.y, 0, a.y}, 0, {{0, dst.width - 1}}, dst);
          } else {
            remap(kernel, src, region, {dst, points}, dst);
          }
        },
        function);
  }
};

inline constexpr NamedKernel kKernels[] = {
#define KERNEL(name) {#name, keyOf(#name), &name},
#include "image/kernels/kernels.def"
#undef KERNEL
};

}  // namespace zel::test
