/// One function per family. Each calls the family's exports as a correct caller with wild data: pointers,
/// array sizes and indexes keep the promises that zelrt.h asks for, and everything else may be anything.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "fuzz/arrays.h"
#include "fuzz/input.h"

namespace zel::fuzz {

void fuzzRayTracing(Input& in, Arrays& arrays);
void fuzzShading(Input& in, Arrays& arrays);
void fuzzHarmonics(Input& in, Arrays& arrays);
void fuzzFilter(Input& in, Arrays& arrays);
void fuzzResize(Input& in, Arrays& arrays);
void fuzzRemap(Input& in, Arrays& arrays);
void fuzzWarp(Input& in, Arrays& arrays);

/// Reports a broken promise as a crash, which makes the fuzzer keep the input.
inline void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "Broken promise: %s\n", promise);
  std::abort();
}

}  // namespace zel::fuzz
