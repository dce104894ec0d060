#!/bin/sh
# The web build's tests: its extended arithmetic against the x87's (extended_check.cpp, built
# both ways); the recorded games of tests/replays played by the web build's program in node,
# against the native program (replays_check.mjs); then the page in headless Chromium
# (page_test.mjs). Builds the page first.
#
# Usage: host/web/test/run_tests.sh [NATIVE_BUILD [WEB_BUILD]]
#   NATIVE_BUILD  a native build that holds the splitshot program (default: build)
#   WEB_BUILD     where the page is built (default: build-web)
# Where emscripten, Chromium or playwright-core cannot be installed, it says so and exits 0.
set -eu
cd "$(dirname "$0")/../../.."
native=${1:-build}
web=${2:-build-web}
out=$web/test-output

skip() {
  echo "web tests skipped: $*"
  exit 0
}

./.ci/install-packages emscripten node-acorn node-terser chromium || skip "emscripten or Chromium could not be installed"
command -v node >/dev/null 2>&1 || skip "node is not installed"
command -v npm >/dev/null 2>&1 || ./.ci/install-packages npm || skip "npm could not be installed"
if [ ! -x "$native/splitshot" ]; then
  echo "FAIL: $native/splitshot is missing: build the native program first"
  exit 1
fi

make --no-print-directory web BUILD="$native" WEB_BUILD="$web"
cmake --build "$web" --target extended_check splitshot_node
(cd host/web && npm ci --no-audit --no-fund --loglevel=error) || skip "playwright-core could not be installed from npm"

mkdir -p "$out"
${CXX:-g++} -std=c++20 -O2 -ffp-contract=off -Wall -Wextra -Werror -I. host/web/test/extended_check.cpp \
  platform/extended_quad.cpp -o "$out/extended_check"
"$out/extended_check" >"$out/extended_x87.txt"
node "$web/extended_check.js" >"$out/extended_web.txt"
if cmp -s "$out/extended_x87.txt" "$out/extended_web.txt"; then
  echo "ok: the web build's extended arithmetic equals the x87's ($(wc -l <"$out/extended_x87.txt") cases)"
else
  echo "FAIL: the web build's extended arithmetic differs from the x87's (x87 <, web >):"
  diff "$out/extended_x87.txt" "$out/extended_web.txt" | head -10
  exit 1
fi

node host/web/test/replays_check.mjs --module "$web/splitshot_node.js" --native "$native/splitshot" \
  --out "$out/replays" tests/replays/*.jsonl
node host/web/test/page_test.mjs --site "$web/site" --native "$native/splitshot" --out "$out"
