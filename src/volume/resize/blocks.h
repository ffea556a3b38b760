#pragma once

#include <cstddef>

namespace zel::resize {

/// Covers positions 0 to count - 1 with calls of `block(first)`, each for `Width` positions.
/// The last block overlaps the one before it rather than pass the end, so results must not depend on
/// the output's earlier content. A row shorter than one block goes to `single(position)`.
template <ptrdiff_t Width, class Block, class Single>
inline void forEachBlock(ptrdiff_t count, Block block, Single single) {
  if (count < Width) {
    for (ptrdiff_t i = 0; i < count; ++i) single(i);
    return;
  }
  const ptrdiff_t last = count - Width;
  for (ptrdiff_t i = 0; i < last; i += Width) block(i);
  block(last);
}

}  // namespace zel::resize
