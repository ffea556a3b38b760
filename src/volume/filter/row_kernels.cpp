#include "volume/filter/row_kernels.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "common/abi.h"
#include "common/simd_short.h"

namespace zel::filter {
namespace {

/// A kernel width that is known at compile time. Any other is an int32_t.
template <int32_t Value>
using Fixed = std::integral_constant<int32_t, Value>;

/// The running sums of `Groups` times eight consecutive outputs.
///
/// Eight samples loaded at x are the pairs that outputs x, x + 2, x + 4 and x + 6 need, and those at
/// x + 1 serve the outputs between. Keeping the two apart until the end saves every shuffle.
template <int Groups>
class VectorSums {
 public:
  static constexpr int32_t kWidth = Groups * Short8::kLanes;

  void addPair(const int16_t* samples, const TapPairBlock& block) {
    const Short8 taps = Short8::load(&block);
    add(samples, taps, samples + 1, taps);
  }

  /// The odd outputs take their sample second, as a pair that began with it would end past the window.
  void addLastTap(const int16_t* samples, const TapPairBlock& block) {
    const Short8 tapAndZero = Short8::load(&block);
    const Short8 zeroAndTap = (Int4(tapAndZero.v) << 16).v;
    add(samples, tapAndZero, samples, zeroAndTap);
  }

  void store(int32_t* sums, const int32_t* addends) const {
    for (int g = 0; g < Groups; ++g) {
      const Int4 halves[] = {interleaveLow(even_[g], odd_[g]), interleaveHigh(even_[g], odd_[g])};
      for (int h = 0; h < 2; ++h) {
        const int x = g * Short8::kLanes + h * kLanes;
        (addends ? halves[h] + Int4::load(addends + x) : halves[h]).store(sums + x);
      }
    }
  }

 private:
  void add(const int16_t* evenSamples, Short8 evenTaps, const int16_t* oddSamples, Short8 oddTaps) {
    for (int g = 0; g < Groups; ++g) {
      even_[g] += multiplyAddPairs(Short8::load(evenSamples + g * Short8::kLanes), evenTaps);
      odd_[g] += multiplyAddPairs(Short8::load(oddSamples + g * Short8::kLanes), oddTaps);
    }
  }

  Int4 even_[Groups]{}, odd_[Groups]{};
};

/// The same for one output.
class ScalarSum {
 public:
  static constexpr int32_t kWidth = 1;

  void addPair(const int16_t* samples, const TapPairBlock& block) {
    sum_ += samples[0] * block.pairs[0].a + samples[1] * block.pairs[0].b;
  }
  void addLastTap(const int16_t* samples, const TapPairBlock& block) {
    sum_ += samples[0] * block.pairs[0].a;
  }
  void store(int32_t* sum, const int32_t* addend) const {
    // NOLINTNEXTLINE(clang-analyzer-core.NullDereference): it supposes that an addend equal to `sum` is null.
    *sum = static_cast<int32_t>(sum_ + (addend ? *addend : 0));
  }

 private:
  uint32_t sum_ = 0;
};

/// Window planes and the prepared rows that meet them.
template <size_t Depth, class Width>
struct Convolution {
  std::array<Rows<const int16_t>, Depth> planes;
  const TapPairBlock* blocks;
  Width kernelWidth;
  int32_t kernelHeight;

  template <class Sums>
  [[gnu::always_inline]] Sums at(int32_t x) const {
    Sums sums;
    const TapPairBlock* block = blocks;
    // Unrolled, these loops tempt the compiler to form all products first and spill them.
#pragma GCC unroll 1
    for (const Rows<const int16_t>& rows : planes) {
#pragma GCC unroll 1
      for (int32_t r = 0; r < kernelHeight; ++r) {
        const int16_t* samples = rows[r] + x;
        for (int32_t pair = 0; pair < kernelWidth / 2; ++pair, samples += 2) sums.addPair(samples, *block++);
        if (kernelWidth % 2 != 0) sums.addLastTap(samples, *block++);
      }
    }
    return sums;
  }
};

/// Takes as many whole steps of `Sums` as fit from `x` to `width`, and returns where they end.
template <class Sums, class Convolution>
int32_t sumSteps(const Convolution& convolution, int32_t* sums, int32_t x, int32_t width, bool accumulate) {
  for (; width - x >= Sums::kWidth; x += Sums::kWidth) {
    convolution.template at<Sums>(x).store(sums + x, accumulate ? sums + x : nullptr);
  }
  return x;
}

template <class Convolution>
void sumRow(const Convolution convolution, int32_t* sums, int32_t width, bool accumulate) {
  using Long = VectorSums<kIs32Bit ? 2 : 4>;  // Half of the vector registers.
  using Short = VectorSums<1>;
  if (width < Short::kWidth) {
    sumSteps<ScalarSum>(convolution, sums, 0, width, accumulate);
    return;
  }

  // The last step overlaps the one before it, so it must add to what was there at the start.
  const int32_t last = width - Short::kWidth;
  int32_t lastAddends[Short::kWidth]{};
  if (accumulate) std::copy_n(sums + last, Short::kWidth, lastAddends);

  int32_t x = sumSteps<Long>(convolution, sums, 0, width, accumulate);
  x = sumSteps<Short>(convolution, sums, x, width, accumulate);
  if (x < width) convolution.template at<Short>(last).store(sums + last, lastAddends);
}

template <int32_t Extent>
void sumCube(const Window& window, int32_t* sums, const TapPairBlock* blocks, int32_t width) {
  Convolution<Extent, Fixed<Extent>> cube{{}, blocks, {}, Extent};
  for (int32_t p = 0; p < Extent; ++p) cube.planes[p] = window[p];
  sumRow(cube, sums, width, false);
}

}  // namespace

void m6_ownpr_Filter3x3x3_16s(const Window& window, int32_t* sums, const TapPairBlock* blocks,
                              int32_t width) {
  sumCube<3>(window, sums, blocks, width);
}

void m6_ownpr_Filter5x5x5_16s(const Window& window, int32_t* sums, const TapPairBlock* blocks,
                              int32_t width) {
  sumCube<5>(window, sums, blocks, width);
}

void m6_ownpr_Filter_16s(Rows<const int16_t> rows, int32_t* sums, const TapPairBlock* blocks, int32_t width,
                         ImageSize kernelSize, bool accumulate) {
  const auto sumPlane = [&]<class Width>(Width kernelWidth) {
    sumRow(Convolution<1, Width>{{rows}, blocks, kernelWidth, kernelSize.height}, sums, width, accumulate);
  };
  switch (kernelSize.width) {
    case 3:
      return sumPlane(Fixed<3>{});
    case 5:
      return sumPlane(Fixed<5>{});
    default:
      return sumPlane(kernelSize.width);
  }
}

}  // namespace zel::filter
