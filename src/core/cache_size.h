/// The size of the processor's largest cache, from its identification leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zel {

/// The four result registers of one identification query.
struct CpuidLeaf {
  uint32_t eax, ebx, ecx, edx;
};

/// The bytes of the largest known cache among the descriptors of `leaf2`. None when `leaf0` names
/// a maker whose descriptors we do not know, or when they take more than one query.
std::optional<size_t> largestDescribedCache(CpuidLeaf leaf0, CpuidLeaf leaf2);

/// The same for this processor. It asks on every call, which can take many microseconds.
std::optional<size_t> m6_ownLargestCacheSize();

}  // namespace zel
