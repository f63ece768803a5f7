#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs them side by
# side for a bounded time each on its seed corpus. Prints the executions
# per target.
#   fuzz/run.sh [seconds per target]   (default 10; FUZZ_BUILD names the build folder,
#   RECMENU_WERROR=ON makes warnings errors, FUZZ_RUNS=N ends a target after N
#   executions, FUZZ_WORKERS_<target>=K shares them among K processes on one
#   corpus: a soak, scripts/soak.sh, gives a long time and a count)
# Without clang's libFuzzer it says so and exits 77, which ctest shows as skipped.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
runs=${FUZZ_RUNS:--1}  # -1: as many as the time allows
build=${FUZZ_BUILD:-$top/build-fuzz}
cxx=${FUZZ_CXX:-clang++}

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found; skipped"
  exit 77
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/p.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  echo "fuzz: $cxx cannot link libFuzzer (libclang-rt-dev missing?); skipped"
  exit 77
fi

cmake -S "$top/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DRECMENU_WERROR="${RECMENU_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

# The targets run side by side, each in its own processes (one unless
# FUZZ_WORKERS_<target> says more); their reports follow in a fixed order
# once all have ended.
targets=(key_decoder field_editor number_file record_file rectool_import)
declare -A pids
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"  # the seeds plus what this machine found
  mkdir -p "$corpus"
  workers_of="FUZZ_WORKERS_$target"
  workers=${!workers_of:-1}
  share=$runs
  [ "$runs" -lt 0 ] || share=$(((runs + workers - 1) / workers))
  pids[$target]=""
  rm -f "$build/$target".*.log
  for ((w = 1; w <= workers; w++)); do
    "$build/${target}_fuzz" -max_total_time="$seconds" -runs="$share" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/$target-" "$corpus" "$top/fuzz/corpus/$target" \
      >"$build/$target.$w.log" 2>&1 &
    pids[$target]+=" $!"
  done
done

status=0
for target in "${targets[@]}"; do
  failed=""
  for pid in ${pids[$target]}; do wait "$pid" || failed=yes; done
  logs=("$build/$target".*.log)
  if [ -z "$failed" ]; then
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "${logs[@]}" | awk '{ n += $1 } END { print n }')
    echo "fuzz: $target: ${done_runs:-?} executions (at most ${seconds}s), no failure"
  else
    status=1
    echo "fuzz: $target FAILED; the input is in $build/$target-*; the end of its logs:"
    tail -30 "${logs[@]}"
  fi
done
exit $status
