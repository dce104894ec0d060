#!/usr/bin/env bash
# The window's start-up and frame pacing, measured (a benchmark, not a test: it passes or fails
# nothing). Each run starts a virtual X display of its own and the game in a window on it at
# --scale 3, with SPLITSHOT_WINDOW_STATS set, lets it play for SECONDS without input, closes it
# and reads the statistics it wrote. Prints each run's numbers, then the min and median of each.
#
# Usage: window_bench.sh SPLITSHOT [RUNS [SECONDS]]   (5 runs of 30 s unless told)
#
# start-up: from the moment the program was started to the first picture presented at or after
# machine time 3 s (the program's own 2 s at the text screen and 1 s of speed calibration come
# first), less those 3 s. first-picture: from the start to the first picture presented (the
# window is up). pacing-p99: |the wall-clock interval between presents two retraces apart -
# 28.54 ms| at p99, over the run. text-cpu and play-field-cpu: the share of one core the whole
# process took (every thread, the sound's with SDL's dummy driver too) from the first picture of
# each on: the text screen the program shows for its first 2 s, and the play-field after it.
set -euo pipefail

splitshot=$(realpath "$1")
runs=${2:-5}
seconds=${3:-30}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

source "$(dirname "$(realpath "$0")")/../virtual_display.sh"
own_session_bus "$0" "$@"
make_work_folder
export SDL_AUDIODRIVER=dummy SPLITSHOT_WINDOW_STATS=1

one_run() {
  start_virtual_display "$work" 1280x1024x24 || { echo "Xvfb did not start"; return 1; }
  # The start's moment, by the system clock the statistics use, read by the shell itself just
  # before it becomes the program.
  (echo "$EPOCHREALTIME" >"$work/started" && exec "$splitshot" --scale 3 >"$work/out" 2>"$work/err") &
  game=$!
  sleep "$((seconds + 3))"
  kill -TERM "$game"
  wait "$game" || true
  game=""
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
  # "start: the first picture[ after 3 s] presented at unix time T s, retrace R at machine time M ms"
  awk -v started="$(cat "$work/started")" '
    /^start: the first picture presented/ { first = $9 }
    /^start: the first picture after 3 s presented/ { played = $12 }
    /^frames: / { match($0, /\| p99 [0-9.]+/); p99 = substr($0, RSTART + 6, RLENGTH - 6) }
    /^screen: text / { text = $9 }
    /^screen: play-field / { field = $9 }
    END {
      if (!first || !played || p99 == "" || text == "" || field == "") { print "no statistics"; exit 1 }
      printf "start-up %.1f first-picture %.1f pacing-p99 %s text-cpu %s play-field-cpu %s\n",
        (played - started) * 1000 - 3000, (first - started) * 1000, p99, text, field
    }' "$work/err"
}

median() { sort -n | awk '{ v[NR] = $1 } END { printf "min %.3f median %.3f", v[1], NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for run in $(seq "$runs"); do
  line=$(one_run) || { echo "run $run: $line"; cat "$work/err"; exit 1; }
  echo "run $run: $line"
  echo "$line" >>"$work/lines"
done
for key in start-up first-picture pacing-p99 text-cpu play-field-cpu; do
  unit=ms
  case $key in *-cpu) unit="% of one core" ;; esac
  echo "$key: $(awk -v k="$key" '{ for (i = 1; i < NF; ++i) if ($i == k) print $(i + 1) }' "$work/lines" | median) $unit ($runs runs)"
done
