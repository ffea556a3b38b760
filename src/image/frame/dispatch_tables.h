/// The kernels of the remap and of the affine warp: one row per format, one slot per `Method`.
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "image/frame/arguments.h"

namespace zel::image {

/// The format in the name of a remap entry, m6_zeliRemap_<type>_<layout>R.
consteval FormatCode formatOfEntry(std::string_view name) {
  const int layout = takeLastWord(name, {"C1R", "C3R", "AC4R", "P3R", "C4R", "P4R"});
  const int type = takeLastWord(name, {"8u", "32f", "16u", "64f", "16s"});
  return {ElementType{type}, Layout{layout}};
}

/// The format of each row of the remap tables.
inline constexpr auto kRemapFormats = std::to_array<FormatCode>({
#define ENTRY(name) formatOfEntry(#name),
#include "image/frame/remap_entries.def"
#undef ENTRY
});

constexpr size_t remapRowOf(FormatCode format) {
  return std::find(kRemapFormats.begin(), kRemapFormats.end(), format) - kRemapFormats.begin();
}

inline constexpr size_t kRemapSlots = static_cast<size_t>(Method::Lanczos) + 1;
using RemapSlots = std::array<RemapRegionKernel*, kRemapSlots>;
using RemapTable = std::array<RemapSlots, kRemapFormats.size()>;

extern const RemapTable ownpi_RemapFunc;
extern const RemapTable ownpi_RemapSFunc;  ///< With a smooth edge.

inline constexpr size_t kLayouts = static_cast<size_t>(Layout::P4) + 1;

/// There is no warp of 16s data, whose rows would come last.
constexpr size_t warpRowOf(FormatCode format) {
  return static_cast<size_t>(format.type()) * kLayouts + static_cast<size_t>(format.layout());
}

inline constexpr size_t kWarpSlots = static_cast<size_t>(Method::CatmullRom) + 1;
using WarpSlots = std::array<WarpKernel*, kWarpSlots>;
using WarpTable = std::array<WarpSlots, warpRowOf({ElementType::k16s, Layout::C1})>;

extern const WarpTable ownpi_WarpAffineFunc;

/// The 64f rows, which end that table.
inline constexpr std::span<const WarpSlots, kLayouts> ownpi_WarpAffineFuncD =
    std::span(ownpi_WarpAffineFunc).last<kLayouts>();

}  // namespace zel::image
