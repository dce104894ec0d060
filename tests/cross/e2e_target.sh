#!/bin/bash
# The command-line and nothing-lost tests (tests/command_line_test.cpp, nothing_lost_test.cpp)
# against a cross build's program, run through its emulator: a native build of the tests alone
# whose program is a script that starts the target's under qemu-aarch64 or Wine. The tests that
# cannot apply to the target are left out, each for the reason given below.
#
# Usage: tests/cross/e2e_target.sh TARGET_BUILD arm64|windows [JOBS]
set -eu
cd "$(dirname "$0")/../.."
target=$(cd "$1" && pwd)
kind=$2
jobs=${3:-2}
tests=$(pwd)/build-e2e-$kind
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
    echo "usage: $0 TARGET_BUILD arm64|windows [JOBS]" >&2
    exit 2
    ;;
esac
chmod +x "$wrapper"

cmake -S . -B "$tests" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLITSHOT_BENCHMARKS=OFF \
  -DSPLITSHOT_SDL=OFF -DSPLITSHOT_TEST_PROGRAM="$wrapper" -DSPLITSHOT_WERROR=ON >/dev/null
cmake --build "$tests" -j "$jobs" --target splitshot_e2e_tests splitshot_data
mkdir -p "$tests/test-tmp"
TMPDIR=$tests/test-tmp TEST_TMPDIR=$tests/test-tmp "$tests/tests/splitshot_e2e_tests" \
  --gtest_filter="CommandLineTest.*:NothingLostTest.*:-$skip"
