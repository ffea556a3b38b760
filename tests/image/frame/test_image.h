/*
 * Gives the image tests one way to fill, address and compare pixels, whatever the layout.
 * Interleaved pixels lie side by side in a single plane, while planar layouts get one plane per
 * channel. Tests pass the pointer and the step to the code under test and read the result back by
 * pixel and channel.
 */
#pragma once

#include <array>
#include <vector>

#include "image/frame/arguments.h"
#include "image/frame/polygon.h"
#include "support/guarded.h"

namespace zel::image {

inline constexpr Layout kAllLayouts[] = {Layout::C1, Layout::C3, Layout::AC4,
                                         Layout::P3, Layout::C4, Layout::P4};

// Corners run from the top left through the top right, so index 3 is the bottom left, the corner
// that the quadrangle warps check against their affine map.
inline Quadrangle rectangle(double left, double top, double right, double bottom) {
  return {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
}

/// An image of any layout against a guard page.
template <class T>
class TestImage {
 public:
  TestImage(ImageSize size, Layout layout, T fill = {}, test::VolumeLayout placement = {})
      : size_(size),
        layout_(layout),
        storage_({size.width * pixelStrideOf(layout), size.height, isPlanar(layout) ? channels() : 1}, fill,
                 placement) {}

  ImageSize size() const { return size_; }
  ImageRect whole() const { return {0, 0, size_.width, size_.height}; }
  int32_t step() const { return storage_.step(); }
  std::vector<T> values() const { return storage_.values(); }

  /// The fourth of AC4 counts.
  int channels() const { return layout_ == Layout::AC4 ? 4 : channelCountOf(layout_); }

  /// Pixel (0, 0), or the array of plane pointers.
  void* pointer() const {
    return isPlanar(layout_) ? const_cast<T**>(storage_.planes()) : static_cast<void*>(storage_.origin());
  }

  T& operator()(int x, int y, int channel = 0) const {
    // In C3, channel 1 of pixel (2, 1) is element 2 * 3 + 1 = 7 of row 1.
    return isPlanar(layout_) ? storage_(x, y, channel) : storage_(x * channels() + channel, y);
  }

  template <class Visit>
  void forEach(const Visit& visit) const {
    for (int y = 0; y < size_.height; ++y) {
      for (int x = 0; x < size_.width; ++x) {
        for (int channel = 0; channel < channels(); ++channel) visit(x, y, channel);
      }
    }
  }

  template <class ValueAt>
  void generate(const ValueAt& valueAt) {
    // The cast drops fractions, and for an integer T the truncated value must fit in T, since the
    // conversion is otherwise undefined.
    forEach(
        [&](int x, int y, int channel) { (*this)(x, y, channel) = static_cast<T>(valueAt(x, y, channel)); });
  }

 private:
  ImageSize size_;
  // Must stay declared before `storage_`, whose initializer calls channels(), which reads it.
  Layout layout_;
  test::GuardedVolume<T> storage_;
};

}  // namespace zel::image
