#!/usr/bin/env bash
# A soak, far longer than the test run: the fuzz targets side by side until
# each has made a million executions (or the time is up), and meanwhile
# every kill trial (recadd's and recview's saves, the sort, rectool import)
# repeated the given number of times. Prints the figures the README's
# Reliability section quotes. Builds in a folder of its own (build-soak/),
# so work in build/ can go on meanwhile.
#   scripts/soak.sh [seconds per fuzz target] [trials per kill test]   (default 2100, 250)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-2100}
trials=${2:-250}
build="$top/build-soak"
log="$build/soak"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRECMENU_TESTS=ON -DRECMENU_BENCH=OFF -DRECMENU_SANITIZE=OFF >/dev/null
cmake --build "$build" -j6 --target fault_tests e2e_tests >/dev/null
mkdir -p "$log"

# The slowest targets share their million among several processes.
FUZZ_RUNS=1000000 FUZZ_WORKERS_record_file=4 FUZZ_WORKERS_rectool_import=2 FUZZ_WORKERS_key_decoder=2 FUZZ_BUILD="$build/fuzz" \
  "$top/fuzz/run.sh" "$seconds" >"$log/fuzz.txt" 2>&1 &
fuzz_pid=$!
RECMENU_KILL_TRIALS=$trials "$build/bin/fault_tests" --gtest_filter='Signals.*RandomMoments*' >"$log/signals.txt" 2>&1 &
signals_pid=$!
RECMENU_KILL_TRIALS=$trials "$build/bin/e2e_tests" --gtest_filter='Recsort.KilledAtAnyMoment*' >"$log/sort_kills.txt" 2>&1 &
sort_pid=$!

status=0
wait $signals_pid || status=1
wait $sort_pid || status=1
wait $fuzz_pid || status=1

cat "$log/fuzz.txt"
grep -h -e '^\[ figures' -e '^kills:' -e 'FAILED' "$log/signals.txt" "$log/sort_kills.txt" || true
# The fault tests count their kill points; the sort's own kills report
# how each one ended.
kills=$(sed -n 's/.* \([0-9]*\) kill points.*/\1/p' "$log/signals.txt")
sort_kills=$(sed -n 's/^kills: \([0-9]*\) left the old records.*, \([0-9]*\) the sorted ones.*/\1 + \2/p' "$log/sort_kills.txt")
echo "soak: $((${kills:-0} + ${sort_kills:-0})) kill points in all; the logs are in $log"
exit $status
