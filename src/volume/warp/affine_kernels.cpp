/*
 * Fills the destination of an affine warp one row at a time. A driver walks its job's planes and
 * rows and turns each row into a line through the source. The row kernel clips that line to the
 * region, cuts it into pieces and hands each to one of two fill loops, one for any direction and
 * one for lines that stay in a source row. The member list is expanded twice, first to define
 * kernels and drivers, then to enter the drivers in the table.
 */
#include "volume/warp/affine_kernels.h"

#include "volume/warp/pipeline.h"
#include "volume/warp/row_line.h"
#include "volume/warp/samplers.h"

namespace zel::warp {
namespace {

/// Calls `visit(columns, dst, lanes)` for every four voxels. Lanes beyond the span repeat its last column.
template <class T, class Visit>
void forEachQuad(T* dstRow, Span span, const Visit& visit) {
  // The samplers read the source for all four lanes, so even an unused lane needs a column whose
  // point is inside the region.
  const Double4 last = static_cast<double>(span.end - 1);
  Double4 columns = static_cast<double>(span.begin) + toDouble(Float4(0, 1, 2, 3));
  for (int64_t first = span.begin; first < span.end; first += kLanes) {
    const int64_t remaining = span.end - first;
    // A span of 10 columns gives two full sets, then one of the first 2 lanes.
    const LaneSet lanes = remaining >= kLanes ? LaneSet::all() : LaneSet::first(static_cast<int>(remaining));
    visit(min(columns, last), dstRow + first, lanes);
    columns = columns + kLanes;
  }
}

template <class Sampler, class T>
[[gnu::flatten, gnu::noinline]] void fillAlongLine(Sampler sampler, T* dstRow, Span span, RowLine line) {
  Pipeline<Sampler, T> pipeline(sampler);
  forEachQuad(dstRow, span,
              [&](Double4 columns, T* dst, LaneSet lanes) { pipeline.push(line.at(columns), dst, lanes); });
  // Up to 15 quads can still be waiting in a staged pipeline, and their voxels would otherwise
  // never be written.
  pipeline.flush();
}

template <class Sampler, class T>
[[gnu::flatten, gnu::noinline]] void fillAlongRow(Sampler sampler, T* dstRow, Span span, RowLine line) {
  const typename Sampler::AlongRow row(sampler, line.segment(span));
  forEachQuad(dstRow, span, [&](Double4 columns, T* dst, LaneSet lanes) {
    writeLanes(dst, lanes, [&](T* out) { row.sample(line.x.at(columns), out); });
  });
}

template <class Sampler, class T>
void warpRow(const Sampler& sampler, const Bounds& region, T* dstRow, Span columns, const RowLine& line) {
  // A sampler can follow only so long a segment.
  constexpr int64_t kPiece = 256;
  const Span inside = line.within(columns, region);
  for (int64_t begin = inside.begin; begin < inside.end; begin += kPiece) {
    const Span piece{begin, std::min(begin + kPiece, inside.end)};
    // Decided anew for each piece. At an x scale of 5, a full piece spans about 255 * 5 = 1275
    // source columns, more than the 1024 that the cubic sampler accepts, so it takes the general
    // path.
    if (line.followsSourceRow() && sampler.canFollow(line.segment(piece))) {
      fillAlongRow(sampler, dstRow, piece, line);
    } else {
      fillAlongLine(sampler, dstRow, piece, line);
    }
  }
}

// Folds all that is constant along the row into each axis's start. For coefficients {2, 0.5, 1,
// 10}, y = 4 and z = 3, the start is (2 + 10) + 3 = 15 and the step 2.
RowLine lineOfRow(const AffineCoeffs3D& dstToSrc, int64_t y, int64_t z) {
  const auto axis = [&](const double(&a)[4]) {
    return AxisLine{(a[1] * static_cast<double>(y) + a[3]) + a[2] * static_cast<double>(z), a[0]};
  };
  return {axis(dstToSrc.c[0]), axis(dstToSrc.c[1]), axis(dstToSrc.c[2])};
}

template <auto rowKernel, class T>
void warpPlanes(const AffineJob<T>& job) {
  const Cuboid& box = job.dstRegion;
  const Span columns{box.x, int64_t{box.x} + box.width};
  for (int32_t plane = 0; plane < job.planeCount; ++plane) {
    const ptrdiff_t z = ptrdiff_t{box.z} + job.firstPlane + plane;
    for (int32_t row = 0; row < box.height; ++row) {
      const ptrdiff_t y = ptrdiff_t{box.y} + row;
      rowKernel(job.src, job.dst[z][y], columns, lineOfRow(*job.dstToSrc, y, z));
    }
  }
}

#define MEMBER(driver, rowKernel)                                                                       \
  void rowKernel(const Source<VoxelOf<groupOf(#rowKernel)>>& src, VoxelOf<groupOf(#rowKernel)>* dstRow, \
                 Span columns, const RowLine& line) {                                                   \
    warpRow(samplerOf<codeOf(#rowKernel)>(src), src.region, dstRow, columns, line);                     \
  }                                                                                                     \
  void driver(const AffineJob<VoxelOf<groupOf(#driver)>>& job) { warpPlanes<rowKernel>(job); }
#include "volume/warp/affine_kernels.def"
#undef MEMBER

}  // namespace

constinit const DriverTable<AffineJob> ownrWarpAffineInter = [] {
  DriverTable<AffineJob> table;
#define MEMBER(driver, rowKernel) table.set(codeOf(#driver), driver);
#include "volume/warp/affine_kernels.def"
#undef MEMBER
  return table;
}();

}  // namespace zel::warp
