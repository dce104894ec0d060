#!/bin/sh
# Checks a Debian package of splitshot as a distribution would: lintian (errors and warnings fail;
# packaging/lintian-overrides says why a tag is accepted), and the desktop entry, the AppStream
# metainfo and the manual page in it, each by its own validator.
#   check_package.sh splitshot_VERSION_ARCH.deb
set -eu
deb=${1:?usage: check_package.sh splitshot_VERSION_ARCH.deb}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp" "$tmp.log"' EXIT
dpkg-deb -x "$deb" "$tmp"
failed=0
check() {
  what=$1
  shift
  if "$@" >"$tmp.log" 2>&1; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failed=1
  fi
  cat "$tmp.log"
  rm -f "$tmp.log"
}

check lintian lintian --fail-on error,warning --display-info "$deb"
check "desktop entry" desktop-file-validate "$tmp"/usr/share/applications/splitshot.desktop
check metainfo appstreamcli validate --no-net --pedantic "$tmp"/usr/share/metainfo/*.metainfo.xml
# man exits 0 after a warning: any line on its standard error fails the check.
man_page() {
  MANWIDTH=80 man --warnings -l "$tmp"/usr/share/man/man6/splitshot.6.gz 2>&1 >/dev/null |
    { ! grep .; }
}
check "manual page" man_page
exit $failed
