#!/usr/bin/env bash
# The manual page as the build makes it: `man --warnings` reads it without a warning, and its
# footer shows the version the build filled in (no "@" placeholder left).
#
# Usage: man_page_test.sh PAGE VERSION   Exit code 77 (skipped) when man is not installed.
set -euo pipefail
page=$1
version=$2
command -v man >/dev/null || { echo "skipped: man is not installed"; exit 77; }
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
MANWIDTH=80 man --warnings -l "$page" >"$out" 2>"$err"
if [ -s "$err" ]; then
  echo "FAIL: man warns:"
  cat "$err"
  exit 1
fi
grep -q "splitshot $version" "$out" || { echo "FAIL: no \"splitshot $version\" on the page"; exit 1; }
if grep -q "@" "$page"; then
  echo "FAIL: a placeholder is left: $(grep -m1 "@" "$page")"
  exit 1
fi
echo "PASS: the manual page reads without a warning and shows splitshot $version"
