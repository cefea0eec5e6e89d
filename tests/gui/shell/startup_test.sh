#!/usr/bin/env bash
# Starts the real program from a fresh program folder on Xvfb displays of its
# own: the first run writes the user folder, shows the start menu and ends with
# exit code 0 when the window is closed; the second keeps the user's files and
# logs the frame statistics; the third, without data, fails its start-up and
# still ends with exit code 0.
# Usage: startup_test.sh <velmora> <closewindow> <make_share.sh> <built share> <work folder>
set -euo pipefail
velmora="$1"; closewindow="$2"; make_share="$3"; share="$4"; work="$5"
export ALSOFT_DRIVERS=null
prog="$work/prog"
source "$(dirname "${BASH_SOURCE[0]}")/realprogram.sh"
prepare_program "$velmora" "$make_share" "$share"

expect() { grep -qF -- "$1" "$work/out.txt" || fail "missing: $1"; }

trap stop_x EXIT

# Starts the program and waits for the start menu; false when the program ended first.
launch() {
  started=$(date +%s.%N)
  (cd /tmp && "$prog/velmora" >"$work/out.txt" 2>&1) &
  pid=$!
  for _ in $(seq 300); do
    grep -q "Application initialized" "$work/out.txt" 2>/dev/null && return 0
    kill -0 $pid 2>/dev/null || return 1
    sleep 0.1
  done
  fail "no start menu after 30 s"
}

# Runs the program, waits for the start menu, calls the given function, closes the window.
run() {
  stop_x
  start_x
  local fresh=0
  [ -d "$prog/.velmora" ] || fresh=1
  if ! launch; then
    # Now and then a new display refuses a connection; that is the machine's, not the program's.
    grep -q "open X display" "$work/out.txt" || fail "the program ended during the start-up"
    echo "the display refused the program; once more"
    [ $fresh -eq 0 ] || rm -rf "$prog/.velmora"
    stop_x
    start_x
    launch || fail "the program ended during the start-up"
  fi
  echo "time from start to the start menu: $(echo "$(date +%s.%N) - $started" | bc) s"
  "$@"
  local window
  window=$(xdotool search --name '^Velmora$' | head -1)
  [ -n "$window" ] || fail "no window named Velmora"
  "$closewindow" "$window"
  local rc=0
  timeout 20 tail --pid=$pid -f /dev/null || fail "the program did not end after the window closed"
  wait $pid || rc=$?
  [ $rc -eq 0 ] || fail "exit code $rc"
}

screenshot() {
  sleep 1
  xwd -root -silent | /usr/bin/convert xwd:- "$work/startmenu.png"
  echo "screenshot: $work/startmenu.png"
}

run screenshot
expect "User dir doesn't exist, making it: $prog/.velmora"
expect "Save dir doesn't exist, making it: $prog/.velmora/save"
for f in ogre.cfg plugins.cfg resources.cfg; do expect "Created '$prog/.velmora/$f'"; done
expect "Application got a window closing event."
expect "deleting application"
for f in ogre.cfg plugins.cfg resources.cfg velmora.log ogre.log CEGUI.log; do
  [ -s "$prog/.velmora/$f" ] || fail "the user folder lacks $f"
done
[ -d "$prog/.velmora/save" ] || fail "no save folder"

# Second run: the user's edit survives and the statistics come every 100 frames.
echo "# edited by the user" >>"$prog/.velmora/plugins.cfg"
echo '<?xml version="1.0" ?><Options><Debug print_fps="true" cap_fps="false"/></Options>' >"$prog/.velmora/options.xml"
statistics() {
  for _ in $(seq 300); do
    grep -q "ogre  time" "$work/out.txt" && return
    sleep 0.1
  done
}
run statistics
grep -q "Created" "$work/out.txt" && fail "an existing file was written again"
grep -qF "# edited by the user" "$prog/.velmora/plugins.cfg" || fail "plugins.cfg was overwritten"
reports=$(grep -c "average stats over 100 frames" "$work/out.txt" || true)
[ "$reports" -ge 1 ] || fail "no frame statistics"
for line in "frame time: " "app update time: " "message pump time: " "world update time: " \
  "scene update time: " "gui update time: " "ogre  time: "; do
  [ "$(grep -c -- "$line" "$work/out.txt")" -eq "$reports" ] || fail "not one '$line' per report"
done
# Third run without data: the start-up fails, the frame loop never runs, the program ends with 0.
rm -rf "$prog/share"
rc=0
(cd /tmp && timeout 60 "$prog/velmora" >"$work/out.txt" 2>&1) || rc=$?
[ $rc -eq 0 ] || fail "a failed start-up ended with exit code $rc"
expect "Error message: "
expect "deleting application"
grep -q "Application initialized" "$work/out.txt" && fail "the start-up went on without its data"

echo "start menu $(grep "frame time: " "$work/out.txt" | tail -1 | sed 's/.*> //')"
echo "OK"
