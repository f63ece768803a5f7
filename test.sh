#!/usr/bin/env bash
# Builds everything and runs every test through ctest: once in a plain
# build, once with the address and undefined-behaviour sanitizers; then
# checks that every other combination of build options the README and the
# scripts use still builds. Warnings are errors here (and so in CI), in the
# fuzz build too. Every option a build relies on is stated here, so a folder
# configured otherwise before (by hand, or an older ./run.sh) is set back,
# and ctest fails when it finds no test rather than passing.
#
# The last line says what ran and what passed, whatever stopped the run,
# and the exit status agrees with it: non-zero when anything failed.
set -uo pipefail
top=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
status=0
summary=()
finish() {
  local line="" part
  for part in "${summary[@]}"; do line+="${line:+, }$part"; done
  echo "test.sh: ${line:-nothing ran}"
  exit "$status"
}
trap finish EXIT
trap 'summary+=("interrupted"); status=130; exit' INT TERM

# One pass: configure and build dir with the options, run its tests, and
# add "NAME passed/ran passed" (skips told apart) to the summary.
ctest_pass() {
  local name=$1 dir=$2
  shift 2
  if ! cmake -S "$top" -B "$dir" "$@" >/dev/null || ! cmake --build "$dir" -j"$jobs"; then
    summary+=("$name build failed")
    status=1
    return
  fi
  local log="$dir/test.sh-ctest.log"
  ctest --test-dir "$dir" --no-tests=error --output-on-failure -j"$jobs" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || status=1
  local counts skipped
  counts=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  skipped=$(grep -c '(Skipped)' "$log" || true)
  if [[ $counts =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    local failed=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    local ran=$((total - skipped))
    local text="$name $((ran - failed))/$ran passed"
    [ "$skipped" -eq 0 ] || text+=" ($skipped skipped)"
    summary+=("$text")
  else
    summary+=("$name tests did not run")
  fi
}

if ! "$top/scripts/install-deps.sh"; then
  summary+=("installing the dependencies failed")
  status=1
fi

ctest_pass plain "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRECMENU_TESTS=ON -DRECMENU_BENCH=ON -DRECMENU_SANITIZE=OFF -DRECMENU_WERROR=ON
ctest_pass sanitizers "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug \
  -DRECMENU_TESTS=ON -DRECMENU_BENCH=OFF -DRECMENU_SANITIZE=ON -DRECMENU_WERROR=ON

options_log=$(mktemp)
"$top/scripts/build-options.sh" "$jobs" 2>&1 | tee "$options_log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
options=$(grep -oE '^build options: [0-9]+/[0-9]+ built' "$options_log" | tail -1)
rm -f "$options_log"
if [[ $options =~ ([0-9]+)/([0-9]+) ]]; then
  summary+=("${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} option builds built")
else
  summary+=("option builds did not finish")
fi
