/*
 * Fills two destinations alike, hands one to the kernel and the other to the reference in call
 * records that otherwise match, and reports the first byte where the results differ as a pixel
 * with both values. The remap and warp comparisons build their own records but share the steps
 * that run both sides and search for a difference. Both images must be filled from one seed before
 * the calls, since the search also covers pixels that neither side wrote. The last functions
 * produce coordinate lists and pair them into points for a remap.
 */
#include "image/kernels/reference/harness.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "image/kernels/reference/reference.h"

namespace zel::test {
namespace {

/// The plane pointers of row `row` of `image`, or the row's first pixel for an interleaved layout.
class RowPointers {
 public:
  // The row records carry no destination step, so each plane pointer is moved down to its row
  // here, with the product formed in ptrdiff_t.
  RowPointers(TestImage& image, int row) : planar_(isPlanar(image.layout)) {
    for (int k = 0; k < image.planeCount(); ++k) {
      planes_[k] = static_cast<char*>(const_cast<void*>(image.plane(k))) + ptrdiff_t{row} * image.step();
    }
  }
  // For a planar layout the result points into this object, which must therefore outlive the call
  // that uses it.
  void* argument() { return planar_ ? static_cast<void*>(planes_.data()) : planes_[0]; }

 private:
  bool planar_;
  std::array<void*, 4> planes_{};
};

// The stream's default six digits can print neighbouring values alike; the hexadecimal form shows
// the differing bits.
std::string text(double v) {
  std::ostringstream out;
  out << v << " (" << std::hexfloat << v << ')';
  return out.str();
}

/// Where `got` and `expected` first differ, by bytes.
std::string firstDifference(const NamedKernel& kernel, const TestImage& got, const TestImage& expected,
                            const std::vector<SourcePoint>& points) {
  const int elementSize = withElement(got.type, [](auto e) { return int(sizeof e); });
  for (int k = 0; k < got.planeCount(); ++k) {
    const auto* a = static_cast<const unsigned char*>(got.plane(k));
    const auto* b = static_cast<const unsigned char*>(expected.plane(k));
    const size_t size = got.planeBytes();
    // Comparing bytes rather than values lets identical NaNs match, while 0.0 and -0.0 count as
    // different.
    size_t i = 0;
    while (i < size && a[i] == b[i]) ++i;
    if (i == size) continue;
    // With 4-byte elements, a step of 64 and a pixel stride of 3, byte 90 lies in element 22: row
    // 1, element 6 of that row, hence x = 2 and c = 0.
    const size_t element = i / elementSize, perRow = size_t(got.step()) / elementSize;
    const int y = int(element / perRow), perPixel = isPlanar(got.layout) ? 1 : pixelStrideOf(got.layout);
    const int x = int(element % perRow) / perPixel,
              c = isPlanar(got.layout) ? k : int(element % perRow) % perPixel;
    std::ostringstream out;
    out << kernel.name << ": pixel (" << x << ", " << y << ") element " << c << " is "
        << text(got.get(x, y, c)) << ", not " << text(expected.get(x, y, c));
    // Points run row after row, as the destination does. A warp passes an empty list, so its
    // message names no point.
    const size_t index = size_t(y) * got.width + x;
    if (index < points.size())
      out << "; point (" << text(points[index].x) << ", " << text(points[index].y) << ')';
    return out.str();
  }
  return {};
}

// `Call` is deduced from the kernel's signature. If the record holds another type, std::get throws
// std::bad_variant_access, so the record built for a kind must fit the kernel's function.
template <class Call>
void callWith(void (*kernel)(const Call&), const reference::AnyCall& call) {
  kernel(std::get<Call>(call));
}

void runBoth(const NamedKernel& kernel, const reference::AnyCall& forKernel,
             const reference::AnyCall& forReference) {
  std::visit([&](auto function) { callWith(function, forKernel); }, kernel.function);
  reference::run(kernel.key, forReference);
}

}  // namespace

std::string remapDifference(const NamedKernel& kernel, TestImage& src, Bounds region,
                            std::vector<SourcePoint> points, int width, Guard guard, uint32_t seed) {
  if (width < 1 || points.empty()) return "no points";
  // 5 points at width 3 gain a copy of the first and make 2 rows. The list grows as fast as `i`,
  // so 1 point at width 4 also works: later copies are read from earlier ones.
  for (size_t i = 0; points.size() % size_t(width) != 0; ++i) points.push_back(points[i]);
  const int height = static_cast<int>(points.size()) / width;
  TestImage got(src.type, src.layout, width, height, guard),
      expected(src.type, src.layout, width, height, guard);
  got.randomize(seed);
  expected.randomize(seed);
  TestMaps maps(got, points, guard);
  const void* xMap = maps.x.argument();
  const void* yMap = maps.y.argument();
  // Serves both maps with the x map's step, so the two must share one step.
  const auto mapRow = [&](const void* map, int j) {
    return static_cast<const char*>(map) + ptrdiff_t{j} * maps.x.step();
  };

  if (kernel.key.kind == Kind::Region || kernel.key.kind == Kind::SmoothRegion) {
    const auto call = [&](TestImage& dst) -> reference::AnyCall {
      return RemapRegionCall{src.argument(), src.step(),    dst.argument(), dst.step(), xMap,
                             maps.x.step(),  yMap,          maps.y.step(),  width,      height,
                             region,         src.width - 1, src.height - 1};
    };
    runBoth(kernel, call(got), call(expected));
  } else {
    for (int j = 0; j < height; ++j) {
      RowPointers gotRow(got, j), expectedRow(expected, j);
      // The explicit return type is needed because the two branches return different record types.
      const auto call = [&](RowPointers& row) -> reference::AnyCall {
        // This record takes only the region's upper bounds; its lower bounds have no effect here.
        if (kernel.key.kind == Kind::UnclippedRow) {
          return UnclippedRowCall{src.argument(),  src.step(), row.argument(), mapRow(xMap, j),
                                  mapRow(yMap, j), width,      region.xMax,    region.yMax};
        }
        return RemapRowCall{src.argument(), src.step(), row.argument(), mapRow(xMap, j), mapRow(yMap, j),
                            width,          region,     src.width - 1,  src.height - 1};
      };
      runBoth(kernel, call(gotRow), call(expectedRow));
    }
  }
  return firstDifference(kernel, got, expected, points);
}

std::string warpDifference(const NamedKernel& kernel, TestImage& src, const std::array<double, 6>& invCoeffs,
                           int firstRow, const std::vector<RowSpan>& spans, int width, Guard guard,
                           uint32_t seed) {
  const int height = static_cast<int>(spans.size());
  TestImage got(src.type, src.layout, width, height, guard),
      expected(src.type, src.layout, width, height, guard);
  got.randomize(seed);
  expected.randomize(seed);
  // Two floats per destination pixel of a row. Both runs get this same buffer, and its contents
  // are not compared.
  const GuardedArray<float> coordBuffer(2 * size_t(width), guard);
  const auto call = [&](TestImage& dst) -> reference::AnyCall {
    // The last row is inclusive: firstRow 5 with 3 spans gives rows 5 to 7.
    return WarpCall{src.argument(), dst.argument(),        src.step(),        dst.step(),
                    firstRow,       firstRow + height - 1, spans.data(),      invCoeffs.data(),
                    src.width - 1,  src.height - 1,        coordBuffer.data()};
  };
  runBoth(kernel, call(got), call(expected));
  return firstDifference(kernel, got, expected, {});
}

// Returns 123 values: 12 around the bounds, 102 around the borders, 3 near the middle and 6 odd
// ones. Duplicates stay, for instance when `first` is 0.
template <class Real>
std::vector<double> coordinatesAround(int32_t first, int32_t last, int32_t imageLast) {
  constexpr Real kInf = std::numeric_limits<Real>::infinity();
  std::vector<double> result;
  // The step is taken in `Real` before widening to double; a double's neighbour would round back
  // to `v` in a float map.
  const auto withNeighbours = [&](Real v) {
    for (const Real c : {std::nextafter(v, -kInf), v, std::nextafter(v, kInf)}) result.push_back(c);
  };
  for (const int32_t bound : {first - 1, first, last, last + 1}) withNeighbours(Real(bound));
  for (const int32_t border : {0, imageLast}) {
    for (int quarter = -8; quarter <= 8; ++quarter) withNeighbours(Real(border) + Real(quarter) * Real(0.25));
  }
  // A fractional position near the middle: bounds 2 and 9 give 5.875.
  withNeighbours(Real(0.5) * (Real(first) + Real(last)) + Real(0.375));
  for (const Real odd : {Real(std::numeric_limits<Real>::quiet_NaN()), kInf, -kInf, Real(1e30), Real(-1e30),
                         std::numeric_limits<Real>::denorm_min()}) {
    result.push_back(odd);
  }
  return result;
}

// The header only declares the template, so another `Real` needs its own line here to link.
template std::vector<double> coordinatesAround<float>(int32_t, int32_t, int32_t);
template std::vector<double> coordinatesAround<double>(int32_t, int32_t, int32_t);

// With a width of xs.size(), each destination row holds one y. If either list is empty there are
// no points, which remapDifference reports as an error.
std::vector<SourcePoint> pairsOf(const std::vector<double>& xs, const std::vector<double>& ys) {
  std::vector<SourcePoint> points;
  for (const double y : ys) {
    for (const double x : xs) points.push_back({x, y});
  }
  return points;
}

}  // namespace zel::test
