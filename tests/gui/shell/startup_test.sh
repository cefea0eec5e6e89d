#!/usr/bin/env bash
# Starts the real program from a fresh program folder on the X display that
# xvfb.sh gives it. The first run writes the user folder, shows the start menu in
# the windowed full screen without holding the keyboard or the pointer, and ends with
# exit code 0 when the window is closed, even by a request that comes just as the
# window library's message pump runs; the second keeps the user's files, logs the
# frame statistics, writes the options on the way out, and a copy started beside it
# logs to files of its own and covers its window, which is not drawn meanwhile; the
# third, without data, fails its start-up with a non-zero exit code; a program or
# user folder the user cannot write ends the program at once with one line that says so.
# Usage: startup_test.sh <velmora> <closewindow> <grabprobe> <make_share.sh> <built share> <work folder>
set -euo pipefail
velmora="$1"; closewindow="$2"; grabprobe="$3"; make_share="$4"; share="$5"; work="$6"
export ALSOFT_DRIVERS=null
prog="$work/prog"
source "$(dirname "${BASH_SOURCE[0]}")/realprogram.sh"
prepare_program "$velmora" "$make_share" "$share"

expect() { grep -qF -- "$1" "$work/out.txt" || fail "missing: $1"; }

# Starts a copy of the program writing to the given file and waits for its start
# menu; pid holds its process id. False when the program ended first. The variables
# named in launch_env go to the program's environment.
launch_env=()
launch() {
  local out="$1"
  : >"$out"
  started=$(date +%s.%N)
  rm -f "$out.state"
  (cd /tmp && exec env "${launch_env[@]}" VELMORA_STATE_FILE="$out.state" "$prog/velmora" >"$out" 2>&1) &
  pid=$!
  for _ in $(seq 1200); do
    grep -q "Application initialized" "$out" 2>/dev/null && return 0
    kill -0 $pid 2>/dev/null || return 1
    sleep 0.1
  done
  where_program $pid "$out.state"
  fail "no start menu after 120 s"
}

# Sends the close request while the program stands at the start of the window library's message
# pump, as one that arrives after the program's own check of the frame: the pump must pass it on.
close_at_the_pump() {
  local window="$1" program="$2"
  if [ "$(id -u)" -ne 0 ] && [ "$(cat /proc/sys/kernel/yama/ptrace_scope 2>/dev/null || echo 0)" != 0 ]; then
    echo "gdb may not attach to the program here (ptrace_scope): the close request is sent at any moment"
    "$closewindow" "$window"
    return
  fi
  timeout 120 gdb -p "$program" -batch -ex "break OgreBites::WindowEventUtilities::messagePump" -ex continue \
    -ex "shell '$closewindow' $window" -ex delete -ex detach </dev/null >"$work/gdb.txt" 2>&1 || true
  grep -qE "^(Breakpoint 1, |Thread .* hit Breakpoint 1)" "$work/gdb.txt" ||
    { cat "$work/gdb.txt"; fail "gdb did not stop the program at the message pump"; }
}

# Closes the program's window as a window manager's close button does and waits for its exit code 0;
# with "at_the_pump" the request comes while the window library's message pump is about to run.
close() {
  local window="$1" program="$2" state="$3" when="${4:-}" rc=0
  if [ "$when" = at_the_pump ]; then close_at_the_pump "$window" "$program"; else "$closewindow" "$window"; fi
  await_end "$program" 60 "$state" || fail "the program did not end after the window closed"
  wait "$program" || rc=$?
  [ $rc -eq 0 ] || fail "exit code $rc"
  # The sound device is closed before the program ends.
  grep -q "device not closed" "$work/out.txt" && fail "the sound device was left open"
  return 0
}

# Runs the program, waits for the start menu, calls the given function, closes the window (at the
# message pump when close_when says so).
close_when=""
run() {
  launch "$work/out.txt" || fail "the program ended during the start-up"
  echo "time from start to the start menu: $(echo "$(date +%s.%N) - $started" | bc) s"
  local window
  window=$(xdotool search --name '^Velmora$' | head -1)
  [ -n "$window" ] || fail "no window named Velmora"
  "$@" "$window"
  close "$window" $pid "$work/out.txt.state" "$close_when"
}

# The desktop's keys work: nothing holds the keyboard, and a window covering the desktop leaves the pointer free.
grabs() {
  "$grabprobe" "$1" "$work/out.txt.state" free || fail "the window holds the keyboard or the pointer"
  sleep 1
  xwd -root -silent | /usr/bin/convert xwd:- "$work/startmenu.png"
  echo "screenshot: $work/startmenu.png"
}

# The first program on the display: nothing made the close request's atom before it started.
close_when=at_the_pump
run grabs
close_when=""
expect "User dir doesn't exist, making it: $prog/.velmora"
expect "Save dir doesn't exist, making it: $prog/.velmora/save"
for f in ogre.cfg plugins.cfg resources.cfg; do expect "Created '$prog/.velmora/$f'"; done
# The first start uses the display mode the options window recommends: a window covering the desktop.
grep -q 'display_mode="2"' "$prog/.velmora/options.xml" || fail "the first start is not in the windowed full screen"
# Every imageset is read once: the GUI library warns of each image read again.
grep -q "Using existing" "$prog/.velmora/CEGUI.log" && fail "an imageset was read twice"
# The GUI library's log says what matters, not every widget it makes.
grep -q "(Info)" "$prog/.velmora/CEGUI.log" && fail "CEGUI.log lists every widget: $(wc -c <"$prog/.velmora/CEGUI.log") bytes"

expect "Application got a window closing event."
expect "deleting application"
for f in ogre.cfg plugins.cfg resources.cfg velmora.log ogre.log CEGUI.log; do
  [ -s "$prog/.velmora/$f" ] || fail "the user folder lacks $f"
done
[ -d "$prog/.velmora/save" ] || fail "no save folder"
# The GUI library finds nothing to report, the process's locale among it.
if grep -F "(Error)" "$prog/.velmora/CEGUI.log"; then fail "CEGUI.log reports errors"; fi

# Second run: the user's edit survives and the statistics come every 100 frames.
echo "# edited by the user" >>"$prog/.velmora/plugins.cfg"
echo '<?xml version="1.0" ?><Options><Debug print_fps="true" cap_fps="false"/><Graphic grabMouseWhenWindowed="1"/></Options>' \
  >"$prog/.velmora/options.xml"
statistics() {
  # Asked to, the window holds the pointer, but only while it has the focus.
  "$grabprobe" "$1" "$work/out.txt.state" || fail "the window holds the keyboard or keeps the pointer without the focus"
  for _ in $(seq 1200); do
    grep -q "ogre  time" "$work/out.txt" && break
    sleep 0.1
  done
  # A second copy in the same folder says so and keeps to logs of its own.
  local first="$pid" window
  launch_env=()
  launch "$work/second.txt" || { cat "$work/second.txt"; fail "the second copy ended during the start-up"; }
  grep -qF "Another copy of the program uses the user folder $prog/.velmora: this one writes velmora-2.log" \
    "$work/second.txt" || { cat "$work/second.txt"; fail "the second copy did not say that it logs elsewhere"; }
  for f in velmora-2.log ogre-2.log CEGUI-2.log BenchLog-2.log; do
    [ -s "$prog/.velmora/$f" ] || fail "the second copy did not write $f"
  done
  # Its benchmark tab reads the log it writes.
  if grep -F "no benchmark log" "$work/second.txt"; then fail "the second copy looks for another copy's benchmark log"; fi
  window=$(xdotool search --name '^Velmora$' | grep -v "^$1\$" | head -1 || true)
  [ -n "$window" ] || fail "no window of the second copy"
  # Its window covers the first copy's, which runs its frames meanwhile.
  await_frame "$work/out.txt.state" "$first" $(($(state_frame "$work/out.txt.state") + 300)) \
    "no 300 frames under the second copy's window in 60 s"
  close "$window" $pid "$work/second.txt.state"
  pid="$first"
  # Uncovered, it draws on at once.
  await_frames "$work/out.txt.state" "$first"
  # A log that another copy truncated has a hole of zeros where its start was.
  local log="$prog/.velmora/velmora.log"
  [ "$(tr -d '\000' <"$log" | wc -c)" -eq "$(wc -c <"$log")" ] || fail "the first copy's log was written over"
  head -1 "$log" | grep -q "Initialized logging" || fail "the first copy's log lost its start"
}
# The first copy's primitives per frame, as the GL driver counts them (one line a frame).
hud="$work/hud"
rm -rf "$hud"
mkdir -p "$hud"
launch_env=(GALLIUM_HUD=primitives-generated GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_PERIOD=0 GALLIUM_HUD_DUMP_DIR="$hud")
run statistics
# A covered window is not drawn: the first frame shown again draws what one frame does, not the
# GUI of every frame it was covered.
[ -s "$hud/primitives_generated" ] || fail "the GL driver counted no primitives (GALLIUM_HUD_DUMP_DIR)"
read -r median most < <(sort -g "$hud/primitives_generated" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)], v[NR]}')
[ "$(echo "$most <= 2 * $median" | bc)" -eq 1 ] ||
  fail "a frame drew $most primitives, the median frame $median: the GUI piled up while the window was covered"
grep -q "Created" "$work/out.txt" && fail "an existing file was written again"
grep -qF "# edited by the user" "$prog/.velmora/plugins.cfg" || fail "plugins.cfg was overwritten"
reports=$(grep -c "average stats over 100 frames" "$work/out.txt" || true)
[ "$reports" -ge 1 ] || fail "no frame statistics"
for line in "frame time: " "app update time: " "message pump time: " "world update time: " \
  "scene update time: " "gui update time: " "ogre  time: "; do
  [ "$(grep -c -- "$line" "$work/out.txt")" -eq "$reports" ] || fail "not one '$line' per report"
done
# The options were written on the way out, the user's own among them.
grep -q "<Music " "$prog/.velmora/options.xml" || fail "the options were not written when the window closed"
grep -q 'print_fps="true"' "$prog/.velmora/options.xml" || fail "the written options lost the user's"

# Third run without data: the start-up fails, the frame loop never runs, the exit code says so.
rm -rf "$prog/share"
rc=0
(cd /tmp && timeout 60 "$prog/velmora" >"$work/out.txt" 2>&1) || rc=$?
[ $rc -eq 1 ] || fail "a failed start-up ended with exit code $rc"
expect "Error message: "
expect "deleting application"
grep -q "Application initialized" "$work/out.txt" && fail "the start-up went on without its data"

# Folders the user cannot write: one clear line, exit code 1. Root may write
# anywhere, so then the program runs as nobody, from a program folder of its own
# outside the build tree (which may lie in a home folder nobody can enter).
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  outside="$(mktemp -d /tmp/velmora-startup-XXXXXX)"
  trap 'rm -rf "$outside"' EXIT
  chmod 755 "$outside"
  cp -a "$prog/velmora" "$prog/.velmora" "$outside/"
  if ! "${as_user[@]}" test -x "$outside/velmora"; then
    echo "SKIP: the user 65534 cannot run $outside/velmora: the folders it cannot write are not tried"
    echo "OK"
    exit 0
  fi
  prog="$outside"
else
  # The folders closed below are opened again however the test ends, so that they can be removed.
  trap 'chmod -R u+w "$prog" 2>/dev/null || true' EXIT
fi
# Takes write permission from the folders for the program's user: root's copy is closed to nobody already.
close_folders() { [ "$(id -u)" -eq 0 ] || chmod a-w "$@"; }
readonly_run() {
  rc=0
  (cd /tmp && timeout 60 ${as_user[@]+"${as_user[@]}"} "$prog/velmora" >"$work/out.txt" 2>&1) || rc=$?
  [ $rc -eq 1 ] || fail "$1: exit code $rc"
  expect "$2"
  [ "$(grep -c "^Error" "$work/out.txt")" -eq 1 ] || fail "$1: not one line that says what is wrong"
}
mv "$prog/.velmora" "$work/user"
close_folders "$prog"
readonly_run "a program folder without a user folder" "Error: cannot create the user folder $prog/.velmora: "
chmod u+w "$prog"
mv "$work/user" "$prog/.velmora"
close_folders "$prog" "$prog/.velmora"
readonly_run "a user folder that cannot be written" "Error: cannot use the user folder $prog/.velmora: "
chmod -R u+w "$prog"

echo "OK"
