/// A kernel's name, m6_ownpi_<kind>_<method>_<type>_<layout>, says all there is to know about it.
#pragma once

#include <initializer_list>
#include <string_view>
#include <tuple>

#include "image/kernels/contracts/calls.h"
#include "image/kernels/contracts/format.h"

namespace zel::image {

enum class Kind {
  Region,        ///< Remap
  SmoothRegion,  ///< RemapS
  Row,           ///< dInterVectorClip
  SmoothRow,     ///< dInterVectorClipS
  UnclippedRow,  ///< dInterVector
  Warp           ///< WarpAffine
};

/// NN, L, C, CR and L3, numbered as the slots of a dispatch table.
enum class Method { Nearest, Linear, Cubic, CatmullRom, Lanczos };

struct KernelKey {
  Kind kind;
  Method method;
  ElementType type;  ///< A kernel named by element size (8, 16, 32, 64) counts as 8u, 16u, 32f or 64f.
  Layout layout;

  friend constexpr bool operator==(KernelKey, KernelKey) = default;
};

constexpr bool isSmooth(Kind kind) { return kind == Kind::SmoothRegion || kind == Kind::SmoothRow; }

/// The argument of a kernel of this kind.
template <Kind K>
using CallOf =
    std::tuple_element_t<static_cast<int>(K), std::tuple<RemapRegionCall, RemapRegionCall, RemapRowCall,
                                                         RemapRowCall, UnclippedRowCall, WarpCall>>;

/// Removes the last word of `name` and gives its position among `words`. Any other word runs off the
/// end of the list, which stops the compilation.
consteval int takeLastWord(std::string_view& name, std::initializer_list<std::string_view> words) {
  const size_t underscore = name.rfind('_');
  int position = 0;
  while (words.begin()[position] != name.substr(underscore + 1)) ++position;
  name = name.substr(0, underscore);
  return position;
}

consteval KernelKey keyOf(std::string_view name) {
  constexpr int kTypeCount = 5;
  const int layout = takeLastWord(name, {"C1", "C3", "AC4", "P3", "C4", "P4"});
  const int type = takeLastWord(name, {"8u", "32f", "16u", "64f", "16s", "8", "32", "16", "64"}) % kTypeCount;
  const int method = takeLastWord(name, {"NN", "L", "C", "CR", "L3"});
  const int kind = takeLastWord(
      name, {"Remap", "RemapS", "dInterVectorClip", "dInterVectorClipS", "dInterVector", "WarpAffine"});
  return {Kind{kind}, Method{method}, ElementType{type}, Layout{layout}};
}

}  // namespace zel::image
