#pragma once

#include <bit>

#include "common/simd.h"

namespace zel {

/// Some of the four lanes.
class LaneSet {
 public:
  static constexpr LaneSet all() { return first(kLanes); }
  static constexpr LaneSet first(int count) { return LaneSet((1U << count) - 1); }

  LaneSet() = default;
  explicit LaneSet(Mask4 mask) : bits_(mask.bits()) {}

  bool isFull() const { return bits_ == all().bits_; }
  bool isEmpty() const { return bits_ == 0; }
  bool contains(int lane) const { return (bits_ >> lane & 1) != 0; }

  /// Of a set that is not empty.
  int lowest() const { return std::countr_zero(bits_); }

  LaneSet operator&(LaneSet other) const { return LaneSet(bits_ & other.bits_); }
  LaneSet without(LaneSet other) const { return LaneSet(bits_ & ~other.bits_); }

  template <class Visit>
  void forEach(const Visit& visit) const {
    for (unsigned rest = bits_; rest != 0; rest &= rest - 1) visit(std::countr_zero(rest));
  }

  /// The same as straight-line code when the set is full, for a visit that is short.
  template <class Visit>
  void forEachUnrolled(const Visit& visit) const {
    if (!isFull()) return forEach(visit);
    for (int lane = 0; lane < kLanes; ++lane) visit(lane);
  }

 private:
  explicit constexpr LaneSet(unsigned bits) : bits_(bits) {}

  unsigned bits_;
};

}  // namespace zel
