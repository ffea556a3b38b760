#!/usr/bin/env bash
# Runs concurrent calls under ThreadSanitizer, installing what is missing.
source "$(dirname "$0")/common.sh"

require_packages clang libclang-rt-14-dev libomp-dev cmake ninja-build libgtest-dev libgmock-dev
build_preset tsan

# The OpenMP runtime is not instrumented, so its own accesses would look like races.
export TSAN_OPTIONS=ignore_noninstrumented_modules=1 OMP_WAIT_POLICY=passive
without_address_randomization build/tsan/tests/fuzz/concurrency_test
