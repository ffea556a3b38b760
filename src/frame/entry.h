/// ZEL_ENTRY(name, parameterCount) defines an exported function and its dispatch slot.
///
/// The parameter types are taken from the declaration in zelrt.h, so a wrong count, or an
/// implementation `zel::m6_<name>` whose signature differs, does not compile.
#pragma once

#include <cstddef>
#include <tuple>

namespace zel {

template <class Function>
struct Signature;

template <class R, class... Parameters>
struct Signature<R(Parameters...)> {
  using Result = R;
  template <size_t Index>
  using Parameter = std::tuple_element_t<Index, std::tuple<Parameters...>>;
};

/// Reads a slot from memory; the compiler would otherwise fold the constant and drop the slot.
template <class Function>
Function* loadSlot(Function* const volatile& slot) {
  return slot;
}

}  // namespace zel

#define ZEL_ENTRY(name, parameterCount)                                                         \
  static constexpr decltype(name)* name##_arraddr = zel::m6_##name;                             \
  zel::Signature<decltype(name)>::Result name(ZEL_LIST_##parameterCount(ZEL_PARAMETER, name)) { \
    return zel::loadSlot(name##_arraddr)(ZEL_LIST_##parameterCount(ZEL_ARGUMENT, name));        \
  }

#define ZEL_PARAMETER(name, index) zel::Signature<decltype(name)>::Parameter<index> argument##index
#define ZEL_ARGUMENT(name, index) argument##index

#define ZEL_LIST_0(item, name)
#define ZEL_LIST_1(item, name) item(name, 0)
#define ZEL_LIST_2(item, name) ZEL_LIST_1(item, name), item(name, 1)
#define ZEL_LIST_3(item, name) ZEL_LIST_2(item, name), item(name, 2)
#define ZEL_LIST_4(item, name) ZEL_LIST_3(item, name), item(name, 3)
#define ZEL_LIST_5(item, name) ZEL_LIST_4(item, name), item(name, 4)
#define ZEL_LIST_6(item, name) ZEL_LIST_5(item, name), item(name, 5)
#define ZEL_LIST_7(item, name) ZEL_LIST_6(item, name), item(name, 6)
#define ZEL_LIST_8(item, name) ZEL_LIST_7(item, name), item(name, 7)
#define ZEL_LIST_9(item, name) ZEL_LIST_8(item, name), item(name, 8)
#define ZEL_LIST_10(item, name) ZEL_LIST_9(item, name), item(name, 9)
#define ZEL_LIST_11(item, name) ZEL_LIST_10(item, name), item(name, 10)
#define ZEL_LIST_12(item, name) ZEL_LIST_11(item, name), item(name, 11)
#define ZEL_LIST_13(item, name) ZEL_LIST_12(item, name), item(name, 12)
#define ZEL_LIST_14(item, name) ZEL_LIST_13(item, name), item(name, 13)
#define ZEL_LIST_15(item, name) ZEL_LIST_14(item, name), item(name, 14)
#define ZEL_LIST_16(item, name) ZEL_LIST_15(item, name), item(name, 15)
#define ZEL_LIST_17(item, name) ZEL_LIST_16(item, name), item(name, 16)
