#!/usr/bin/env bash
# Builds everything and runs every test through ctest: once in a plain
# build, once with the address and undefined-behaviour sanitizers; then
# checks that every other combination of build options the README and the
# scripts use still builds. Warnings are errors here (and so in CI), in the
# fuzz build too. Every option a build relies on is stated here, so a folder
# configured otherwise before (by hand, or an older ./run.sh) is set back,
# and ctest fails when it finds no test rather than passing.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRECMENU_TESTS=ON -DRECMENU_BENCH=ON -DRECMENU_SANITIZE=OFF -DRECMENU_WERROR=ON >/dev/null
cmake --build "$top/build" -j"$jobs"
ctest --test-dir "$top/build" --no-tests=error --output-on-failure -j"$jobs"

cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug \
  -DRECMENU_TESTS=ON -DRECMENU_BENCH=OFF -DRECMENU_SANITIZE=ON -DRECMENU_WERROR=ON >/dev/null
cmake --build "$top/build-sanitize" -j"$jobs"
ctest --test-dir "$top/build-sanitize" --no-tests=error --output-on-failure -j"$jobs"

"$top/scripts/build-options.sh" "$jobs"
