#!/usr/bin/env bash
# Fuzzes the exported functions under AddressSanitizer and UBSan, installing what is missing.
#
#   fuzz.sh                                  a short run that is the same every time
#   fuzz.sh -fork=2 -max_total_time=600      a real search; any libFuzzer option will do
#   fuzz.sh build/fuzz/crash-...             the input that a run kept, once more
source "$(dirname "$0")/common.sh"

require_packages clang libclang-rt-14-dev libomp-dev cmake ninja-build libgtest-dev libgmock-dev
build_preset fuzz

if (($# == 0)); then
  # Threads and clocks would steer the search differently from run to run.
  export OMP_THREAD_LIMIT=1
  set -- -seed=1 -runs=8000 -entropic=0 -reload=0 -verbosity=0 -print_final_stats=1
fi
export OMP_WAIT_POLICY=passive KMP_WARNINGS=off UBSAN_OPTIONS=print_stacktrace=1
without_address_randomization build/fuzz/tests/fuzz/zelrt_fuzzer \
  -max_len=512 -len_control=0 -use_cmp=0 -print_funcs=0 -timeout=120 -artifact_prefix=build/fuzz/ "$@"
