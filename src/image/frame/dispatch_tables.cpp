/*
 * Fills the kernel tables at compile time. A row index becomes a format, the format and a slot
 * become a key, and the key finds the function whose name spells it. The order of the rows and of
 * Method therefore decides where each kernel goes.
 */
#include "image/frame/dispatch_tables.h"

#include <utility>

#include "image/frame/kernel_by_key.h"
#include "image/frame/row_dispatchers.h"

namespace zel::image {

// The dispatchers have to be registered before the tables below look up their keys, as a
// specialisation may not follow its first use.
#define DISPATCHER ZEL_FIND_BY_KEY
#include "image/frame/row_dispatchers.def"
#undef DISPATCHER

namespace {

constexpr FormatCode formatOfRow(Kind kind, size_t row) {
  if (kind != Kind::Warp) return kRemapFormats[row];
  // This undoes warpRowOf: with six layouts, row 8 is type 1 and layout 2.
  return {static_cast<ElementType>(row / kLayouts), static_cast<Layout>(row % kLayouts)};
}

constexpr KernelKey keyAt(Kind kind, size_t row, size_t slot) {
  const FormatCode format = formatOfRow(kind, row);
  const auto method = static_cast<Method>(slot);
  // A plain copy does not look at the sign, so 16s shares the kernels of 16u.
  const bool sharesKernel =
      kind == Kind::Region && method == Method::Nearest && format.type() == ElementType::k16s;
  return {kind, method, sharesKernel ? ElementType::k16u : format.type(), format.layout()};
}

template <Kind K, size_t Row, size_t... Slots>
constexpr auto makeRow(std::index_sequence<Slots...>) {
  return std::array{ByKey<keyAt(K, Row, Slots)>::function...};
}

template <class Table, Kind K>
constexpr Table makeTable() {
  using Slots = std::make_index_sequence<std::tuple_size_v<typename Table::value_type>>;
  return []<size_t... Row>(std::index_sequence<Row...>) { return Table{makeRow<K, Row>(Slots{})...}; }
  (std::make_index_sequence<std::tuple_size_v<Table>>{});
}

}  // namespace

// Constant initialisation makes the tables usable even by code that runs during static
// initialisation.
constinit const RemapTable ownpi_RemapFunc = makeTable<RemapTable, Kind::Region>();
constinit const RemapTable ownpi_RemapSFunc = makeTable<RemapTable, Kind::SmoothRegion>();
constinit const WarpTable ownpi_WarpAffineFunc = makeTable<WarpTable, Kind::Warp>();

}  // namespace zel::image
