#!/usr/bin/env bash
# Builds the programs and starts the menu on a data directory (default: data/).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DRECMENU_TESTS=OFF -DRECMENU_BENCH=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)" >/dev/null
data=${1:-$top/data}
mkdir -p "$data"
for program in master recview recadd recsort; do
  [ -x "$top/build/bin/$program" ] || continue
  ln -sfn "$top/build/bin/$program" "$data/$program"
done
cd "$data"
exec ./master
