#include "volume/warp/remap_kernels.h"

#include <limits>

#include "volume/warp/pipeline.h"
#include "volume/warp/samplers.h"

namespace zel::warp {
namespace {

/// The source points of one destination row.
struct MapRow {
  const float *xRow, *yRow, *zRow;
  int32_t width;

  /// Points `first` to `first` + 3. Those beyond the row are NaN, and so outside any region.
  Points<Float4> at(ptrdiff_t first) const {
    const auto load = [&](const float* row) {
      if (width - first >= kLanes) [[likely]] {
        return Float4::load(row + first);
      }
      const auto point = [&](int lane) {
        return lane < width - first ? row[first + lane] : std::numeric_limits<float>::quiet_NaN();
      };
      return Float4(point(0), point(1), point(2), point(3));
    };
    return {load(xRow), load(yRow), load(zRow)};
  }
};

/// The floats from index `first` to index `last`. Above 2^24 an index may have no float of its own, and
/// the nearest one could lie beyond the region, so both ends round inward.
class FloatRange {
 public:
  FloatRange(int32_t first, int32_t last) {
    const auto low = static_cast<float>(first), high = static_cast<float>(last);
    low_ = double{low} < first ? neighbour(low, 1) : low;
    high_ = double{high} > last ? neighbour(high, -1) : high;
  }

  Mask4 contains(Float4 coordinate) const { return (coordinate >= low_) & (coordinate <= high_); }

 private:
  static float neighbour(float positive, int32_t direction) {
    return std::bit_cast<float>(std::bit_cast<int32_t>(positive) + direction);
  }

  Float4 low_, high_;
};

/// Replaces the points that are not `inside` by one that is, so that all four can be sampled.
Points<Float4> withOutsidersReplaced(const Points<Float4>& points, Mask4 inside) {
  const int lane = LaneSet(inside).lowest();
  const auto replaced = [&](Float4 coordinate) {
    return select(inside, coordinate, Float4(coordinate[lane]));
  };
  return {replaced(points.x), replaced(points.y), replaced(points.z)};
}

template <class Sampler, class T>
[[gnu::flatten]] void remapRow(Sampler sampler, Bounds region, T* dstRow, MapRow map) {
  const FloatRange xRange(region.xMin, region.xMax);
  const FloatRange yRange(region.yMin, region.yMax);
  const FloatRange zRange(region.zMin, region.zMax);
  Pipeline<Sampler, T> pipeline(sampler);
  for (int64_t first = 0; first < map.width; first += kLanes) {
    Points<Float4> points = map.at(static_cast<ptrdiff_t>(first));
    const Mask4 inside = xRange.contains(points.x) & yRange.contains(points.y) & zRange.contains(points.z);
    if (!inside.all()) {
      if (inside.none()) continue;
      points = withOutsidersReplaced(points, inside);
    }
    pipeline.push(points, dstRow + first, LaneSet(inside));
  }
  pipeline.flush();
}

template <auto rowKernel, class T>
void remapPlanes(const RemapJob<T>& job) {
  for (int32_t z = 0; z < job.size.depth; ++z) {
    for (int32_t y = 0; y < job.size.height; ++y) {
      rowKernel(job.src, job.dst[z][y], {job.xMap[z][y], job.yMap[z][y], job.zMap[z][y], job.size.width});
    }
  }
}

#define MEMBER(driver, rowKernel)                                                                       \
  void rowKernel(const Source<VoxelOf<groupOf(#rowKernel)>>& src, VoxelOf<groupOf(#rowKernel)>* dstRow, \
                 const MapRow& map) {                                                                   \
    remapRow(samplerOf<codeOf(#rowKernel)>(src), src.region, dstRow, map);                              \
  }                                                                                                     \
  void driver(const RemapJob<VoxelOf<groupOf(#driver)>>& job) { remapPlanes<rowKernel>(job); }
#include "volume/warp/remap_kernels.def"
#undef MEMBER

}  // namespace

constinit const DriverTable<RemapJob> ownrRemapInter = [] {
  DriverTable<RemapJob> table;
#define MEMBER(driver, rowKernel) table.set(codeOf(#driver), driver);
#include "volume/warp/remap_kernels.def"
#undef MEMBER
  return table;
}();

}  // namespace zel::warp
