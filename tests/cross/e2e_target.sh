#!/bin/bash
# The command-line and nothing-lost tests (tests/command_line_test.cpp, nothing_lost_test.cpp)
# against a cross build's program, run through its emulator: the native build's tests, whose
# program (SPLITSHOT_TEST_PROGRAM) is then a script that starts the target's under qemu-aarch64
# or Wine. The tests that cannot apply to the target are left out, each for the reason below.
# Not run here: tests/outputs_and_signals_test.cpp, one test whose table of ways starts the
# program itself (fork and exec, as another user, under ulimits) and signals it by its pid. On
# Windows most of its rows cannot apply (POSIX's signals, FIFOs, limits, users, /dev/stdout); a
# gtest filter cannot pick the rows that could.
#
# Usage: tests/cross/e2e_target.sh NATIVE_BUILD TARGET_BUILD arm64|windows
set -eu
cd "$(dirname "$0")/../.."
native=$(cd "$1" && pwd)
target=$(cd "$2" && pwd)
kind=$3
tests=$target/e2e
rm -rf "$tests"
mkdir -p "$tests"
wrapper=$tests/splitshot-$kind

# Left out everywhere: the installed program is the native build's own (cmake --install).
skip=CommandLineTest.TheInstalledProgramFindsItsData
case $kind in
  arm64)
    printf '#!/bin/sh\nexec qemu-aarch64 -L / "%s/splitshot" "$@"\n' "$target" >"$wrapper"
    # qemu reads LD_DEBUG itself rather than the program's dynamic linker.
    skip=$skip:CommandLineTest.AHeadlessRunLoadsNoWindowLibrary
    ;;
  windows)
    export WINEPREFIX=$target/wine-prefix
    [ -f "$WINEPREFIX/system.reg" ] || WINEDEBUG=-all timeout 300 wineboot --init >/dev/null 2>&1
    printf '#!/bin/sh\nWINEPREFIX="%s" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" exec wine "%s/splitshot.exe" "$@"\n' \
      "$WINEPREFIX" "$target" >"$wrapper"
    # Windows has no /dev/full (two of these tests write to it), no dynamic linker's list, and
    # no SIGPIPE from a reader that went away.
    skip=$skip:CommandLineTest.AHeadlessRunLoadsNoWindowLibrary:CommandLineTest.ExitCodesAndMessages
    skip=$skip:NothingLostTest.AFullDiskEndsTheRunAndKeepsWholeFrames
    skip=$skip:NothingLostTest.AReaderThatGoesAwayStopsTheRunWith141
    ;;
  *)
    echo "usage: $0 NATIVE_BUILD TARGET_BUILD arm64|windows" >&2
    exit 2
    ;;
esac
chmod +x "$wrapper"

mkdir -p "$tests/test-tmp"
SPLITSHOT_TEST_PROGRAM=$wrapper TMPDIR=$tests/test-tmp TEST_TMPDIR=$tests/test-tmp \
  "$native/tests/splitshot_e2e_tests" --gtest_filter="CommandLineTest.*:NothingLostTest.*:-$skip"
