#!/usr/bin/env bash
# Configures and builds every combination of build options that the README
# and the scripts use, each in a folder of its own (build-options/<name>),
# so that none of them can quietly stop building. ./test.sh runs it; the
# test build and the sanitizer build are checked there by running them.
#   scripts/build-options.sh [jobs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-$(nproc)}

# name: the options (the README's install commands, ./run.sh, and the tests off alone)
combinations=(
  "release: -DCMAKE_BUILD_TYPE=Release"
  "install: -DCMAKE_BUILD_TYPE=Release -DRECMENU_TESTS=OFF -DRECMENU_BENCH=OFF"
  "no-tests: -DRECMENU_TESTS=OFF"
  "no-bench: -DRECMENU_BENCH=OFF"
)

# Every combination is tried, so that one report names each that fails.
built=0
for combination in "${combinations[@]}"; do
  name=${combination%%:*}
  read -r -a options <<<"${combination#*:}"
  dir="$top/build-options/$name"
  echo "build options $name: ${options[*]}"
  # Warnings are errors here too: the Release builds must be as clean as
  # the test build, though the optimiser warns of other things there.
  if cmake -S "$top" -B "$dir" "${options[@]}" -DRECMENU_WERROR=ON >/dev/null &&
     cmake --build "$dir" -j"$jobs" >"$dir/build.log" 2>&1; then
    built=$((built + 1))
  else
    tail -40 "$dir/build.log" 2>/dev/null || true
    echo "build options $name: failed (build-options/$name/build.log)"
  fi
done
echo "build options: $built/${#combinations[@]} built"
[ "$built" -eq "${#combinations[@]}" ]
