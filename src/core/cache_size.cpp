/*
 * Finds the size of the largest cache by matching the descriptor bytes of identification leaf 2
 * against a table ordered by size. Leaf 0 is read first, because the descriptors are only
 * understood for one maker. The matching works on plain register values, so queryLeaf alone
 * touches the processor and largestDescribedCache also accepts made-up leaves. An unknown maker, a
 * query count other than 1 or a lack of listed descriptors gives no size rather than a guess.
 */
#include "core/cache_size.h"

#include <cpuid.h>

#include <initializer_list>

namespace zel {
namespace {

struct CacheDescriptorPair {
  uint8_t descriptor;
  uint8_t sizeCode;  ///< A multiplier in the high four bits, a power of two over 256 KiB in the low four.

  // The code 0xc3 has the multiplier 12 and the shift 3 + 18, and 12 << 21 is 24 MiB.
  constexpr size_t bytes() const { return static_cast<size_t>(sizeCode >> 4) << ((sizeCode & 15) + 18); }
};

// Largest first, so the first match decides.
// clang-format off
constexpr CacheDescriptorPair TableCacheSize[] = {
    {0xec, 0xc3},                                                                        // 24 MiB
    {0xeb, 0x93},                                                                        // 18 MiB
    {0x4d, 0x16},                                                                        // 16 MiB
    {0xea, 0x34}, {0x4c, 0x34},                                                          // 12 MiB
    {0xe4, 0x15}, {0xde, 0x15}, {0x4b, 0x15}, {0x47, 0x15},                              // 8 MiB
    {0x4e, 0x33}, {0x4a, 0x33},                                                          // 6 MiB
    {0xe3, 0x14}, {0xdd, 0x14}, {0xd8, 0x14}, {0x49, 0x14}, {0x29, 0x14}, {0x46, 0x14},  // 4 MiB
    {0x48, 0x32},                                                                        // 3 MiB
    {0xe2, 0x13}, {0xdc, 0x13}, {0xd7, 0x13}, {0xd2, 0x13}, {0x25, 0x13}, {0x7d, 0x13},  // 2 MiB
    {0x85, 0x13}, {0x45, 0x13},
    {0xd6, 0x12}, {0xd1, 0x12}, {0x23, 0x12}, {0x87, 0x12}, {0x7c, 0x12}, {0x78, 0x12},  // 1 MiB
    {0x84, 0x12}, {0x44, 0x12},
    {0xd0, 0x11}, {0x22, 0x11}, {0x7b, 0x11}, {0x80, 0x11}, {0x86, 0x11}, {0x3e, 0x11},  // 512 KiB
    {0x7f, 0x11}, {0x83, 0x11}, {0x43, 0x11},
};
// clang-format on

constexpr uint32_t kQueryCountBits = 0xff;
constexpr uint32_t kNoDescriptorsBit = 0x80000000;

bool usesKnownDescriptors(CpuidLeaf leaf0) {
  return leaf0.ebx == 0x756e6547 && leaf0.edx == 0x49656e69 && leaf0.ecx == 0x6c65746e;
}

bool lists(CpuidLeaf leaf2, uint8_t descriptor) {
  // The low byte of eax is the query count, so it is masked out lest it match a descriptor.
  for (uint32_t word : {leaf2.eax & ~kQueryCountBits, leaf2.ebx, leaf2.ecx, leaf2.edx}) {
    if ((word & kNoDescriptorsBit) != 0) continue;
    // Takes the lowest byte first and stops when only zero bytes are left, which loses nothing
    // because no table entry has descriptor 0.
    for (; word != 0; word >>= 8) {
      if ((word & 0xff) == descriptor) return true;
    }
  }
  return false;
}

CpuidLeaf queryLeaf(uint32_t number) {
  CpuidLeaf leaf;
  __cpuid(number, leaf.eax, leaf.ebx, leaf.ecx, leaf.edx);
  return leaf;
}

}  // namespace

std::optional<size_t> largestDescribedCache(CpuidLeaf leaf0, CpuidLeaf leaf2) {
  if (!usesKnownDescriptors(leaf0) || (leaf2.eax & kQueryCountBits) != 1) return std::nullopt;
  // If 0x43 and 0x45 are both present, 0x45 stands earlier in the table and the result is 2 MiB.
  for (const CacheDescriptorPair& pair : TableCacheSize) {
    if (lists(leaf2, pair.descriptor)) return pair.bytes();
  }
  return std::nullopt;
}

std::optional<size_t> m6_ownLargestCacheSize() {
  const CpuidLeaf leaf0 = queryLeaf(0);
  if (!usesKnownDescriptors(leaf0)) return std::nullopt;  // Spares a query, which a hypervisor traps.
  return largestDescribedCache(leaf0, queryLeaf(2));
}

}  // namespace zel
