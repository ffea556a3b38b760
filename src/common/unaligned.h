/// Values at addresses that need not suit their type.
#pragma once

#include <cstring>

namespace zel {

template <class T>
T loadUnaligned(const void* address) {
  T value;
  std::memcpy(&value, address, sizeof value);
  return value;
}

template <class T>
void storeUnaligned(void* address, T value) {
  std::memcpy(address, &value, sizeof value);
}

}  // namespace zel
