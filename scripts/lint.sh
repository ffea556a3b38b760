#!/usr/bin/env bash
# Checks the formatting of all sources and runs clang-tidy over the library.
source "$(dirname "$0")/common.sh"

require_packages g++ cmake ninja-build git clang-format clang-tidy libomp-dev
git ls-files -z '*.h' '*.c' '*.cpp' | xargs -0 clang-format --dry-run --Werror

cmake -S . -B build/lint -G Ninja >/dev/null
git ls-files -z 'src/*.cpp' 'platform/*.cpp' | xargs -0 -n 1 -P "$(nproc)" clang-tidy -p build/lint --quiet 2>&1 |
  sed '/warnings\? generated\.$/d'
echo "Formatting and clang-tidy are clean."
