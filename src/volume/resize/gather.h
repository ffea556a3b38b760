/// Collects the taps of neighbouring destination columns from a source row, a vector at a time.
///
/// Every row has its taps in the same places. Unless the row shrinks a lot, those of one vector lie
/// within one or two 16-byte windows, and byte shuffles planned once for all rows pick them out.
#pragma once

#include <type_traits>
#include <utility>

#include "common/rows.h"
#include "common/simd.h"
#include "common/unaligned.h"

namespace zel::resize {

inline constexpr int kMaxWindows = 2;

/// How to fill one vector.
struct alignas(kVectorBytes) GatherStep {
  uint8_t shuffle[kMaxWindows][kVectorBytes];
  int32_t windowStart[kMaxWindows];  ///< In voxels.
};

/// Consecutive destination columns whose taps all lie inside the source row.
struct Columns {
  const int32_t* xIndex;  ///< Never decreasing.
  int32_t count;
  int windows = 0;  ///< How many each step reads. With 0 there are no steps, and taps are loaded one by one.
  const GatherStep* steps = nullptr;
};

/// What a column takes from the row.
struct GatherShape {
  int voxelBytes;
  int taps;

  constexpr int columnBytes() const { return voxelBytes * taps; }
  constexpr int columnsPerStep() const { return static_cast<int>(kVectorBytes) / columnBytes(); }
  constexpr size_t stepsFor(size_t columns) const {
    return (columns + columnsPerStep() - 1) / columnsPerStep();
  }
};

/// `columns` with a plan in `steps` (room for `shape.stepsFor`), or as they are if windows do not suit them.
Columns planGather(Columns columns, GatherShape shape, int32_t srcWidth, GatherStep* steps);

template <class T, int Taps>
class Gather {
 public:
  static constexpr GatherShape kShape{sizeof(T), Taps};
  static constexpr ptrdiff_t kColumns = kShape.columnsPerStep();

  /// Calls `block(u, taps)` with the taps of kColumns columns from u on, in the manner of forEachBlock.
  template <class Block, class Single>
  static void forEachBlock(const T* row, const Columns& columns, Block block, Single single) {
    const ptrdiff_t count = columns.count;
    if (count < kColumns) {
      for (ptrdiff_t u = 0; u < count; ++u) single(u);
    } else if (columns.windows == 1) {
      run<1>(row, columns, block);
    } else if (columns.windows == 2) {
      run<2>(row, columns, block);
    } else {
      run<0>(row, columns, block);
    }
  }

 private:
  template <int Windows, class Block>
  static void run(const T* row, Columns columns, Block block) {
    const auto fetch = [=](ptrdiff_t step, ptrdiff_t u) {
      if constexpr (Windows == 0) {
        return loadEach(row, columns.xIndex + u, std::make_index_sequence<kColumns>{});
      } else if constexpr (Windows == 1) {
        return pick(row, columns.steps[step], 0);
      } else {
        return _mm_or_si128(pick(row, columns.steps[step], 0), pick(row, columns.steps[step], 1));
      }
    };
    const ptrdiff_t last = columns.count - kColumns;
    ptrdiff_t step = 0;
    for (ptrdiff_t u = 0; u < last; u += kColumns) block(u, fetch(step++, u));
    block(last, fetch(step, last));
  }

  static __m128i pick(const T* row, const GatherStep& step, int window) {
    return _mm_shuffle_epi8(Int4::loadBytes<kVectorBytes>(row + step.windowStart[window]),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(step.shuffle[window])));
  }

  template <size_t... Column>
  static __m128i loadEach(const T* row, const int32_t* xIndex, std::index_sequence<Column...>) {
    if constexpr (kShape.columnBytes() == 1) {
      return _mm_setr_epi8(loadUnaligned<char>(row + xIndex[Column])...);
    } else if constexpr (kShape.columnBytes() == 2) {
      return _mm_setr_epi16(loadUnaligned<int16_t>(row + xIndex[Column])...);
    } else {
      return _mm_setr_epi32(loadUnaligned<int32_t>(row + xIndex[Column])...);
    }
  }
};

}  // namespace zel::resize
