#!/usr/bin/env bash
# The processor time RetroArch (Debian's) takes with run-ahead of 2 frames, in one instance and
# with a second, against a plain run: each runs 300 and 3,300 frames of the core with no video
# or sound output, and the difference of the two is the time of 3,000 frames without the start.
# Prints seconds of processor time (user + system) per 3,000 frames and the ratio to the plain
# run. A benchmark, not a test: nothing fails when it is slow.
#
# Usage: retroarch_runahead_bench.sh CORE
set -euo pipefail

core=$(realpath "$1")
for tool in retroarch Xvfb dbus-run-session /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (make libretro)"; exit 0; }
done
source "$(dirname "$(realpath "$0")")/../virtual_display.sh"
source "$(dirname "$(realpath "$0")")/retroarch_config.sh"
make_work_folder
start_virtual_display "$work" 1280x1024x24 || { echo "Xvfb did not start"; exit 1; }
mkdir -p "$work/home" "$work/logs" "$work/system" "$work/tmp"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
retroarch_base_config "$core" "$work" >"$work/retroarch.cfg"
printf 'splitshot_seed = "7"\nsplitshot_time_of_day = "12:00:00"\n' >"$work/options.opt"

# Processor seconds of one run of $2 frames with the lines of $1 added to the configuration.
cpu() {
  printf '%b' "$1" >"$work/extra.cfg"
  /usr/bin/time -f "%U %S" -o "$work/time" timeout 300 dbus-run-session -- retroarch \
    --config "$work/retroarch.cfg" --appendconfig "$work/extra.cfg" -L "$core" \
    --max-frames "$2" >/dev/null 2>&1
  awk '{print $1 + $2}' "$work/time"
}
per3000() { awk -v a="$(cpu "$1" 300)" -v b="$(cpu "$1" 3300)" 'BEGIN {print b - a}'; }

plain=$(per3000 "")
echo "plain run: ${plain} s of processor time per 3,000 frames"
for second in false true; do
  ahead=$(per3000 "run_ahead_enabled = \"true\"\nrun_ahead_frames = \"2\"\nrun_ahead_secondary_instance = \"$second\"\n")
  ratio=$(awk -v a="$ahead" -v p="$plain" 'BEGIN {printf "%.2f", a / p}')
  echo "run-ahead of 2 frames (second instance: $second): ${ahead} s, ${ratio} times the plain run"
done
