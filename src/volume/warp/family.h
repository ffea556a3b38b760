/// Drivers and row kernels are named for their element size and method: 8N, 16L, 32C0 and so on.
/// The name chooses the instance and the slot of the driver table, so they cannot disagree with it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "zelrt.h"

namespace zel::warp {

/// 0 for 8u, 1 for 16u and 2 for 32f.
consteval int groupOf(std::string_view name) {
  const std::string_view stem = name.substr(0, name.find_last_of("NLC"));
  return stem.ends_with("8") ? 0 : stem.ends_with("16") ? 1 : 2;
}

consteval int32_t codeOf(std::string_view name) {
  return name.ends_with('N')   ? InterNearest
         : name.ends_with('L') ? InterLinear
                               : InterCubic + (name.back() - '0');
}

template <int Group>
using VoxelOf = std::tuple_element_t<Group, std::tuple<uint8_t, uint16_t, float>>;

/// A group of eight slots for each element type, indexed by interpolation code; slots 0 and 3 are null.
template <template <class> class Job>
class DriverTable {
 public:
  template <class T>
  using Driver = void(const Job<T>&);

  template <class T>
  constexpr void set(int32_t code, Driver<T>* function) {
    std::get<Group<T>>(groups_)[code] = function;
  }

  template <class T>
  constexpr Driver<T>* driver(int32_t code) const {
    return std::get<Group<T>>(groups_)[code];
  }

 private:
  template <class T>
  using Group = std::array<Driver<T>*, InterCubicBC + 1>;

  std::tuple<Group<uint8_t>, Group<uint16_t>, Group<float>> groups_{};
};

}  // namespace zel::warp
