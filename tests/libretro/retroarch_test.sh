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
mkdir -p "$work/home" "$work/shots" "$work/logs" "$work/system"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
cat >"$work/retroarch.cfg" <<CFG
audio_driver = "null"
audio_enable = "false"
gamemode_enable = "false"
video_driver = "gl"
video_gpu_screenshot = "false"
screenshot_directory = "$work/shots"
config_save_on_exit = "false"
global_core_options = "true"
core_options_path = "$work/options.opt"
log_to_file = "true"
log_to_file_timestamp = "false"
log_dir = "$work/logs"
assets_directory = "/usr/share/libretro/assets"
load_dummy_on_core_shutdown = "false"
system_directory = "$work/system"
CFG
options() {
  cat >"$work/options.opt" <<OPT
splitshot_seed = "7"
splitshot_time_of_day = "12:00:00"
splitshot_volume = "50"
OPT
}
log="$work/logs/retroarch.log"

# RetroArch in the background with the frames given (and a screenshot of the last); sets `game`.
start_retroarch() {
  rm -f "$log" "$work"/shots/*.png
  timeout 120 dbus-run-session -- retroarch --config "$work/retroarch.cfg" -L "$core" \
    --max-frames "$1" --max-frames-ss --verbose >"$work/stdout.log" 2>"$work/stderr.log" &
  game=$!
}
finish_retroarch() {
  local code=0
  wait "$game" || code=$?
  game=""
  [ "$code" = 0 ] || fail "RetroArch ended with exit code $code"
}
retroarch_window() {
  for _ in $(seq 300); do
    win=$(xdotool search --class retroarch 2>/dev/null | head -1 || true)
    [ -n "$win" ] && return 0
    sleep 0.1
  done
  fail "no RetroArch window"
}
differ() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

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
retroarch_window
timeout 5 xdotool windowfocus --sync "$win" || fail "RetroArch's window took no keyboard focus"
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
