#!/usr/bin/env bash
# Builds the programs and starts the menu on a data directory (default: data/).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DRECMENU_TESTS=OFF -DRECMENU_BENCH=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)" >/dev/null
# The launcher links the programs into the data directory (never over a
# file of the user's) and starts the menu there.
exec "$top/build/bin/recmenu" "${1:-$top/data}"
