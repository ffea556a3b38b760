/// The constant data of the cubic through four pixels. A position t counts from the window's first tap
/// (0 to 3), a position z from its second (-1 to 2).
#pragma once

#include <array>
#include <cstdint>

namespace zel::image {

/// The weights of taps 0 and 1, in units of 1/16384. Taps 3 and 2 have those of the position 3 - t.
struct CubicTableEntry {
  int16_t a, b;
};

/// Table entries per pixel.
inline constexpr float CubTabDelta = 512;
inline constexpr int32_t kLastCubicEntry = 3 * static_cast<int32_t>(CubTabDelta);

/// Entry i is for t = i / CubTabDelta. Three entries of zeros fill the table to whole vectors.
using CubicTable = std::array<CubicTableEntry, kLastCubicEntry + 4>;
extern const CubicTable ownpiCubTab;

/// z = t - FLOAT_1.
inline constexpr float FLOAT_1 = 1;

/// A weight is CUBC0 + CUBC1 z + CUBC2 z^2 + CUBC3 z^3. The entries run from the last tap to the first.
inline constexpr std::array<float, 4> CUBC0{0, 0, 1, 0};
inline constexpr std::array<float, 4> CUBC1{-1.0f / 6, 1, -0.5f, -1.0f / 3};
inline constexpr std::array<float, 4> CUBC2{0, 0.5f, -1, 0.5f};
inline constexpr std::array<float, 4> CUBC3{1.0f / 6, -0.5f, 0.5f, -1.0f / 6};

}  // namespace zel::image
