#!/bin/sh
# Makes the Debian package of a build (cpack), unpacks it with dpkg-deb into a temporary folder and
# runs the program from there, headless, as the installed program finds its data; and, when the
# package holds the libretro core, is to load the core from there (see the TODO below).
#   package_test.sh BUILD_DIR
# Exits 77 (skipped) where dpkg-deb or dpkg-shlibdeps is missing.
set -eu
build=${1:?usage: package_test.sh BUILD_DIR}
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
if [ -n "$core" ]; then
  # TODO: load "$core" in the libretro test frontend and run it a few frames (exit 0 expected),
  # once the core and its frontend are in the build; until then a packaged core fails here.
  echo "the package holds ${core#"$tmp/root"}, but this test does not start it yet"
  exit 1
fi
echo "$(basename "$1"): the unpacked program ran 100 frames"
