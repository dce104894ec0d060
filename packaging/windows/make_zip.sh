#!/bin/sh
# Packs a Windows build (make windows) as WINDOWS_BUILD/splitshot-VERSION-windows-x86_64.zip:
# one folder with the core, its info file, the program, its data, README.txt and the licences.
#
# Usage: packaging/windows/make_zip.sh WINDOWS_BUILD
set -eu
cd "$(dirname "$0")/../.."
build=$1
version=$(sed -n 's/^project(splitshot VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
name=splitshot-$version-windows-x86_64
stage=$build/zip/$name
rm -rf "$build/zip"
mkdir -p "$stage/data"
cp "$build/splitshot.exe" "$build/splitshot_libretro.dll" "$build/splitshot_libretro.info" "$stage/"
cp "$build"/data/* "$stage/data/"
# Notepad and the rest of Windows read CRLF line ends in text files.
sed 's/$/\r/' packaging/windows/README.txt >"$stage/README.txt"
sed 's/$/\r/' packaging/copyright >"$stage/COPYRIGHT.txt"
if [ -f LICENSE ]; then
  sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
fi
x86_64-w64-mingw32-strip "$stage/splitshot.exe" "$stage/splitshot_libretro.dll"
rm -f "$build/$name.zip"
# The same bytes from the same files: a fixed time stamp on every entry.
find "$stage" -exec touch -d 2026-12-24T00:00:00Z {} +
(cd "$build/zip" && find "$name" | LC_ALL=C sort | zip -q -X -9 "../$name.zip" -@)
echo "$build/$name.zip: $(wc -c <"$build/$name.zip") bytes"
