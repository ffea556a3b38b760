#!/usr/bin/env bash
# Installs the release build to a temporary prefix and uses it from there as a client would.
source "$(dirname "$0")/common.sh"

require_packages pkg-config make binutils
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install build/release --prefix "$prefix"
library=$(find "$prefix" -name libzelrt.so)
libdir=$(dirname "$library")

echo "The dynamic symbols are the 52 functions of the header, and no others"
declared=$(cc -E -P "$prefix/include/zelrt.h" | grep -oE '\bzelr\w+' | sort)
test "$(wc -l <<<"$declared")" = 52
diff <(echo "$declared") <(nm -D --defined-only --format=just-symbols "$library" | sort)

echo "The library needs no C++ runtime and has no writable data of its own"
if readelf -d "$library" | grep libstdc++; then exit 1; fi
if find build/release/src -name '*.o' -exec size -A {} + | grep -E '^\.t?(bss|data)\S* +[1-9]' | grep -v '\.rel\.ro'; then exit 1; fi

echo "The header is clean C99 and C++"
strict=(-Wall -Wextra -pedantic -Werror)
cc -std=c99 "${strict[@]}" -fsyntax-only -x c "$prefix/include/zelrt.h"
c++ -std=c++11 "${strict[@]}" -fsyntax-only -x c++ "$prefix/include/zelrt.h"

echo "A client built with CMake"
cmake -S tests/package -B "$work/client" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/client" >/dev/null
"$work/client/client"

echo "A client built with pkg-config"
read -ra flags < <(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs zelrt)
cc -std=c99 "${strict[@]}" examples/version.c "${flags[@]}" -o "$work/plain"
LD_LIBRARY_PATH=$libdir "$work/plain"
