#!/usr/bin/env bash
# Builds everything and runs every test through ctest: once in a plain
# build, once with the address and undefined-behaviour sanitizers. Warnings
# are errors here (and so in CI), in the fuzz build too.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRECMENU_WERROR=ON >/dev/null
cmake --build "$top/build" -j"$jobs"
ctest --test-dir "$top/build" --output-on-failure -j"$jobs"

cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DRECMENU_SANITIZE=ON -DRECMENU_BENCH=OFF -DRECMENU_WERROR=ON >/dev/null
cmake --build "$top/build-sanitize" -j"$jobs"
ctest --test-dir "$top/build-sanitize" --output-on-failure -j"$jobs"
