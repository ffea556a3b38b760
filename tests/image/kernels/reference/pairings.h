/// The orders in which the kernels add four terms: the products of a window row, or its weighted rows.
#pragma once

#include <array>

namespace zel::test::reference {

/// (a0 + a1) + (a2 + a3), (a0 + a2) + (a1 + a3), or ((a0 + a1) + a2) + a3.
enum class Pairing { Adjacent, Alternate, InOrder };

template <class Real>
Real added(const std::array<Real, 4>& a, Pairing pairing) {
  switch (pairing) {
    case Pairing::Adjacent:
      return (a[0] + a[1]) + (a[2] + a[3]);
    case Pairing::Alternate:
      return (a[0] + a[2]) + (a[1] + a[3]);
    case Pairing::InOrder:
      break;
  }
  return ((a[0] + a[1]) + a[2]) + a[3];
}

}  // namespace zel::test::reference
