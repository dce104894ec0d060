#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each of them for SECONDS seconds, all at once, from the seed corpus in corpus/<target>.
# What a run finds is kept in <build>/artifacts/<target>/ until the next run; the corpus they grow in
# <build>/corpus/<target>. Exits 1 if any target found a crash, a leak or a slow input.
#
#   fuzz/run.sh SECONDS [TARGET...]     (environment: FUZZ_BUILD, default build-fuzz; CXX)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(picture driver font replay session state core_state)
build=${FUZZ_BUILD:-build-fuzz}
data_build=${BUILD:-build}

compiler=${CXX:-}
if [ -z "$compiler" ]; then
  for c in clang++ clang++-14; do
    if command -v "$c" >/dev/null; then compiler=$c; break; fi
  done
fi
[ -n "$compiler" ] || { echo "fuzz/run.sh: clang++ not found (Debian: clang, libclang-rt-14-dev)"; exit 1; }
# The session target plays the game on its data files, which a native build makes.
cmake -S . -B "$data_build" >/dev/null
cmake --build "$data_build" -j "$(nproc 2>/dev/null || echo 2)" --target splitshot_data >/dev/null
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSPLITSHOT_DATA_DIR="$(realpath "$data_build")/data" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

# The targets write the files they test: a memory-backed folder keeps that fast.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

max_len() {
  case $1 in
    driver) echo 1024 ;;
    replay | session) echo 16384 ;;
    state) echo 245760 ;;
    core_state) echo 256000 ;;
    *) echo 8192 ;;
  esac
}

pids=()
for t in "${targets[@]}"; do
  rm -rf "$build/artifacts/$t"
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  extra=()
  [ -f "fuzz/$t.dict" ] && extra+=("-dict=fuzz/$t.dict")
  [ "$t" = session ] && extra+=("-dict=fuzz/replay.dict")
  # A unit that takes 25 s is reported as a hang; every file the program reads is handled in a
  # fraction of that, even on a slow machine.
  "$build/${t}_fuzzer" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=25 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" "${extra[@]}" \
    "$build/corpus/$t" "fuzz/corpus/${t/session/replay}" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log")
  found=$(find "$build/artifacts/$t" -type f | wc -l)
  printf '%-8s %12s runs in %ss, %s finding(s), exit status %s\n' "$t" "${runs:-?}" "$seconds" "$found" "$status"
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    grep -E "ERROR|SUMMARY|fuzz check failed|Test unit written" "$build/$t.log" | head -20 || true
    echo "  (log: $build/$t.log)"
  fi
done
exit $failed
