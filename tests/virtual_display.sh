# Sourced by the tests that need a display of their own (the window's, the core's in RetroArch).
#
# make_work_folder makes the folder `work` for the test's files and sets a trap that, when the
# script exits, stops the program the test started (its process in `game`, when set) and the
# display, and removes the folder.
#
# start_virtual_display FOLDER SIZE starts Xvfb with one screen of SIZE (such as 1280x1024x24),
# numbered by the server and kept as it is between clients (a server that resets when its last
# client goes refuses the next one for a moment); it sets xvfb to the server's process and
# exports DISPLAY. It fails, with the server's messages in FOLDER/xvfb.log, when the server has
# not started within 10 s.
start_virtual_display() {
  : >"$1/display"  # emptied first, so that an earlier server's number is not read
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp -noreset 3>"$1/display" 2>"$1/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
  [ -s "$1/display" ] || return 1
  export DISPLAY=":$(head -1 "$1/display")"
}

make_work_folder() {
  work=$(mktemp -d)
  game=""
  xvfb=""
  trap stop_and_remove_work_folder EXIT
}

stop_and_remove_work_folder() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}

# own_session_bus SCRIPT [ARG...] runs the script again inside a session bus of its own, as a
# desktop has one, when there is none: without it each start of SDL has libdbus launch a bus
# through the X display, and under load that launch was seen to hang for good.
own_session_bus() {
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$@"
  fi
}
