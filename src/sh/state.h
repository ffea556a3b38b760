/// The state that chooses an evaluation method, and the layout of its recurrence tables.
#pragma once

#include <cstddef>

#include "zelrt.h"

namespace zel {

/// The highest order that can be evaluated. A recurrence state may hold longer tables.
inline constexpr uint32_t kMaxOrder = 15;

/// Y(0,0), the same in every direction.
inline constexpr float kOrderZeroValue = 0x1.20dd76p-2f;

/// Where entry (l, m), 0 <= m <= l, lies in a recurrence table.
constexpr ptrdiff_t tableIndex(ptrdiff_t l, ptrdiff_t m) { return l * (l + 1) / 2 + m; }

/// The entries of a recurrence table that serve the orders up to `order`.
constexpr ptrdiff_t tableSize(ptrdiff_t order) { return tableIndex(order + 1, 0); }

StatusCode m6_zelrSHGetSize_32f(uint32_t maxOrder, int32_t method, int32_t* pSize);
StatusCode m6_zelrSHInit_32f(SHState* pState, uint32_t maxOrder, int32_t method);

}  // namespace zel
