#include "sh/state.h"

#include <cmath>

#include "common/abi.h"
#include "common/arguments.h"
#include "common/checked_size.h"
#include "common/rows.h"
#include "frame/copy.h"

namespace zel {
namespace {

static_assert(!kIs32Bit || (sizeof(SHState) == 16 && offsetof(SHState, recurrenceA) == 8));

constexpr int32_t roundedUpToVector(size_t bytes) {
  return static_cast<int32_t>((bytes + kVectorBytes - 1) / kVectorBytes * kVectorBytes);
}

constexpr int32_t kHeaderBytes = roundedUpToVector(sizeof(SHState));

/// sqrt(3 / (4 pi)), one unit in the last place above the nearest float. Results depend on these bits.
constexpr float kOrderOneFactor = 0x1.f4543ap-2f;

/// The header, and two tables that are each padded to whole vectors.
CheckedSize recurrenceStateBytes(uint32_t maxOrder) {
  const CheckedSize rows = CheckedSize(maxOrder) + 1;
  const CheckedSize entriesOfBothTables = rows * (rows + 1);
  return (entriesOfBothTables * int32_t{sizeof(float)}).roundedUpTo(2 * kVectorBytes) + kHeaderBytes;
}

float singleQuotient(double dividend, double divisor) {
  return static_cast<float>(dividend) / static_cast<float>(divisor);
}

/// Row `order` >= 2 of both tables. Whole numbers are held in doubles, where their products are exact.
void fillRow(int32_t order, float* a, float* b) {
  const double l = order;
  a[0] = static_cast<float>(std::sqrt(4 * l * l - 1) / l);
  b[0] = static_cast<float>((1 / l - 1) * std::sqrt(double{singleQuotient(2 * l + 1, 2 * l - 3)}));
  for (int32_t index = 1; index < order; ++index) {
    const double m = index;
    const double gap = l * l - m * m;
    const double previousGap = (l - 1) * (l - 1) - m * m;
    const double bSquared = singleQuotient((2 * l + 1) * previousGap, (2 * l - 3) * gap);
    a[index] = std::sqrt(singleQuotient(4 * l * l - 1, gap));
    b[index] = static_cast<float>(0 - std::sqrt(bSquared));  // Negation would make B(l, l - 1) -0.
  }
  a[order] = static_cast<float>(-std::sqrt((2 * l + 1) / (2 * l)));
}

/// Lays out and fills the tables of a cleared block. They lie at fixed offsets from its start, so
/// that they stay inside it wherever it begins.
void buildTables(SHState* state) {
  const auto maxOrder = static_cast<int32_t>(state->maxOrder);
  float* const a = reinterpret_cast<float*>(offsetBytes(state, kHeaderBytes));
  float* const b = offsetBytes(a, roundedUpToVector(tableSize(maxOrder) * sizeof(float)));
  state->recurrenceA = a;
  state->recurrenceB = b;

  // In a state of order 0, row 1 falls into the padding.
  a[tableIndex(0, 0)] = kOrderZeroValue;
  a[tableIndex(1, 0)] = kOrderOneFactor;
  a[tableIndex(1, 1)] = -kOrderOneFactor;
  for (int32_t l = 2; l <= maxOrder; ++l) fillRow(l, a + tableIndex(l, 0), b + tableIndex(l, 0));
}

}  // namespace

StatusCode m6_zelrSHGetSize_32f(uint32_t maxOrder, int32_t method, int32_t* pSize) {
  if (anyNull(pSize)) return StatusNullPointer;
  if (method != SHDirect && method != SHRecurr) return StatusBadOrder;
  if (method == SHDirect && maxOrder > kMaxOrder) return StatusBadSize;
  const auto size = method == SHDirect ? kHeaderBytes : recurrenceStateBytes(maxOrder).toInt32();
  if (!size) return StatusBadSize;
  *pSize = *size;
  return StatusOk;
}

StatusCode m6_zelrSHInit_32f(SHState* pState, uint32_t maxOrder, int32_t method) {
  if (anyNull(pState)) return StatusNullPointer;
  int32_t size = 0;
  if (const StatusCode status = m6_zelrSHGetSize_32f(maxOrder, method, &size); status != StatusOk) {
    return status;
  }
  if (!isAligned(pState, alignof(SHState))) return StatusBadSize;

  m6_zelsZero_16s(reinterpret_cast<int16_t*>(pState), size / int32_t{sizeof(int16_t)});
  pState->maxOrder = maxOrder;
  pState->method = method;
  if (method == SHRecurr) buildTables(pState);
  return StatusOk;
}

}  // namespace zel
