#!/usr/bin/env bash
# Records tests/replays/extreme_*.jsonl afresh: input scripts written out here, played back by
# the built program, whose trace (every reading, sound and state, and the end) is the replay.
#
#   tests/bad_input/make_extreme_replays.sh [BUILD_DIR]      (default: build)
#
# extreme_plus:  "+" in frames 1 to 112 makes stepSize 0.1 x 1.2^112, about 7.3e7; the left
#                arrow in frame 112 asks for a player step of stepSize x 30, beyond 2^31:
#                run-time error 207. (Held earlier, the arrow walks the player into the balls,
#                and with "+" alone a Real overflows first: error 205, runtime_error.jsonl.)
# extreme_minus: "-" in every frame divides stepSize by 1.3 until it is stored as 0; the bonus
#                time-out of that frame divides 2.0 by it: run-time error 200.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
program=$build/splitshot
out=tests/replays
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

header='{"splitshot":"replay","version":1,"seed":1,"calibration":1500}'
{
  echo "$header"
  for f in $(seq 1 111); do echo "{\"frame\":$f,\"key\":43}"; done
  echo '{"frame":112,"key":43,"left":true}'
} >"$work/extreme_plus.jsonl"
{
  echo "$header"
  for f in $(seq 1 1000); do echo "{\"frame\":$f,\"key\":45}"; done
} >"$work/extreme_minus.jsonl"

for name in extreme_plus extreme_minus; do
  status=0
  "$program" --headless --dir "$build/data" --time 12:00:00.00 --replay "$work/$name.jsonl" \
    --no-check --trace "$out/$name.jsonl" >/dev/null || status=$?
  echo "$name: exit code $status, $(tail -n 1 "$out/$name.jsonl")"
done
