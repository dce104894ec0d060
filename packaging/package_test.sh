#!/bin/sh
# Makes the Debian package of a build (cpack), unpacks it with dpkg-deb into a temporary folder and
# runs the program from there, headless, as the installed program finds its data; and, when the
# package holds the libretro core, runs the core from there in the libretro test frontend, with the
# data built into it, and checks its info file.
#   package_test.sh BUILD_DIR [RETRO_PICTURE]
# Exits 77 (skipped) where dpkg-deb or dpkg-shlibdeps is missing.
set -eu
build=${1:?usage: package_test.sh BUILD_DIR [RETRO_PICTURE]}
picture=${2:-}
for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is missing (Debian: dpkg-dev)"
    exit 77
  fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  exit 1
fi
set -- "$tmp"/out/splitshot_*_*.deb
[ -f "$1" ] || { echo "cpack made no splitshot_VERSION_ARCH.deb:"; ls "$tmp/out"; exit 1; }
dpkg-deb -x "$1" "$tmp/root"

"$tmp/root/usr/games/splitshot" --headless --frames 100 >"$tmp/run.log" 2>&1 || {
  echo "the unpacked program failed (exit code $?):"
  cat "$tmp/run.log"
  exit 1
}

core=$(find "$tmp/root" -name splitshot_libretro.so)
ran="the unpacked program ran 100 frames"
if [ -n "$core" ]; then
  [ -n "$picture" ] || { echo "the package holds the core, but no test frontend was given"; exit 1; }
  info="$tmp/root/usr/share/libretro/info/splitshot_libretro.info"
  grep -q '^supports_no_game = "true"$' "$info" 2>/dev/null ||
    { echo "the core's info file is not in $info, or does not say it runs without content"; exit 1; }
  "$picture" "$core" 300 "$tmp/core.png" >"$tmp/core.log" 2>&1 || {
    echo "the unpacked core failed in the test frontend (exit code $?):"
    cat "$tmp/core.log"
    exit 1
  }
  grep -q "the built-in data" "$tmp/core.log" ||
    { echo "the unpacked core did not run on its built-in data:"; cat "$tmp/core.log"; exit 1; }
  ran="$ran, the unpacked core 300"
fi
echo "$(basename "$1"): $ran"
