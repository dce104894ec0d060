#!/usr/bin/env bash
# The core in RetroArch itself, on a virtual X display: RetroArch runs it for a number of frames
# and takes a screenshot of the last one, which must be the picture our own test frontend gets
# after as many calls (and not the one of a call fewer).
#
# Usage: retroarch_test.sh CORE RETRO_PICTURE
# Exit code 77 (skipped) when RetroArch, Xvfb, D-Bus or ImageMagick is not installed
# (`make libretro` installs them).
set -euo pipefail

core=$(realpath "$1")
picture=$(realpath "$2")
for tool in retroarch Xvfb dbus-run-session compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (make libretro)"; exit 77; }
done

frames=300
source "$(dirname "$(realpath "$0")")/../virtual_display.sh"
make_work_folder
fail() {
  echo "FAIL: $*"
  echo "--- RetroArch's log:"
  tail -40 "$work/retroarch.log" 2>/dev/null || true
  echo "--- RetroArch's output:"
  tail -20 "$work/retroarch.out" 2>/dev/null || true
  exit 1
}

start_virtual_display "$work" 1024x768x24 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# A configuration of its own, thrown away afterwards: no sound device, no GameMode, no menu, the
# core's picture itself as the screenshot, and a fixed seed and time of day.
mkdir -p "$work/home" "$work/shots"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
cat >"$work/retroarch.cfg" <<CFG
audio_driver = "null"
audio_enable = "false"
gamemode_enable = "false"
menu_driver = "null"
video_driver = "gl"
video_gpu_screenshot = "false"
screenshot_directory = "$work/shots"
config_save_on_exit = "false"
global_core_options = "true"
core_options_path = "$work/options.opt"
CFG
cat >"$work/options.opt" <<OPT
splitshot_seed = "7"
splitshot_time_of_day = "12:00:00"
splitshot_volume = "50"
OPT

# The log is RetroArch's own file (--log-file); what RetroArch prints is kept apart, so that the
# core's line is looked for where RetroArch logs it, and a log that is lost is seen.
ulimit -f $((256 * 1024))
timeout 120 dbus-run-session -- retroarch --config "$work/retroarch.cfg" -L "$core" \
  --max-frames "$frames" --max-frames-ss --verbose --log-file="$work/retroarch.log" \
  >"$work/retroarch.out" 2>&1 || fail "RetroArch ended with exit code $?"
[ -s "$work/retroarch.log" ] || fail "RetroArch wrote no log file"
# The core's own line at load, through RetroArch's log interface.
grep -q "^\[libretro INFO\] \[splitshot\] the built-in data" "$work/retroarch.log" ||
  fail "the core's line at load is not in RetroArch's log file"
shots=("$work"/shots/*.png)
[ -f "${shots[0]}" ] || fail "no screenshot in $work/shots"

"$picture" "$core" "$frames" "$work/expected.png" splitshot_seed=7 splitshot_time_of_day=12:00:00 \
  2>/dev/null || fail "retro_picture could not make the expected picture"
"$picture" "$core" "$((frames - 1))" "$work/before.png" splitshot_seed=7 \
  splitshot_time_of_day=12:00:00 2>/dev/null || fail "retro_picture could not make a picture"
size=$(identify -format '%wx%h' "${shots[0]}")
[ "$size" = 320x200 ] || fail "the screenshot is $size, not the play-field's 320x200"
differ() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
[ "$(differ "${shots[0]}" "$work/expected.png")" = 0 ] ||
  fail "the screenshot after $frames frames differs from the picture of call $frames in $(differ "${shots[0]}" "$work/expected.png") pixels"
[ "$(differ "${shots[0]}" "$work/before.png")" != 0 ] ||
  fail "the screenshot is also the picture of call $((frames - 1)): the comparison tells nothing"
echo "RetroArch's screenshot after $frames frames is the picture of call $frames"
