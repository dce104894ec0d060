#!/usr/bin/env bash
# The core in RetroArch itself, on a virtual X display, with RetroArch's default bindings and its
# log written to a file of its own, which the test reads:
# 1. RetroArch runs the core for a number of frames and takes a screenshot of the last one, which
#    must be the picture our own test frontend gets after as many calls (and not the one of a
#    call fewer); the core's console line is in the log file; the options file lists every
#    option.
# 2. Right Shift held (RetroArch's RetroPad Select) for more than 1,200 frames: slow motion, and
#    the game goes on to the last frame.
# 3. A data folder without its graphics driver: the program's error line is in the log file and
#    on the screen in RetroArch's notification; the core then asks RetroArch to close.
# 4. Run-ahead of 1 and 2 frames, in one instance and with a second: the screenshot after N
#    frames is the test frontend's picture of call N + 1 or N + 2.
# 5. A state saved by RetroArch (its network command SAVE_STATE), then loaded by another RetroArch
#    at its start (savestate_auto_load): N frames on, the picture is the test frontend's of the state's
#    call count (read from the state) plus N, less the few frames RetroArch runs before it loads.
# 6. Rewind (its key, R, held for a second in play): the last picture is the test frontend's of
#    an earlier call than the frames run.
# 7. Netplay: a host and a client on 127.0.0.1 (no lobby, no UPnP, no relay): the client takes
#    the host's state, so its last picture is the test frontend's of a later call than its own
#    frames, and the host's, taken the moment the client ends, is of the same run a few calls on.
#
# Usage: retroarch_test.sh CORE RETRO_PICTURE
# Exit code 77 (skipped) when RetroArch, Xvfb, D-Bus, xdotool or ImageMagick is not installed
# (`make libretro` and `make test` install them).
set -euo pipefail

core=$(realpath "$1")
picture=$(realpath "$2")
for tool in retroarch Xvfb dbus-run-session compare import xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (make libretro)"; exit 77; }
done

frames=300
source "$(dirname "$(realpath "$0")")/../virtual_display.sh"
source "$(dirname "$(realpath "$0")")/retroarch_config.sh"
make_work_folder
fail() {
  echo "FAIL: $*"
  echo "--- RetroArch's log file:"
  tail -40 "$work/logs/retroarch.log" 2>/dev/null || true
  echo "--- its standard error:"
  tail -10 "$work/stderr.log" 2>/dev/null || true
  exit 1
}

# Large enough for RetroArch's window (its notifications are at the window's bottom).
start_virtual_display "$work" 1920x1200x24 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# A configuration of its own, thrown away afterwards: no sound device, no GameMode, the core's
# picture itself as the screenshot, the log in a file, RetroArch's own assets for its
# notifications, and a fixed seed and time of day. RetroArch ends when the core asks it to
# close, instead of going back to its menu.
mkdir -p "$work/home" "$work/shots" "$work/logs" "$work/system" "$work/states" "$work/tmp"
# RetroArch's copy of the core for run-ahead's second instance goes to TMPDIR.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
{
  retroarch_base_config "$core" "$work"
  cat <<CFG
video_gpu_screenshot = "false"
screenshot_directory = "$work/shots"
log_to_file = "true"
log_to_file_timestamp = "false"
assets_directory = "/usr/share/libretro/assets"
savestate_directory = "$work/states"
savestate_file_compression = "false"
netplay_public_announce = "false"
netplay_nat_traversal = "false"
netplay_use_mitm_server = "false"
CFG
} >"$work/retroarch.cfg"
options() {
  cat >"$work/options.opt" <<OPT
splitshot_seed = "7"
splitshot_time_of_day = "12:00:00"
splitshot_volume = "50"
OPT
}
log="$work/logs/retroarch.log"

# RetroArch in the background with the frames given (and a screenshot of the last), the lines of
# $work/extra.cfg added to its configuration; sets `game`.
start_retroarch() {
  rm -f "$log" "$work"/shots/*.png
  timeout 120 dbus-run-session -- retroarch --config "$work/retroarch.cfg" \
    --appendconfig "$work/extra.cfg" -L "$core" \
    --max-frames "$1" --max-frames-ss --verbose >"$work/stdout.log" 2>"$work/stderr.log" &
  game=$!
}
: >"$work/extra.cfg"
finish_retroarch() {
  local code=0
  wait "$game" || code=$?
  game=""
  [ "$code" = 0 ] || fail "RetroArch ended with exit code $code"
}
retroarch_window() {
  for _ in $(seq 300); do
    win=$(xdotool search --onlyvisible --class retroarch 2>/dev/null | tail -1 || true)
    [ -n "$win" ] && return 0
    sleep 0.1
  done
  fail "no RetroArch window"
}
# Gives RetroArch's window the keyboard focus. RetroArch may make its window again as the core
# starts (a new size, a new video context): a window found a moment ago can be gone.
focus_retroarch() {
  for _ in $(seq 20); do
    retroarch_window
    timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null && return 0
    sleep 0.25
  done
  fail "RetroArch's window took no keyboard focus"
}
differ() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
# The test frontend's picture of call N.
expect() {
  "$picture" "$core" "$1" "$2" splitshot_seed=7 splitshot_time_of_day=12:00:00 2>/dev/null ||
    fail "retro_picture could not make the picture of call $1"
}
# The calls, from 1 to LAST, whose picture the test frontend's run shows in SHOT, one a line.
calls_showing() {
  convert "$1" -depth 8 "rgb:$work/shot.rgb" || fail "cannot read $1"
  "$picture" "$core" "$2" "--find=$work/shot.rgb" splitshot_seed=7 splitshot_time_of_day=12:00:00 \
    2>/dev/null || fail "retro_picture could not look for the picture"
}

# 1. The picture of the last frame, the log file, the options file.
options
start_retroarch "$frames"
finish_retroarch
grep -q "^\[libretro INFO\] \[splitshot\] Palet hatasi var" "$log" ||
  fail "the core's console line is not in RetroArch's log file"
for key in splitshot_volume splitshot_60hz splitshot_seed splitshot_time_of_day; do
  grep -q "^$key = " "$work/options.opt" || fail "the options file lacks $key"
done
shots=("$work"/shots/*.png)
[ -f "${shots[0]}" ] || fail "no screenshot in $work/shots"
"$picture" "$core" "$frames" "$work/expected.png" splitshot_seed=7 splitshot_time_of_day=12:00:00 \
  2>/dev/null || fail "retro_picture could not make the expected picture"
"$picture" "$core" "$((frames - 1))" "$work/before.png" splitshot_seed=7 \
  splitshot_time_of_day=12:00:00 2>/dev/null || fail "retro_picture could not make a picture"
size=$(identify -format '%wx%h' "${shots[0]}")
[ "$size" = 320x200 ] || fail "the screenshot is $size, not the play-field's 320x200"
[ "$(differ "${shots[0]}" "$work/expected.png")" = 0 ] ||
  fail "the screenshot after $frames frames differs from the picture of call $frames in $(differ "${shots[0]}" "$work/expected.png") pixels"
[ "$(differ "${shots[0]}" "$work/before.png")" != 0 ] ||
  fail "the screenshot is also the picture of call $((frames - 1)): the comparison tells nothing"
echo "RetroArch's screenshot after $frames frames is the picture of call $frames"

# 2. Right Shift held from the window's first moments to past frame 1,200 of 1,500.
long=1500
options
start_retroarch "$long"
focus_retroarch
xdotool keydown Shift_R
finish_retroarch
xdotool keyup Shift_R
grep -q "SHUTDOWN" "$log" && fail "the core asked RetroArch to close while Right Shift was held"
shots=("$work"/shots/*.png)
[ -f "${shots[0]}" ] || fail "no screenshot after $long frames: RetroArch did not run them all"
[ "$(identify -format '%wx%h' "${shots[0]}")" = 320x200 ] || fail "not the play-field at frame $long"
"$picture" "$core" "$long" "$work/unshifted.png" splitshot_seed=7 \
  splitshot_time_of_day=12:00:00 2>/dev/null || fail "retro_picture could not make a picture"
[ "$(differ "${shots[0]}" "$work/unshifted.png")" != 0 ] ||
  fail "Right Shift changed nothing: the frame $long is that of a run without it"
echo "Right Shift held for more than 1,200 frames: the game went on, in slow motion"

# 3. The data folder without its graphics driver.
cp -r "$(dirname "$core")/data" "$work/system/splitshot"
rm "$work/system/splitshot/SVGA256.BGI"
options
start_retroarch 3000
retroarch_window
line="BGI Error: Graphics not initialized"
for _ in $(seq 200); do grep -q "exit code 1: $line" "$log" 2>/dev/null && break; sleep 0.1; done
grep -q "^\[libretro ERROR\] \[splitshot\] the program ended with exit code 1: $line" "$log" ||
  fail "the error line is not in RetroArch's log file"
sleep 1  # the notification slides in
import -window root "$work/error.png"
retroarch_window  # the window of now, not one RetroArch has since made again
eval "$(xdotool getwindowgeometry --shell "$win")"
finish_retroarch
grep -q "SHUTDOWN" "$log" || fail "the core did not ask RetroArch to close after the error"
# The core's text screen has its two lines at the top and nothing below; the notification is at
# the bottom of the window.
[ -f "$work/error.png" ] || fail "no screenshot of the error"
bottom=$(convert "$work/error.png" -crop "${WIDTH}x$((HEIGHT / 4))+0+$((HEIGHT * 3 / 4))" \
  -threshold 10% -format '%[fx:mean*w*h]' info:)
[ "${bottom%.*}" -gt 500 ] || fail "no notification on the screen ($bottom lit pixels at the bottom)"
[ -n "${KEEP_SCREENSHOT:-}" ] && cp "$work/error.png" "$KEEP_SCREENSHOT"
echo "the error line is in the log file and on the screen; RetroArch was asked to close"
rm -rf "$work/system/splitshot"  # the built-in data again

# 4. Run-ahead: after N frames RetroArch shows the frame it ran ahead to. N is chosen where the
#    picture of call N + k differs from that of the call before (the game draws every second
#    retrace), so that the picture tells the frames apart.
for mode in "1 false" "1 true" "2 false" "2 true"; do
  read -r ahead second <<<"$mode"
  frames=$((302 - ahead))
  cat >"$work/extra.cfg" <<CFG
run_ahead_enabled = "true"
run_ahead_frames = "$ahead"
run_ahead_secondary_instance = "$second"
CFG
  options
  start_retroarch "$frames"
  finish_retroarch
  grep -q "Run-Ahead unavailable" "$log" && fail "RetroArch refused run-ahead: $(grep Run-Ahead "$log")"
  shots=("$work"/shots/*.png)
  [ -f "${shots[0]}" ] || fail "no screenshot with run-ahead $mode"
  expect $((frames + ahead)) "$work/ahead.png"
  expect $((frames + ahead - 1)) "$work/ahead_less_one.png"
  [ "$(differ "$work/ahead.png" "$work/ahead_less_one.png")" != 0 ] ||
    fail "calls $((frames + ahead - 1)) and $((frames + ahead)) look alike: the check tells nothing"
  [ "$(differ "${shots[0]}" "$work/ahead.png")" = 0 ] ||
    fail "run-ahead of $ahead (second instance: $second): the screenshot after $frames frames is not the picture of call $((frames + ahead)) (calls showing it: $(calls_showing "${shots[0]}" 400 | tr '\n' ' '))"
  echo "run-ahead of $ahead frames (second instance: $second): after $frames frames the picture of call $((frames + ahead))"
done
: >"$work/extra.cfg"

# 5. A state saved through RetroArch's network command interface (on 127.0.0.1, its command
#    SAVE_STATE, as its save-state key F2 does), then loaded at the start of another RetroArch.
#    RetroArch keeps to the core's frame rate here (else it runs as fast as it can), so that the
#    state comes after a few hundred frames; which frame does not matter, the state says.
port=$((40000 + RANDOM % 20000))
printf 'vrr_runloop_enable = "true"\nnetwork_cmd_enable = "true"\nnetwork_cmd_port = "%s"\n' \
  "$port" >"$work/extra.cfg"
options
start_retroarch 100000
retroarch_window
sleep 5
state="$work/states/splitshot.state"
for _ in $(seq 20); do
  echo -n SAVE_STATE >"/dev/udp/127.0.0.1/$port" || true
  for _ in $(seq 10); do grep -q "Saving state" "$log" 2>/dev/null && break; sleep 0.1; done
  grep -q "Saving state" "$log" 2>/dev/null && break
done
sleep 1
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
game=""
[ -s "$state" ] || fail "SAVE_STATE saved no state"
# The core's own frame inside RetroArch's: its magic, then its call count at byte 22.
magic=$(LC_ALL=C grep -obUa SSCORE "$state" | head -1 | cut -d: -f1)
[ -n "$magic" ] || fail "the state saved is not the core's"
saved=$(od -An -t d8 -j $((magic - 1 + 22)) -N 8 "$state" | tr -d ' ')
[ "$saved" -ge 1 ] || fail "the state saved has $saved calls"
mv "$state" "$work/states/splitshot.state.auto"
echo 'savestate_auto_load = "true"' >"$work/extra.cfg"
frames=100
options
start_retroarch "$frames"
finish_retroarch
grep -q "Auto-loading save state from .* succeeded" "$log" || fail "RetroArch did not load the state"
shots=("$work"/shots/*.png)
[ -f "${shots[0]}" ] || fail "no screenshot after the state was loaded"
shown=$(calls_showing "${shots[0]}" $((saved + frames + 1)) | tr '\n' ' ')
ok=""
for call in $shown; do
  [ "$call" -le $((saved + frames)) ] && [ "$call" -ge $((saved + frames - 8)) ] && ok=$call
done
[ -n "$ok" ] || fail "the state of call $saved loaded, $frames frames on: not a picture of calls $((saved + frames - 8)) to $((saved + frames)) but of calls: $shown"
echo "a state saved at call $saved and loaded at the start: $frames frames on, the picture of call $ok"
: >"$work/extra.cfg"

# 6. Rewind held for a second, in play, at the core's frame rate.
frames=1500
printf 'rewind_enable = "true"\nrewind_granularity = "1"\nvrr_runloop_enable = "true"\n' \
  >"$work/extra.cfg"
options
start_retroarch "$frames"
retroarch_window
sleep 3
focus_retroarch
xdotool keydown r
sleep 1
xdotool keyup r
finish_retroarch
grep -q "Initializing rewind buffer" "$log" || fail "RetroArch made no rewind buffer"
shots=("$work"/shots/*.png)
[ -f "${shots[0]}" ] || fail "no screenshot after the rewind"
shown=$(calls_showing "${shots[0]}" "$frames" | tr '\n' ' ')
last=$(echo "$shown" | awk '{print $NF}')
[ -n "$last" ] || fail "after the rewind, the picture is none of the test frontend's run"
[ "$last" -lt $((frames - 10)) ] ||
  fail "after the rewind, the picture of call $last: it did not go back ($frames frames run)"
echo "rewind: after $frames frames, the picture of call $last"
: >"$work/extra.cfg"

# 7. Netplay on 127.0.0.1: the host starts, the client joins 3 s after the host's window shows
#    and runs its frames. Both keep to the core's frame rate. The moment the client has ended,
#    the host is asked for a screenshot (its network command SCREENSHOT): the two pictures are
#    the test frontend's of the same run, the host's a moment after the client's.
frames=1200
host_frames=$((frames * 3))  # the host is still there when a client started late has ended
port=$((40000 + RANDOM % 20000))
cmd_port=$((port + 1))
echo 'vrr_runloop_enable = "true"' >"$work/extra.cfg"
printf 'network_cmd_enable = "true"\nnetwork_cmd_port = "%s"\n' "$cmd_port" >"$work/host.cfg"
options
mkdir -p "$work/client/shots" "$work/client/logs" "$work/client/home"
sed -e "s|$work/shots|$work/client/shots|" -e "s|$work/logs|$work/client/logs|" \
  "$work/retroarch.cfg" >"$work/client/retroarch.cfg"
rm -f "$log" "$work"/shots/*.png
timeout 150 dbus-run-session -- retroarch --config "$work/retroarch.cfg" -L "$core" --host \
  --port "$port" --max-frames "$host_frames" --verbose \
  --appendconfig "$work/extra.cfg|$work/host.cfg" >"$work/stdout.log" 2>"$work/stderr.log" &
game=$!
retroarch_window
sleep 3
HOME="$work/client/home" timeout 150 dbus-run-session -- retroarch \
  --config "$work/client/retroarch.cfg" -L "$core" --connect 127.0.0.1 --port "$port" \
  --max-frames "$frames" --max-frames-ss --verbose --appendconfig "$work/extra.cfg" \
  >"$work/client/stdout.log" 2>"$work/client/stderr.log" &
client=$!
client_log="$work/client/logs/retroarch.log"
netplay_lines() {
  echo "host: $(grep -i netplay "$log" | tail -5)"
  echo "client: $(grep -i netplay "$client_log" | tail -5)"
}
wait "$client" || fail "the netplay client ended with exit code $?; $(netplay_lines)"
for _ in $(seq 50); do
  echo -n SCREENSHOT >"/dev/udp/127.0.0.1/$cmd_port" || true
  sleep 0.1
  compgen -G "$work/shots/*.png" >/dev/null && break
done
sleep 0.5  # the screenshot written whole
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
game=""
grep -q "\[Netplay\] Connected to" "$client_log" ||
  fail "the netplay client did not connect: $(netplay_lines)"
grep -q "\[Netplay\] .* has joined as player 2" "$log" ||
  fail "the netplay host saw no second player: $(netplay_lines)"
host_shots=("$work"/shots/*.png)
client_shots=("$work"/client/shots/*.png)
[ -f "${client_shots[0]}" ] || fail "no screenshot of the netplay client"
[ -f "${host_shots[0]}" ] || fail "the netplay host took no screenshot: $(grep -i screenshot "$log" | tail -3)"
shown=$(calls_showing "${client_shots[0]}" "$host_frames" | tr '\n' ' ')
last=$(echo "$shown" | awk '{print $NF}')
[ -n "$last" ] || fail "the netplay client's picture is none of the host's first $host_frames calls"
[ "$last" -gt $((frames + 1)) ] ||
  fail "the netplay client shows call $last after its $frames frames: it did not take the host's state"
# The host a moment later (at most 10 s of frames): the same run, where the client left it.
host_shown=$(calls_showing "${host_shots[0]}" "$host_frames" | tr '\n' ' ')
at=""
for call in $host_shown; do
  [ -z "$at" ] && [ "$call" -ge "$last" ] && [ "$call" -le $((last + 600)) ] && at=$call
done
[ -n "$at" ] ||
  fail "the netplay host, after the client ended at call $last, shows none of calls $last to $((last + 600)) but calls: $host_shown"
echo "netplay: the client, joined 3 s after the host, shows call $last after its $frames frames; the host, asked the moment it ended, call $at"
