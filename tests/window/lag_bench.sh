#!/usr/bin/env bash
# Input lag in the window, measured (a benchmark, not a test: it passes or fails nothing): the
# time from an arrow key going down, and from a game controller's D-pad going down, to the
# present of the first picture that shows the player moved.
#
# Usage: lag_bench.sh SPLITSHOT PAD_LIBRARY [PRESSES]   (120 of each unless told)
#
# The game runs at --scale 3 on a virtual X display of its own, with SPLITSHOT_WINDOW_STATS=lag
# (the window writes, when it closes, the moment, retrace and player's column of every picture of
# the play-field it presented, and the moment it took each key or button event), and with the
# virtual controller of tests/window/virtual_pad.cpp preloaded (it writes the moment it set each
# button). The presses alternate between the keyboard and the controller, right and left, each
# held 150 ms, with a rest of 150-250 ms between them so that their moments fall anywhere in the
# game's frame. A key's moment is its event's time as the X server stamped it (xev, watching the
# window, reads it: whole milliseconds of CLOCK_MONOTONIC, which the program's and the virtual
# controller's moments are in too); a button's the one the virtual controller set it. Each is paired
# with the last picture presented before it and the first after it where the player's column
# differs. A press during which the player was not drawn (while a sound effect holds the frame
# with the sprites erased, or the player's loss of a life) or whose move no picture showed
# within a second is counted apart. When the game ends it is started again.
#
# Also measured: from the moment the window's thread took the event to the same present, the
# part of the lag that is the program's own (the rest is the X server's and SDL's delivery).
set -euo pipefail

splitshot=$(realpath "$1")
pad_lib=$(realpath "$2")
presses=${3:-120}
for tool in Xvfb xdotool xev; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

source "$(dirname "$(realpath "$0")")/../virtual_display.sh"
own_session_bus "$0" "$@"
make_work_folder
export SDL_AUDIODRIVER=dummy SPLITSHOT_WINDOW_STATS=lag
export SPLITSHOT_VIRTUAL_PAD="$work/pad" SPLITSHOT_VIRTUAL_PAD_LOG
mkfifo "$work/pad"
exec 4<>"$work/pad"
pad() { echo "$*" >&4; }

load_start=$(cut -d" " -f1-3 /proc/loadavg)
start_virtual_display "$work" 1280x1024x24 || { echo "Xvfb did not start"; exit 1; }

games=0
xev=""
start_game() {
  games=$((games + 1))
  SPLITSHOT_VIRTUAL_PAD_LOG="$work/pad-$games.log"
  LD_PRELOAD="$pad_lib" "$splitshot" --scale 3 --no-pause >/dev/null 2>"$work/err-$games" &
  game=$!
  win=""
  for _ in $(seq 100); do
    win=$(xdotool search --name '^splitshot' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "no window"; exit 1; }
  timeout 5 xdotool windowfocus --sync "$win" || true
  stdbuf -oL xev -id "$win" -event keyboard >"$work/xev-$games" 2>/dev/null &
  xev=$!
  pad plug
  sleep 4.5  # the text screen, the speed calibration, the level's start
}
end_game() {
  kill -TERM "$game" 2>/dev/null || true
  wait "$game" || true
  game=""
  kill "$xev" 2>/dev/null || true
  wait "$xev" 2>/dev/null || true
}
playing() {
  kill -0 "$game" 2>/dev/null && [[ "$(xdotool getwindowname "$win" 2>/dev/null)" != *"Game over"* ]]
}

start_game
for i in $(seq $((2 * presses))); do
  if ! playing; then
    end_game
    start_game
  fi
  # Right, right, left, left: a key and a button each way, so that the player stays near the middle.
  if (((i - 1) / 2 % 2 == 0)); then key=Right button=14; else key=Left button=13; fi
  if ((i % 2)); then
    xdotool keydown "$key"
    sleep 0.15
    xdotool keyup "$key"
  else
    pad button "$button" 1
    sleep 0.15
    pad button "$button" 0
  fi
  sleep "0.$((150 + RANDOM % 100))"
done
end_game
load=$(cut -d' ' -f1-3 /proc/loadavg)

# One line an input: "key|pad GAME MOMENT EVENT-TAKEN".
for g in $(seq "$games"); do
  awk -v g="$g" '/^KeyPress event/ { press = 1 }
    press && match($0, /time [0-9]+/) { t = substr($0, RSTART + 5, RLENGTH - 5) / 1000
      printf "key %d %.3f %.3f\n", g, t, t - 0.001; press = 0 }' "$work/xev-$g"
  [ -f "$work/pad-$g.log" ] && awk -v g="$g" '$1 == "button" && $3 == 1 { print "pad", g, $4, $4 }' "$work/pad-$g.log"
done >"$work/inputs"

# The figures: per input the lag to the first picture that shows the move, from its moment and
# from the moment the window took its event.
for g in $(seq "$games"); do
  grep '^lag: ' "$work/err-$g" | sed 's/^lag: //' | awk -v g="$g" '{ print g, $0 }'
done >"$work/shown"

awk '
  FNR == NR { n++; kind[n] = $1; game[n] = $2; moment[n] = $3; earliest[n] = $4; next }
  $2 == "present" { p[$1, ++np[$1]] = $3; col[$1, np[$1]] = $5; next }
  $2 == "key" || $2 == "pad" { e[$1, $2, ++ne[$1, $2]] = $3; next }
  END {
    for (i = 1; i <= n; i++) {
      g = game[i]
      # The window took the event: the first of its kind at or after the earliest moment.
      taken = 0
      for (j = 1; j <= ne[g, kind[i]]; j++) {
        if (e[g, kind[i], j] >= earliest[i] - 0.0005) { taken = e[g, kind[i], j]; break }
      }
      before = 0
      for (j = 1; j <= np[g] && p[g, j] < moment[i]; j++) before = j
      if (!before || col[g, before] < 0) { held[kind[i]]++; continue }
      shown = 0
      hidden = 0
      for (j = before + 1; j <= np[g] && p[g, j] < moment[i] + 1; j++) {
        if (col[g, j] < 0) { hidden = 1; break }
        if (col[g, j] != col[g, before]) { shown = j; break }
      }
      if (hidden) { held[kind[i]]++; continue }
      if (!shown) { unseen[kind[i]]++; continue }
      print kind[i], (p[g, shown] - moment[i]) * 1000, taken ? (p[g, shown] - taken) * 1000 : -1
    }
    for (k in held) printf "held %s %d\n", k, held[k] > "/dev/stderr"
    for (k in unseen) printf "unseen %s %d\n", k, unseen[k] > "/dev/stderr"
  }' "$work/inputs" "$work/shown" >"$work/lags" 2>"$work/apart"

stats() {
  sort -n | awk '{ v[NR] = $1 }
    END {
      if (!NR) { print "none"; exit }
      i = int(0.99 * (NR - 1) + 0.5) + 1
      printf "min %.1f median %.1f p99 %.1f max %.1f ms (%d presses)", v[1],
        NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[i], v[NR], NR
    }'
}
for kind in key pad; do
  name=$([ "$kind" = key ] && echo "keyboard (from the X server's event time)" ||
    echo "controller (from the virtual controller's button)")
  echo "lag, $name: $(awk -v k="$kind" '$1 == k { print $2 }' "$work/lags" | stats)"
  echo "  from the window taking the event: $(awk -v k="$kind" '$1 == k && $3 >= 0 { print $3 }' "$work/lags" | stats)"
  echo "  not counted: $(awk -v k="$kind" '$2 == k { printf "%s %d; ", $1 == "held" ? "player not drawn" : "no move shown within 1 s", $3 }' "$work/apart")"
done
echo "games: $games; load average (1, 5, 15 min) at the start $load_start, at the end $load"
