#!/usr/bin/env bash
# Builds the library and runs the examples, installing what is missing.
source "$(dirname "$0")/common.sh"

require_packages g++ cmake ninja-build libstb-dev
cmake -S . -B build/demo -G Ninja -DZELRT_BUILD_EXAMPLES=ON
cmake --build build/demo

cd build/demo/examples
./version
./render
./volume
./guide
echo "The pictures are in $PWD."
