/// The division of a block into tiles of 4 x 4 rays, and of a tile into packets.
///
/// The rays of a packet lie in one octant of directions, so they agree on which child of a node is nearer.
#pragma once

#include <algorithm>
#include <bit>

#include "raytrace/intersect/eight_lanes.h"
#include "raytrace/intersect/kernels.h"
#include "raytrace/intersect/rays.h"

namespace zel::intersect {

inline constexpr int kTileSide = kLanes;

/// The place in the planes of a packet of up to four rays: some lanes of one row of a tile.
struct RowPacket {
  using Real = Float4;
  using Index = Int4;
  using Mask = Mask4;

  ptrdiff_t start;
  Mask4 members;

  Mask lanes() const { return members; }
  Real load(const float* plane) const { return Float4::load(plane + start); }
  Index load(const int32_t* plane) const { return Int4::load(plane + start); }

  /// The other lanes keep their values.
  template <class T, class Value>
  void store(T* plane, Value value, Mask where) const {
    select(where, value, load(plane)).store(plane + start);
  }
};

/// The place of a packet of eight rays: two whole rows of a tile.
struct RowPairPacket {
  using Real = Eight<Float4>;
  using Index = Eight<Int4>;
  using Mask = Eight<Mask4>;

  ptrdiff_t start, width;

  static Mask lanes() { return Mask4::full(); }
  Real load(const float* plane) const {
    return {Float4::load(plane + start), Float4::load(plane + start + width)};
  }
  Index load(const int32_t* plane) const {
    return {Int4::load(plane + start), Int4::load(plane + start + width)};
  }

  template <class T, class Value>
  void store(T* plane, Value value, Mask where) const {
    const Value merged = select(where, value, load(plane));
    merged.first.store(plane + start);
    merged.second.store(plane + start + width);
  }
};

struct Tile {
  ptrdiff_t start, width;

  RowPacket row(int r, Mask4 lanes = Mask4::full()) const { return {start + r * width, lanes}; }
  RowPairPacket upperHalf() const { return {start, width}; }
  RowPairPacket lowerHalf() const { return {start + 2 * width, width}; }

  bool anyPositive(const float* plane) const {
    return ((0.0f < upperHalf().load(plane)) | (0.0f < lowerHalf().load(plane))).any();
  }
};

/// Row by row.
template <class Origins, class Visit>
void forEachTile(const RayBlock<Origins>& block, Visit visit) {
  for (ptrdiff_t y = 0; y < block.height; y += kTileSide) {
    for (ptrdiff_t x = 0; x < block.width; x += kTileSide) visit(Tile{y * block.width + x, block.width});
  }
}

/// The side, in tiles, of the squares of forEachTileInSquares.
inline constexpr ptrdiff_t kSquareTiles = 16;

/// Square by square, and each square row by row. Neighbouring rays walk much the same part of the tree,
/// which then stays in the cache while a square is traced; a row of a wide block would outgrow it.
template <class Origins, class Visit>
void forEachTileInSquares(const RayBlock<Origins>& block, Visit visit) {
  constexpr ptrdiff_t kSquareSide = kSquareTiles * kTileSide;
  for (ptrdiff_t top = 0; top < block.height; top += kSquareSide) {
    const ptrdiff_t bottom = std::min(top + kSquareSide, block.height);
    for (ptrdiff_t left = 0; left < block.width; left += kSquareSide) {
      const ptrdiff_t right = std::min(left + kSquareSide, block.width);
      for (ptrdiff_t y = top; y < bottom; y += kTileSide) {
        for (ptrdiff_t x = left; x < right; x += kTileSide) visit(Tile{y * block.width + x, block.width});
      }
    }
  }
}

/// The octant of each ray of a tile, as Rays::octant has it.
class TileOctants {
 public:
  TileOctants(Tile tile, const AxisPlanes& directions) : tile_(tile) {
    for (int r = 0; r < kTileSide; ++r) {
      codes_[r] = 0;
      for (int axis = 0; axis < kAxes; ++axis) {
        const Mask4 runsDown = tile.row(r).load(directions[axis]) < -kParallelThreshold;
        codes_[r] += select(runsDown, Int4(1 << axis), Int4(0));
      }
    }
  }

  /// Inactive rays then join no packet.
  void dropInactive(const RayMask* masks) {
    for (int r = 0; r < kTileSide; ++r)
      codes_[r] = select(tile_.row(r).load(masks) < 0, kNoOctant, codes_[r]);
  }

  /// Calls `traceEight(packet, octant)` for both halves of a tile whose sixteen rays share an octant;
  /// otherwise `traceFour(packet, octant)` for each octant and each row that has rays of it.
  template <class TraceEight, class TraceFour>
  void forEachPacket(TraceEight traceEight, TraceFour traceFour) const {
    if (const int octant = codes_[0][0]; octant != kNoOctant && allAre(octant)) {
      traceEight(tile_.upperHalf(), octant);
      traceEight(tile_.lowerHalf(), octant);
      return;
    }
    for (uint32_t packets = rowsByOctant(); packets != 0; packets &= packets - 1) {
      const int bit = std::countr_zero(packets);
      const int octant = bit / kTileSide, r = bit % kTileSide;
      traceFour(tile_.row(r, codes_[r] == octant), octant);
    }
  }

 private:
  static constexpr int32_t kNoOctant = kOctants;

  bool allAre(int octant) const {
    return ((codes_[0] == octant) & (codes_[1] == octant) & (codes_[2] == octant) & (codes_[3] == octant))
        .all();
  }

  /// Bit 4 * octant + row is set when the row has a ray of the octant.
  uint32_t rowsByOctant() const {
    uint32_t bits = 0;
    for (int octant = 0; octant < kOctants; ++octant) {
      for (int r = 0; r < kTileSide; ++r)
        bits |= uint32_t{(codes_[r] == octant).any()} << (kTileSide * octant + r);
    }
    return bits;
  }

  Tile tile_;
  Int4 codes_[kTileSide];
};

}  // namespace zel::intersect
