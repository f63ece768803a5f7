#!/usr/bin/env bash
# Builds the programs and starts the menu on a data directory (default: data/).
# The build has a folder of its own (build-run/), so it never changes the
# options of the test build in build/.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
build="$top/build-run"
echo "Building recmenu in $build ..."
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DRECMENU_TESTS=OFF -DRECMENU_BENCH=OFF -DRECMENU_SANITIZE=OFF -DRECMENU_WERROR=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
# The launcher links the programs into the data directory (never over a
# file of the user's) and starts the menu there.
exec "$build/bin/recmenu" "${1:-$top/data}"
