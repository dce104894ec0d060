#!/usr/bin/env bash
# The game in a window on a virtual X display, played from outside as a player would: the text
# screen comes first, then the play-field; the arrow keys move the player, Space fires, F12 saves
# a screenshot, F11 twice leaves the picture filling the window, the game stands still while the
# window has lost the focus, and Esc ends the program with exit code 0 within a second. Then: a
# window started full screen shows the whole picture on the screen, F11 gives the window back; a
# --screenshots folder that is not there is refused at start; a
# program that ends with an error keeps its text screen up with the error line until a key (exit
# code 1), a run-time error in graphics leaves its line alone on the text screen, the cursor
# blinking, the title says "Game over: Enter leaves" at the game-over wait, and a replay played
# back in the window shows its last screen before the window closes.
#
# Usage: window_test.sh SPLITSHOT [PICTURE]   PICTURE: where to keep a shot of the play-field
# Exit code 77 (skipped) when the X tools are not installed.
set -Eeuo pipefail
# A command that fails outside a check ends the test: say which (from the test's own shell, not
# from the subshells that give the values of $(...)).
trap 'status=$?; if [ "$BASHPID" = "$$" ]; then echo "FAIL: line $LINENO: \"$BASH_COMMAND\" exited with $status"; fi' ERR

splitshot=$(realpath "$1")
keep=${2:-}
replays=$(dirname "$(realpath "$0")")/../replays
for tool in Xvfb xdotool import convert identify; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

source "$(dirname "$(realpath "$0")")/../virtual_display.sh"
own_session_bus "$0" "$@"
make_work_folder

fail() {
  echo "FAIL: $*"
  echo "--- the window's title: $(xdotool getwindowname "$win" 2>/dev/null || echo none)"
  echo "--- the end of the recording:"
  tail -c 400 "$work/rec.jsonl" 2>/dev/null && echo || true
  echo "--- splitshot's output:"
  cat "$work/out" "$work/err" 2>/dev/null || true
  exit 1
}
now() { date +%s%N; }

# No file the program writes grows past 256 MiB (a write past it fails, and the program says so;
# the bound is set in start(), for the program alone: the test makes a sparse file of 4 GiB),
# and every run is seeded and ends after a bounded number of frames.
trap '' XFSZ

# A display of its own.
start_virtual_display "$work" 1280x1024x24 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export XDG_DATA_HOME="$work/data"  # where F5 keeps its state
export SDL_AUDIODRIVER=dummy  # the sound is made as for a device, and thrown away
# Under the sanitizers: what D-Bus and Mesa keep is theirs (whole stacks are needed to see it).
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

# A virtual game controller inside the program (tests/window/virtual_pad.cpp), played through a
# FIFO, when the test is given the library.
pad_lib=${SPLITSHOT_VIRTUAL_PAD_LIB:-}
if [ -n "$pad_lib" ]; then
  mkfifo "$work/pad"
  exec 4<>"$work/pad"  # open both ways: neither side waits for the other
  export SPLITSHOT_VIRTUAL_PAD="$work/pad"
  export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
fi
# Starts splitshot with these options in the work folder and finds its window.
start() {
  (ulimit -f $((256 * 1024)) && cd "$work" && LD_PRELOAD="$pad_lib${LD_PRELOAD:+:$LD_PRELOAD}" exec "$splitshot" "$@" \
    >"$work/out" 2>"$work/err") &
  game=$!
  win=""
  for _ in $(seq 300); do
    # The title may already say how the run ended (a missing driver ends it after 2 s).
    win=$(xdotool search --name '^splitshot' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    kill -0 "$game" 2>/dev/null || fail "splitshot ended before its window opened"
    sleep 0.1
  done
  [ -n "$win" ] || fail "no window titled splitshot"
  timeout 5 xdotool windowfocus --sync "$win" || fail "the window took no keyboard focus"
}
# Waits up to $1 seconds for the game to end; its exit code in $code.
finish() {
  code=""
  for _ in $(seq $(($1 * 20))); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$game" 2>/dev/null && fail "splitshot did not end within $1 s"
  code=0
  wait "$game" || code=$?
  game=""
}
title() { xdotool getwindowname "$win"; }
# The frames recorded so far (the recording reaches its file some twenty frames at a time).
frames() {
  local n
  n=$(grep -sc '"frame"' "$work/${1:-rec}.jsonl" || true)
  echo "${n:-0}"
}
# Waits up to 10 s for the recording to hold more than $1 frames.
frames_past() {
  for _ in $(seq 200); do (($(frames) > $1)) && return 0; sleep 0.05; done
  fail "the recording stopped at $(frames) frames, short of $1"
}

# 6000 frames last 85 s, far more than this run takes (the game stands still while paused).
start --scale 3 --seed 11 --frames 6000 --record "$work/rec.jsonl"

shot() { import -window "$win" "$work/$1.png"; }
# The share of the picture's pixels that have exactly this colour.
share() {
  convert "$work/$1.png" -fill black +opaque "$2" -fill white -opaque "$2" -colorspace gray \
    -format '%[fx:mean]' info:
}
more() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# Where the player's shirt is, across the window, in the rows the player stands in.
player_x() {
  convert "$work/$1.png" -crop 960x130+0+590 +repage -fill black +opaque '#007DFF' -trim \
    -format '%X' info: | tr -d +
}
# A shot in which the player is seen. While a sound effect plays, the game holds its frame with
# the sprites erased, as the original did, so a shot taken then shows the play-field empty.
# With no shirt in the shot, -trim leaves nothing and gives -1 (or nothing).
seen_player() {
  local x
  x=$(player_x "$1" 2>/dev/null)
  [ -n "$x" ] && [ "$x" -ge 0 ]
}
shot_player() {
  local until=$((SECONDS + 30))
  while ((SECONDS < until)); do
    shot "$1"
    seen_player "$1" && return 0
    sleep 0.03
  done
  fail "the player is not seen in shot $1"
}
hold() {  # key, seconds: held long enough for the game's frames to see it
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# The console line, light grey, during the 2 s wait before graphics starts.
text=""
for _ in $(seq 40); do
  shot text
  more "$(share text '#AA00AA')" 0 && fail "the play-field came before the text screen"
  if more "$(share text '#AAAAAA')" 0.0002; then text=yes; break; fi
  sleep 0.1
done
[ -n "$text" ] || fail "no text screen"

# Waits for the play-field, with the player on it, in shot "field"; says which run had none.
wait_field() {
  for _ in $(seq 60); do
    shot field
    more "$(share field '#AA00AA')" 0.001 && seen_player field && return 0
    sleep 0.25
  done
  fail "no play-field$1"
}
wait_field ""
[ -n "$keep" ] && cp "$work/field.png" "$keep"

x0=$(player_x field)
hold Right 0.5
shot_player right
x1=$(player_x right)
(( x1 > x0 + 30 )) || fail "Right did not move the player (from $x0 to $x1)"
hold Left 0.5
shot_player left
x2=$(player_x left)
(( x2 < x1 - 30 )) || fail "Left did not move the player (from $x1 to $x2)"

# A run that records takes no state back: its recording would not play.
wait_title() {
  for _ in $(seq 60); do
    [[ "$(title)" == *"$1"* ]] && return 0
    sleep 0.05
  done
  fail "the title never said \"$1\" (it says \"$(title)\")"
}
xdotool key F7
wait_title "not while recording"

# Whether a harpoon was fired after frame $1: in the run's own recording, the harpoon comes into
# play (its state goes from inactive to active) in a frame after it. A ball just above the player
# may end it within a few frames, before any picture shows it.
# Runs $1 (a press), waits until the recording has Space down in a frame after frame $3 (the
# game has seen the press, however late a loaded machine delivers it), then runs $2 (the
# release).
fire_until_seen() {
  $1
  for _ in $(seq 200); do
    tail -n +$(($3 + 2)) "$work/rec.jsonl" | grep -q '"space":true' && break
    sleep 0.05
  done
  $2
}
harpoon_fired_after() {
  frames_past $(($1 + 60))
  tail -n +$(($1 + 2)) "$work/rec.jsonl" | grep -o '"harpoonActive":[a-z]*' | cut -d: -f2 |
    awk 'was == "false" && $0 == "true" { fired = 1 } { was = $0 } END { exit !fired }'
}
before=$(frames)
fire_until_seen "xdotool keydown space" "xdotool keyup space" "$before"
harpoon_fired_after "$before" || fail "Space fired no harpoon (recorded after frame $before)"

hold F12 0.1
for _ in $(seq 40); do [ -s "$work/splitshot-0001.png" ] && grep -q screenshot "$work/out" && break; sleep 0.1; done
[ -s "$work/splitshot-0001.png" ] || fail "F12 saved no screenshot"
[ "$(identify -format '%w %h %r' "$work/splitshot-0001.png")" = "1600 1200 PseudoClass sRGB " ] ||
  fail "the screenshot is not an indexed 1600 x 1200 picture: $(identify "$work/splitshot-0001.png")"

# The controller, plugged in while the game runs: the D-pad moves the player, A fires.
pad=""
if [ -n "$pad_lib" ]; then
  pad() { echo "$*" >&4; }
  pad_hold() {  # SDL_CONTROLLER_BUTTON_*, seconds
    pad button "$1" 1
    sleep "$2"
    pad button "$1" 0
  }
  pad plug
  sleep 0.3
  shot_player pad0
  p0=$(player_x pad0)
  pad_hold 14 0.5  # D-pad right
  shot_player pad1
  p1=$(player_x pad1)
  (( p1 > p0 + 30 )) || fail "the controller's D-pad right did not move the player (from $p0 to $p1)"
  pad_hold 13 0.5  # D-pad left
  shot_player pad2
  x2=$(player_x pad2)
  (( x2 < p1 - 30 )) || fail "the controller's D-pad left did not move the player (from $p1 to $x2)"
  before=$(frames)
  fire_until_seen "pad button 0 1" "pad button 0 0" "$before"  # A
  harpoon_fired_after "$before" || fail "the controller's A fired no harpoon (after frame $before)"
  pad unplug
  pad=", controller"
fi

# Full screen on and off, without a window manager: the picture fills the window again, its
# right-hand border (magenta) at the window's right edge.
right_border() {
  convert "$work/$1.png" -crop 24x600+936+60 +repage -fill black +opaque '#AA00AA' \
    -fill white -opaque '#AA00AA' -colorspace gray -format '%[fx:mean]' info:
}
hold F11 0.05
sleep 0.5
hold F11 0.05
filled=""
for _ in $(seq 40); do
  shot back
  more "$(right_border back)" 0.01 && filled=yes && break
  sleep 0.25
done
[ -n "$filled" ] || fail "after F11 twice the picture does not fill the window"

# Away from the window (the focus on the desktop): the machine's frames stand still, the title
# says so; back in it they go on.
root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
xdotool windowfocus "$root"
for _ in $(seq 40); do [[ "$(title)" == *paused* ]] && break; sleep 0.05; done
[[ "$(title)" == *paused* ]] || fail "the title does not say the game is paused: $(title)"
sleep 0.2
away=$(frames)
sleep 1.5
[ "$(frames)" = "$away" ] || fail "frames went on while the window was away ($away, then $(frames))"
timeout 5 xdotool windowfocus --sync "$win" || fail "the window took the focus back"
sleep 1
(($(frames) > away + 10)) || fail "the frames did not go on after the focus came back ($(frames))"
[ "$(title)" = splitshot ] || fail "the title still says $(title)"

# Minimised (as a window manager marks it: hidden in _NET_WM_STATE) the game stands still; restored,
# it goes on.
xprop -id "$win" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
for _ in $(seq 40); do [[ "$(title)" == *paused* ]] && break; sleep 0.05; done
[[ "$(title)" == *paused* ]] || fail "the title does not say the minimised game is paused: $(title)"
sleep 0.2
away=$(frames)
sleep 1.5
[ "$(frames)" = "$away" ] || fail "frames went on while the window was minimised ($away, then $(frames))"
xprop -id "$win" -remove _NET_WM_STATE
for _ in $(seq 40); do [ "$(title)" = splitshot ] && break; sleep 0.05; done
[ "$(title)" = splitshot ] || fail "restored, the title still says $(title)"
frames_past $((away + 10))

kill -0 "$game" 2>/dev/null || fail "splitshot ended before Esc"
pressed=$(now)
hold Escape 0.05
code=0
wait "$game" || code=$?
game=""
took=$((($(now) - pressed) / 1000000))
[ "$code" = 0 ] || fail "exit code $code after Esc"
# Under the sanitizers the leak check at exit alone takes a good part of a second.
limit=${SPLITSHOT_ESC_LIMIT_MS:-1000}
((took < limit)) || fail "Esc took $took ms to end the program (limit $limit ms)"
[ -n "$pad" ] || echo "note: no virtual controller library given; the controller was not tried"
echo "PASS: text screen, play-field, moves, fire, screenshot$pad, full screen, pause when away" \
  "and minimised, Esc ended it in $took ms"

# With --no-pause the game goes on while the window is away or minimised, its title unchanged.
start --scale 2 --seed 12 --frames 3000 --no-pause --record "$work/nopause.jsonl"
frames_seen() { frames nopause; }
for _ in $(seq 100); do (($(frames_seen) > 0)) && break; sleep 0.1; done
xdotool windowfocus "$root"
xprop -id "$win" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
sleep 0.5
[ "$(title)" = splitshot ] || fail "with --no-pause the title says $(title)"
away=$(frames_seen)
sleep 1.5
(($(frames_seen) > away + 10)) ||
  fail "with --no-pause the frames stood still while the window was away ($away, then $(frames_seen))"
kill "$game"
finish 5
echo "PASS: --no-pause kept the game going while the window was away and minimised"

# F5 saves a state in the user's data folder and F7 puts it back: the player stands where it
# stood. Backspace held rewinds: the player goes back to where it was a moment before.
start --scale 3 --mute --seed 14 --frames 6000
wait_field " for the states"
x2=$(player_x field)
xdotool key F5
wait_title "state saved"
[ -s "$XDG_DATA_HOME/splitshot/quick.state" ] || fail "F5 left no state in $XDG_DATA_HOME/splitshot"
hold Right 0.5
shot_player moved
x3=$(player_x moved)
(( x3 > x2 + 30 )) || fail "Right did not move the player after F5 (from $x2 to $x3)"
xdotool key F7
wait_title "state loaded"
shot_player loaded
x4=$(player_x loaded)
(( x4 >= x2 - 3 && x4 <= x2 + 3 )) || fail "F7 did not put the player back at $x2 (it is at $x4)"
hold Right 0.5
shot_player ahead
x5=$(player_x ahead)
(( x5 > x4 + 30 )) || fail "Right did not move the player after F7 (from $x4 to $x5)"
# Held until the player is seen back where it was (a loaded machine takes its time over the
# shots, and the player may have stood at the wall for all of the last second).
xdotool keydown BackSpace
wait_title "rewinding"
back=""
for _ in $(seq 40); do
  shot_player rewound
  x6=$(player_x rewound)
  if (( x6 < x5 - 30 )); then back=yes; break; fi
  sleep 0.25
done
xdotool keyup BackSpace
[ -n "$back" ] || fail "Backspace did not rewind the player (from $x5 to $x6)"
hold Escape 0.1
finish 5
[ "$code" = 0 ] || fail "exit code $code after Esc"
echo "PASS: F5 saved a state, F7 put it back, Backspace rewound"

# Started full screen, without a window manager: the window covers the 1280 x 1024 screen, and
# the whole picture is on it, the magenta border at both edges (1280 x 960, 32 rows black above
# and below); F11 gives the window of --scale 3 back.
start --fullscreen --mute --seed 13 --frames 6000
sleep 3.5  # the 2 s start-up wait and the 1 s speed calibration
import -window root "$work/full.png"
edge() {  # the share of the border's magenta in a 16-pixel column from x = $1
  convert "$work/full.png" -crop "16x800+$1+100" +repage -fill black +opaque '#AA00AA' \
    -fill white -opaque '#AA00AA' -colorspace gray -format '%[fx:mean]' info:
}
more "$(edge 0)" 0.01 || fail "full screen: no left border at the screen's left edge"
more "$(edge 1264)" 0.01 || fail "full screen: no right border at the screen's right edge"
geometry() { xdotool getwindowgeometry "$win" | awk '/Geometry/ { print $2 }'; }
[ "$(geometry)" = 1280x1024 ] || fail "full screen: the window is $(geometry), not the screen"
hold F11 0.05
for _ in $(seq 20); do [ "$(geometry)" = 960x720 ] && break; sleep 0.1; done
[ "$(geometry)" = 960x720 ] || fail "after F11 the window is $(geometry), not 960x720"
hold Escape 0.05
finish 3
[ "$code" = 0 ] || fail "exit code $code after Esc in full screen"
echo "PASS: started full screen, the whole picture on the screen; F11 gave the window back"

# A screenshot folder that is not there is refused at start, with its line on standard error
# (written while SDL starts, when the libraries' own complaints are held back).
code=0
(cd "$work" && timeout 10 "$splitshot" --mute --screenshots "$work/nowhere" >"$work/out" \
  2>"$work/err") || code=$?
[ "$code" = 2 ] || fail "exit code $code for a --screenshots folder that is not there"
grep -q "^splitshot: --screenshots $work/nowhere: no such folder$" "$work/err" ||
  fail "no line for the missing --screenshots folder"
echo "PASS: a --screenshots folder that is not there was refused at start"

# No graphics driver in the folder: the program ends with the library's error line after its
# 2 s start-up wait. The window stays on the text screen, the line on it, until a key.
mkdir "$work/empty"
start --scale 3 --frames 3000 --dir "$work/empty"
for _ in $(seq 100); do grep -q "BGI Error" "$work/out" && break; sleep 0.05; done
grep -q "BGI Error" "$work/out" || fail "no BGI error"
sleep 2
kill -0 "$game" 2>/dev/null || fail "the window closed on the error"
shot error
# The 80 x 25 text screen in the 960 x 720 window: a text row is 28.8 pixels high. The error
# line is the second, longer than the first.
line_width() {
  convert "$work/error.png" -crop "960x28+0+$(($1 * 288 / 10))" +repage -fill black \
    +opaque '#AAAAAA' -trim -format '%w' info: 2>/dev/null
}
first=$(line_width 0)
second=$(line_width 1)
((second > first + 200)) || fail "no error line on the text screen (rows $first and $second wide)"
[[ "$(title)" == *"exit code 1"* ]] || fail "the title does not say how it ended: $(title)"
hold a 0.05
finish 2
[ "$code" = 1 ] || fail "exit code $code after the BGI error"
echo "PASS: the BGI error's text screen stayed until a key; exit code 1"

# A picture too large for DOS to tell its size: the program stops with run-time error 100 after
# graphics started. Leaving graphics set the text mode, which cleared the screen: the error line
# is on the first row, alone, and under it the cursor goes on blinking until a key.
cp -r "$(dirname "$splitshot")/data" "$work/huge"
truncate -s 4294967295 "$work/huge/resim2"
start --scale 3 --frames 3000 --dir "$work/huge"
for _ in $(seq 100); do grep -q "Runtime error 100" "$work/out" && break; sleep 0.05; done
grep -q "Runtime error 100" "$work/out" || fail "no run-time error 100"
sleep 0.5
kill -0 "$game" 2>/dev/null || fail "the window closed on the run-time error"
shot graphics_error
cp "$work/graphics_error.png" "$work/error.png"
first=$(line_width 0)
second=$(line_width 1)
# "Runtime error 100 at 0000:0000." is 31 cells of 12 pixels; nothing under it.
((first > 330 && first <= 372)) || fail "the first row is not the error line alone ($first wide)"
[ -z "$second" ] || [ "$second" -le 12 ] || fail "the row under the error line is not empty ($second wide)"
# The cursor's cell, row 1, column 0: 12 x 28 pixels, lit on its scan lines 13 and 14 (about
# 3.6 rows of pixels) for 228 ms, dark for 228 ms.
cursor_lit() {
  convert "$work/$1.png" -crop "12x28+0+29" +repage -fill black +opaque '#AAAAAA'     -fill white -opaque '#AAAAAA' -colorspace gray -format '%[fx:mean>0.05]' info:
}
lit=0 dark=0
for i in $(seq 20); do
  shot "blink$i"
  if [ "$(cursor_lit "blink$i")" = 1 ]; then lit=$((lit + 1)); else dark=$((dark + 1)); fi
  ((lit > 0 && dark > 0)) && break
  sleep 0.07
done
((lit > 0 && dark > 0)) || fail "the end screen's cursor does not blink ($lit lit, $dark dark shots)"
hold a 0.05
finish 2
[ "$code" = 100 ] || fail "exit code $code after the run-time error"
echo "PASS: the run-time error in graphics left its line alone on the text screen, the cursor" \
  "blinking; exit code 100"

# Game over: the program waits for Enter with no word of its own; the title says it. A "+" held
# for 1.8 s (the keyboard's own repeat makes a dozen of them) speeds the game up enough for the
# balls to take the five lives of a player standing still within seconds.
start --scale 3 --mute --seed 7 --frames 20000
sleep 3.5  # the 2 s start-up wait and the 1 s speed calibration
hold KP_Add 1.8
for _ in $(seq 300); do
  [[ "$(title)" == *"Game over: Enter leaves"* ]] && break
  kill -0 "$game" 2>/dev/null || fail "the game ended before its game-over wait"
  sleep 0.1
done
[[ "$(title)" == *"Game over: Enter leaves"* ]] || fail "no game over in the title: $(title)"
shot game_over
sleep 0.5
kill -0 "$game" 2>/dev/null || fail "the game-over wait did not wait"
hold Return 0.05
finish 3
[ "$code" = 0 ] || fail "exit code $code after Enter at game over"
echo "PASS: the title said \"Game over: Enter leaves\" at the game-over wait, and Enter left"

# A replay played back in the window: at its game-over wait the last screen stays up (the life
# icons gone, the play-field still there) for 3 s of machine time before the window closes by
# itself. The machine never runs ahead of the wall clock, so the run lasts at least the 2 s wait
# before graphics, the play from the first to the last of the replay's clock readings, and the
# 3 s: a loaded machine makes it longer, never shorter.
clock_seconds() {  # a Clock reading (8 hex digits of an IEEE single) in seconds
  local bits=$((16#$1))
  awk -v b="$bits" 'BEGIN { e = int(b / 8388608) % 256; m = b % 8388608
    printf "%.3f", (1 + m / 8388608) * 2 ^ (e - 127) }'
}
readings=$(grep -o '"clock":\[[^]]*\]' "$replays/game_over.jsonl" | grep -o '[0-9A-F]\{8\}')
play_from=$(clock_seconds "$(head -1 <<<"$readings")")
play_to=$(clock_seconds "$(tail -1 <<<"$readings")")
# Less a tick of the clock (55 ms) and a little more.
shortest_ms=$(awk -v a="$play_from" -v b="$play_to" 'BEGIN { printf "%d", (2 + b - a + 3) * 1000 - 100 }')
started=$(now)
start --scale 3 --mute --replay "$replays/game_over.jsonl"
icons() {  # the share of white in the row of life icons
  convert "$work/$1.png" -crop 960x45+0+6 +repage -fill black +opaque '#FFFFFF' \
    -fill white -opaque '#FFFFFF' -colorspace gray -format '%[fx:mean]' info:
}
playing=""
held=""
for _ in $(seq 600); do
  shot replay 2>/dev/null || break
  kill -0 "$game" 2>/dev/null || break
  if more "$(share replay '#AA00AA')" 0.001; then
    if more "$(icons replay)" 0; then
      playing=yes
    elif [ -n "$playing" ]; then
      held=yes
      break
    fi
  fi
  sleep 0.1
done
[ -n "$playing" ] || fail "no life icons in the replay"
[ -n "$held" ] || fail "the replay's window closed before its game-over screen was seen"
finish 30
took=$((($(now) - started) / 1000000))
[ "$code" = 0 ] || fail "exit code $code after the replay"
((took >= shortest_ms)) ||
  fail "the replay's run lasted $took ms, less than its frames and the 3 s hold ($shortest_ms ms)"
echo "PASS: the replay's last screen stayed before the window closed ($took ms in all)"

# A signal in the program's first moments, while the machine's thread and the window start, stops
# it with its code, the recording (if it was made yet) ended by it; a signal ignored when the
# program started (nohup) stays ignored. The shell starts a background job with SIGINT ignored:
# perl gives it back its default.
for delay in 0.005 0.02 0.05 0.2; do
  rm -f "$work/early.jsonl"
  (cd "$work" && exec perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' "$splitshot" --mute \
    --seed 1 --frames 3000 --record early.jsonl >"$work/out" 2>"$work/err") &
  game=$!
  sleep "$delay"
  kill -INT "$game"
  finish 10
  [ "$code" = 130 ] || fail "exit code $code after SIGINT at $delay s: $(cat "$work/err")"
  if [ -e "$work/early.jsonl" ]; then
    tail -1 "$work/early.jsonl" | grep -qx '{"end":"stopped","exit":130}' ||
      fail "the recording of a run stopped at $delay s ends with $(tail -c 80 "$work/early.jsonl")"
  fi
done
(cd "$work" && exec perl -e '$SIG{HUP} = "IGNORE"; exec @ARGV' "$splitshot" --mute \
  --seed 1 --frames 3000 >"$work/out" 2>"$work/err") &
game=$!
sleep 0.5
kill -HUP "$game"
sleep 0.5
kill -0 "$game" 2>/dev/null || fail "a SIGHUP ignored when the program started stopped it"
kill -TERM "$game"
finish 10
[ "$code" = 143 ] || fail "exit code $code after SIGTERM"
echo "PASS: signals in the first moments stop the window with their codes; an ignored one stays so"

# SDL's start stalled for good (tests/window/stalled_sdl_start.cpp, when the test is given it): a
# signal still ends the program, with its code, and names no recording.
stall_lib=${SPLITSHOT_STALLED_SDL_LIB:-}
if [ -n "$stall_lib" ]; then
  rm -f "$work/stalled.jsonl"
  (cd "$work" && ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" \
    LD_PRELOAD="$stall_lib${LD_PRELOAD:+:$LD_PRELOAD}" exec "$splitshot" --mute \
    --seed 1 --frames 3000 --record stalled.jsonl >"$work/out" 2>"$work/err") &
  game=$!
  sleep 1
  kill -0 "$game" 2>/dev/null || fail "the program with SDL's start stalled ended by itself: $(cat "$work/err")"
  kill -TERM "$game"
  for _ in $(seq 200); do kill -0 "$game" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$game" 2>/dev/null; then
    kill -KILL "$game"  # it would never end by itself
    fail "SIGTERM did not end the program within 10 s while SDL's start stalled"
  fi
  finish 1
  [ "$code" = 143 ] || fail "exit code $code after SIGTERM while SDL's start stalled"
  [ ! -e "$work/stalled.jsonl" ] || fail "a run stopped before its first frame named its recording"
  echo "PASS: SIGTERM ends the program while SDL's start stalls"
fi
