// Every kernel against the textbook formula of its method, in doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "image/frame/dispatch_tables.h"
#include "image/kernels/test_image.h"

namespace zel::test {
namespace {

constexpr int kWidth = 11, kHeight = 9;

struct Tap {
  int index;
  double weight;
};

// The branch at 0 gives the limit, since the quotient there would be 0 / 0, a NaN.
double sinc(double t) { return t == 0 ? 1 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t); }

/// The weight of a pixel at distance `t`, for the methods that are a convolution.
double convolutionWeight(Method method, double t) {
  if (method == Method::Linear) return std::max(1 - t, 0.0);
  if (method == Method::Lanczos) return t < 3 ? sinc(t) * sinc(t / 3) : 0;
  // Needs `t` >= 0. The two cubic pieces meet at 0 for t = 1; halfway between pixels the four
  // weights are -0.0625, 0.5625, 0.5625 and -0.0625, which add up to 1.
  return t < 1 ? (1.5 * t - 2.5) * t * t + 1 : t < 2 ? ((2.5 - 0.5 * t) * t - 4) * t + 2 : 0;
}

// `x` must lie in 0..size - 1, because int(x) serves as the floor here; `expectedAt` clamps the
// point and drops NaN first.
std::vector<Tap> tapsAround(KernelKey key, double x, int size) {
  std::vector<Tap> taps;
  if (key.method == Method::Nearest) {
    // The two rules part at halves: 2.5 gives pixel 2 with ties to even, but 3 with std::round.
    const bool halfEven = key.kind == Kind::Row || key.kind == Kind::UnclippedRow ||
                          (key.kind == Kind::Warp && key.type == ElementType::k64f);
    taps.push_back({int(halfEven ? std::nearbyint(x) : std::round(x)), 1});
  } else if (key.method == Method::Cubic) {
    // Near an edge the whole window moves inward and no pixel is repeated: x = 9.5 in 11 pixels
    // takes 7 to 10, not 8 to 11. The weights are those of the cubic polynomial through the four
    // pixels, so `size` must be at least 4.
    const int first = std::clamp(int(x) - 1, 0, size - 4);
    for (int i = first; i < first + 4; ++i) {
      taps.push_back({i, 1});
      for (int j = first; j < first + 4; ++j) taps.back().weight *= i == j ? 1 : (x - j) / (i - j);
    }
  } else {
    double sum = 0;
    for (int i = int(x) - 2; i <= int(x) + 3; ++i) {
      // The index is clamped but the distance is not, so an edge pixel gathers the weights of the
      // taps beyond it: at x = 0.25, taps -2, -1 and 0 all read pixel 0. Linear and Catmull-Rom
      // give the outer taps a weight of 0.
      taps.push_back({std::clamp(i, 0, size - 1), convolutionWeight(key.method, std::abs(x - i))});
      sum += taps.back().weight;
    }
    // Sampled Lanczos weights do not add up to exactly 1; without the division a constant image
    // would change its level.
    for (Tap& tap : taps) tap.weight /= sum;
  }
  return taps;
}

struct Expected {
  double value, tolerance;
};

Expected interpolated(KernelKey key, const TestImage& src, SourcePoint p, int c) {
  double sum = 0;
  // Windows are limited by the image, not by the region: with xMax = 7, a Lanczos point at 6.5
  // still reads columns 8 and 9.
  const std::vector<Tap> columns = tapsAround(key, p.x, src.width);
  for (const Tap row : tapsAround(key, p.y, src.height)) {
    for (const Tap column : columns) sum += row.weight * column.weight * src.get(column.index, row.index, c);
  }
  if (key.method == Method::Nearest) return {sum, 0};
  if (key.type == ElementType::k64f) return {sum, 1e-13};
  const double relative = key.method == Method::Lanczos ? 2e-4 : 2e-6;
  return withElement(key.type, [&]<class T>(T) -> Expected {
    if (!std::is_integral_v<T>) return {sum, 2 * relative};
    const double low = std::numeric_limits<T>::min(), high = std::numeric_limits<T>::max();
    // These kernels nearly truncate, so a result lies up to 1 below the sum. Moving the
    // expectation down by 0.5 centres that span: for a sum of 100.9 the kernel's 100 is compared
    // with 100.4.
    const bool roundsDown =
        sizeof(T) == 1 && key.method == Method::Linear && !isSmooth(key.kind) && key.kind != Kind::Warp;
    // The clamp comes first because negative weights can carry the sum past the element's range.
    return {std::clamp(sum, low, high) - (roundsDown ? 0.5 : 0), 0.56 + relative * (high - low)};
  });
}

// `old` is the destination's element before the call; a tolerance of 0 with it means that the
// kernel must leave the element alone.
Expected expectedAt(KernelKey key, const TestImage& src, Bounds region, SourcePoint p, int c, double old) {
  if (c >= channelCountOf(key.layout) || std::isnan(p.x + p.y)) return {old, 0};
  const SourcePoint edge{std::clamp<double>(p.x, region.xMin, region.xMax),
                         std::clamp<double>(p.y, region.yMin, region.yMax)};
  const double dx = std::abs(p.x - edge.x), dy = std::abs(p.y - edge.y);
  // A warp has no region test, so its stray points take the value at the nearest edge instead of
  // keeping the old pixel.
  if (key.kind == Kind::Warp || dx + dy == 0) return interpolated(key, src, edge, c);
  if (!isSmooth(key.kind) || dx > 1 || dy > 1) return {old, 0};

  // The source pixel is the truncated edge point for every method: x = 4.75 above the region
  // blends column 4. A point 0.25 left and 0.5 above a corner gives that corner a weight of 0.75 *
  // 0.5 = 0.375.
  const double blend = old + (src.get(int(edge.x), int(edge.y), c) - old) * (1 - dx) * (1 - dy);
  if (key.type == ElementType::k32f || key.type == ElementType::k64f) return {blend, 1e-6};
  // An exact match is possible because points in sixteenths make the blend of integers exact in
  // doubles.
  return {isPlanar(key.layout) ? std::trunc(blend) : std::nearbyint(blend), 0};
}

/// Runs `kernel(src, dst)` and compares each destination pixel with what its point should give.
void check(KernelKey key, Bounds region, const std::vector<SourcePoint>& points, int rows,
           const std::function<void(TestImage&, TestImage&)>& kernel) {
  const int columns = points.size() / rows;
  for (const Guard guard : kBothGuards) {
    TestImage src(key.type, key.layout, kWidth, kHeight, guard);
    TestImage dst(key.type, key.layout, columns, rows, guard), old(key.type, key.layout, columns, rows);
    src.randomize(1);
    dst.randomize(2);
    // The same seed as `dst`, so `old` keeps what `dst` held before the kernel ran.
    old.randomize(2);
    kernel(src, dst);
    for (int i = 0; i < columns * rows * dst.channels(); ++i) {
      // Channels run fastest, then columns: with 3 channels and 31 columns, i = 100 is channel 1
      // of pixel (2, 1).
      const int c = i % dst.channels(), x = i / dst.channels() % columns, y = i / dst.channels() / columns;
      const SourcePoint p = points[y * columns + x];
      const Expected expected = expectedAt(key, src, region, p, c, old.get(x, y, c));
      // A failure returns from `check` only, so the sweep goes on with the next kernel.
      ASSERT_NEAR(dst.get(x, y, c), expected.value, expected.tolerance)
          << "type " << int(key.type) << ", layout " << int(key.layout) << ", method " << int(key.method)
          << ", kind " << int(key.kind) << ", channel " << c << " at (" << p.x << ", " << p.y << ")";
    }
  }
}

/// The region's corners, then sixteenths of a pixel up to `margin` outside it.
std::vector<SourcePoint> pointsAround(Bounds region, int margin, size_t count) {
  Random random;
  const auto between = [&](int low, int high) {
    // Sixteenths of this size are exact in float too, so a float map holds the same point as a
    // double one.
    return random.between(16 * (low - margin), 16 * (high + margin)) / 16.0;
  };
  std::vector<SourcePoint> points;
  for (const double x : {region.xMin, region.xMax}) {
    for (const double y : {region.yMin, region.yMax}) points.push_back({x, y});
  }
  // Only kernels that test the region can be given these; 3e9 is beyond int32_t as well as beyond
  // the region.
  if (margin > 0) {
    for (const double wild : {kNaN, kInfinity, -kInfinity, 3e9f, -1e30f}) {
      points.insert(points.end(), {{wild, double(region.yMin)}, {double(region.xMin), wild}});
    }
  }
  while (points.size() < count)
    points.push_back({between(region.xMin, region.xMax), between(region.yMin, region.yMax)});
  return points;
}

constexpr Bounds kWhole{0, 0, kWidth - 1, kHeight - 1};

TEST(Sweep, EverySlotOfTheRemapTables) {
  for (const Bounds region : {kWhole, Bounds{2, 2, 7, 5}, Bounds{0, 0, 0, 0}}) {
    const std::vector<SourcePoint> points = pointsAround(region, 2, 3 * 31);
    for (const FormatCode format : kRemapFormats) {
      for (size_t slot = 0; slot < kRemapSlots; ++slot) {
        for (const Kind kind : {Kind::Region, Kind::SmoothRegion}) {
          const auto kernel = (isSmooth(kind) ? ownpi_RemapSFunc : ownpi_RemapFunc)[remapRowOf(format)][slot];
          // The slot number doubles as the `Method` value, so the tables' columns must stay in the
          // order of that enum.
          check({kind, Method(slot), format.type(), format.layout()}, region, points, 3,
                [&](TestImage& src, TestImage& dst) {
                  remap(kernel, src, region, {dst, points}, dst);
                });
        }
      }
    }
  }
}

TEST(Sweep, EverySlotOfTheWarpTable) {
  constexpr int kColumns = 13, kFirstRow = 3;
  // The second row is empty, its last column being before its first, and must stay untouched.
  const std::vector<RowSpan> spans{{0, 12}, {5, 4}, {2, 9}, {7, 7}, {1, 11}, {3, 12}};
  // The second and third leave the image, by a little and by a lot.
  for (const std::array<double, 6>& a : {std::array{0.625, 0.25, -0.75, -0.125, 1.0, -1.0},
                                         {1.0625, 0.0, -1.5, 0.125, 1.5, -5.0},
                                         {0x1p1000, 0.0, -0x5p1000, 0.0, 0.0, kNaN}}) {
    std::vector<SourcePoint> points;
    for (int y = kFirstRow; const RowSpan span : spans) {
      for (int x = 0; x < kColumns; ++x) {
        const bool inSpan = span.firstColumn <= x && x <= span.lastColumn;
        // NaN in x marks a pixel outside its span, which keeps its old value. fmax turns the third
        // transform's NaN in y into 0, where a warp takes such a point.
        points.push_back(
            {inSpan ? a[0] * x + a[1] * y + a[2] : kNaN, std::fmax(a[3] * x + a[4] * y + a[5], 0)});
      }
      ++y;
    }
    for (const FormatCode format : kRemapFormats) {
      if (format.type() == ElementType::k16s) continue;
      for (size_t slot = 0; slot < kWarpSlots; ++slot) {
        check({Kind::Warp, Method(slot), format.type(), format.layout()}, kWhole, points, spans.size(),
              [&](TestImage& src, TestImage& dst) {
                warp(ownpi_WarpAffineFunc[warpRowOf(format)][slot], src, a, kFirstRow, spans, dst);
              });
      }
    }
  }
}

TEST(Sweep, EveryRowKernelThatNoTableHolds) {
  constexpr Bounds kRegion{0, 0, kWidth - 1, 6};
  for (const NamedKernel& kernel : kKernels) {
    const bool unclipped = kernel.key.kind == Kind::UnclippedRow;
    // Keeps the unclipped rows of every method, but clipped rows only for Nearest.
    if (!unclipped && (kernel.key.kind != Kind::Row || kernel.key.method != Method::Nearest)) continue;
    // Unclipped kernels write every pixel, so a point outside the region would not keep the old
    // value that `expectedAt` asks for; hence no margin.
    const std::vector<SourcePoint> points = pointsAround(kRegion, unclipped ? 0 : 1, 63);
    check(kernel.key, kRegion, points, 1,
          [&](TestImage& src, TestImage& dst) { kernel.run(src, kRegion, points, dst); });
  }
}

}  // namespace
}  // namespace zel::test
