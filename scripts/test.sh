#!/usr/bin/env bash
# Builds and runs the tests, installing what is missing. Usage: test.sh [release|asan|x86-32]
source "$(dirname "$0")/common.sh"
preset=${1:-release}

require_packages g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev libstb-dev glmark2-data
case $preset in
  x86-32) require_packages g++-multilib googletest qemu-user ;;
esac

build_preset "$preset"
ctest --preset "$preset" --parallel "$(nproc)"
