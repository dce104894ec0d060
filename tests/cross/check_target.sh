#!/bin/bash
# A cross build checked against the native one, bit for bit, under its emulator (qemu-aarch64
# for arm64, Wine for Windows):
#   - every replay of tests/replays plays back to the same exit code and the same trace, and
#     the first one's sound (--wav) and screens (--screen-at) are the same bytes;
#   - the extended arithmetic (host/web/test/extended_check.cpp) gives the x87's results;
#   - the test frontend built for the target loads the target's core and shows the same
#     pictures at the same calls as the native frontend with the native core.
# Then the command-line and nothing-lost tests that apply run against the target's program
# (tests/cross/run_e2e.sh). Prints one line a check and "N passed, N failed" at the end.
#
# Usage: tests/cross/check_target.sh NATIVE_BUILD TARGET_BUILD arm64|windows
set -u
cd "$(dirname "$0")/../.."
native=$1
target=$2
kind=$3
out=$target/check
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

case $kind in
  arm64)
    # The multiarch arm64 libraries (see cmake/aarch64-linux-gnu.cmake).
    run=(qemu-aarch64 -L /)
    exe=""
    core=$target/splitshot_libretro.so
    ;;
  windows)
    # A Wine prefix of the build's own, made once; no Wine messages on the program's output.
    export WINEPREFIX=$(cd "$target" && pwd)/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    [ -f "$WINEPREFIX/system.reg" ] || timeout 300 wineboot --init >/dev/null 2>&1
    run=(wine)
    exe=.exe
    core=$target/splitshot_libretro.dll
    ;;
  *)
    echo "usage: $0 NATIVE_BUILD TARGET_BUILD arm64|windows" >&2
    exit 2
    ;;
esac

passed=0
failed=0
pass() {
  echo "ok: $*"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}
# The same bytes in two files, else a line saying where they differ.
same() {  # NAME NATIVE TARGET
  if cmp -s "$2" "$3"; then
    pass "$1"
  else
    fail "$1: $(cmp "$2" "$3" 2>&1 | head -1)"
  fi
}

# The replays: each run bounded in time, as slow as the emulator is.
# One long game's sound and two of its screens, too.
first=level_cleared
for replay in tests/replays/*.jsonl; do
  name=$(basename "$replay" .jsonl)
  extra_native=() extra_target=()
  if [ "$name" = "$first" ]; then
    extra_native=(--wav "$out/$name.native.wav" --screen-at "50:$out/$name.native.50.png"
      --screen-at "400:$out/$name.native.400.png")
    extra_target=(--wav "$out/$name.target.wav" --screen-at "50:$out/$name.target.50.png"
      --screen-at "400:$out/$name.target.400.png")
  fi
  timeout 120 "$native/splitshot" --headless --replay "$replay" --trace "$out/$name.native.jsonl" \
    "${extra_native[@]}" </dev/null >"$out/$name.native.out" 2>"$out/$name.native.err"
  native_code=$?
  start=$EPOCHREALTIME
  timeout 600 "${run[@]}" "$target/splitshot$exe" --headless --replay "$replay" \
    --trace "$out/$name.target.jsonl" "${extra_target[@]}" </dev/null \
    >"$out/$name.target.out" 2>"$out/$name.target.err"
  target_code=$?
  seconds=$(awk "BEGIN { print $EPOCHREALTIME - $start }")
  if [ "$native_code" != "$target_code" ]; then
    fail "$name: exit code $target_code, natively $native_code ($(head -c 300 "$out/$name.target.err"))"
  elif ! cmp -s "$out/$name.native.jsonl" "$out/$name.target.jsonl"; then
    fail "$name: the traces differ: $(cmp "$out/$name.native.jsonl" "$out/$name.target.jsonl" 2>&1 | head -1)"
  elif ! cmp -s "$out/$name.native.out" "$out/$name.target.out"; then
    fail "$name: the standard output differs"
  else
    pass "$name: exit code $target_code and the trace the same ($(printf '%.1f' "$seconds") s)"
  fi
done
same "$first: the --wav sound" "$out/$first.native.wav" "$out/$first.target.wav"
same "$first: the screen of frame 50" "$out/$first.native.50.png" "$out/$first.target.50.png"
same "$first: the screen of frame 400" "$out/$first.native.400.png" "$out/$first.target.400.png"

# An output over an existing file (on Windows, MoveFileEx replacing it): the new trace takes its
# place whole, and no temporary file is left beside it.
echo "what was there before" >"$out/replaced.jsonl"
timeout 600 "${run[@]}" "$target/splitshot$exe" --headless --replay tests/replays/mouse.jsonl \
  --trace "$out/replaced.jsonl" </dev/null >/dev/null 2>&1
same "a trace written over an existing file" "$out/mouse.native.jsonl" "$out/replaced.jsonl"
left=$(find "$out" -name '.replaced.jsonl*' | head -1)
if [ -z "$left" ]; then
  pass "no temporary file left beside it"
else
  fail "a temporary file is left: $left"
fi

# The extended arithmetic against the x87's.
${CXX:-g++} -std=c++20 -O2 -ffp-contract=off -I. host/web/test/extended_check.cpp \
  platform/extended_quad.cpp -o "$out/extended_x87"
"$out/extended_x87" >"$out/extended_x87.txt"
timeout 300 "${run[@]}" "$target/extended_check$exe" >"$out/extended_target.txt"
if cmp -s "$out/extended_x87.txt" "$out/extended_target.txt"; then
  pass "the extended arithmetic is the x87's ($(wc -l <"$out/extended_x87.txt") cases)"
else
  fail "the extended arithmetic differs from the x87's: $(diff "$out/extended_x87.txt" "$out/extended_target.txt" | head -3 | tr '\n' ' ')"
fi

# The core in the test frontend: the pictures of the same calls, from the start (the text
# screen) into play, with the seed and time of day fixed.
for calls in 1 30 120 400; do
  options=(splitshot_seed=7 splitshot_time_of_day=12:00:00)
  timeout 120 "$native/tests/libretro/retro_picture" "$native/splitshot_libretro.so" "$calls" \
    "$out/core.native.$calls.png" "${options[@]}" 2>/dev/null
  timeout 120 "${run[@]}" "$target/tests/libretro/retro_picture$exe" "$core" "$calls" \
    "$out/core.target.$calls.png" "${options[@]}" 2>/dev/null
  same "the core's picture of call $calls" "$out/core.native.$calls.png" "$out/core.target.$calls.png"
done

echo "$kind: $passed passed, $failed failed"
[ "$failed" = 0 ]
