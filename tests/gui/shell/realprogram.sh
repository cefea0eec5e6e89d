# Sourced by the client tests that start the real program on the display xvfb.sh
# gives them, after they set work (their folder) and prog (the program folder in
# it); the program writes its output to $work/out.txt.

# A fresh program folder: the program and a share of its own.
# Usage: prepare_program <velmora> <make_share.sh> <built share>
prepare_program() {
  # A run that failed may have left folders it had closed for writing.
  [ ! -d "$prog" ] || chmod -R u+w "$prog" 2>/dev/null || true
  rm -rf "$prog"
  mkdir -p "$prog"
  cp "$1" "$prog/velmora"
  "$2" "$3" "$prog/share"
}

fail() { echo "FAIL: $*"; echo "--- output:"; cat "$work/out.txt"; exit 1; }

# start_x [WIDTHxHEIGHT] starts an Xvfb display of its own (1280x1024 unless given),
# for a test that needs more than the one xvfb.sh gives, and exports DISPLAY; xserver
# holds its process id and stop_x ends it. The server picks a free number itself and
# never resets, so a program that connects as another one leaves finds it up.
xserver=""
start_x() {
  local size="${1:-1280x1024}" number numbers
  exec {numbers}< <(exec Xvfb -displayfd 1 -noreset -nolisten tcp -screen 0 "${size}x24" 2>/dev/null)
  xserver=$!
  read -r -t 60 -u "$numbers" number || fail "no Xvfb display"
  exec {numbers}<&-
  export DISPLAY=":$number"
}
stop_x() { [ -z "$xserver" ] || { kill "$xserver" 2>/dev/null || true; wait "$xserver" 2>/dev/null || true; }; }

# state_frame <state file>: the frame of the program's last state (VELMORA_STATE_FILE,
# shell/stateprobe.h, written every few frames), 0 before the first.
state_frame() {
  local n
  n=$(sed -n 's/^{"frame":\([0-9]*\).*/\1/p' "$1" 2>/dev/null)
  echo "${n:-0}"
}
# await_state <state file> <pid> <waited for> <failure> <command...>: runs the command every
# 50 ms until it succeeds, for 60 s at the most; fails with the failure, after showing where the
# program stands, or at once when the program ends.
await_state() {
  local file="$1" pid="$2" waited="$3" failure="$4"
  shift 4
  for _ in $(seq 1200); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $waited"
    sleep 0.05
  done
  where_program "$pid" "$file"
  fail "$failure"
}
# await_frame <state file> <pid> <frame> [what]: waits, 60 s at the most, for a state of that
# frame or a later one; fails with what did not come (by default "no frames for 60 s").
frame_reached() { [ "$(state_frame "$1")" -ge "$2" ]; }
await_frame() { await_state "$1" "$2" "its frames" "the program ran ${4:-no frames for 60 s}" frame_reached "$1" "$3"; }
# await_frames <state file> <pid>: waits for two more states of the program: the second comes
# from a frame that began after the call, so the program has read the input sent before it (a
# loaded machine may take longer for a frame than any fixed pause).
await_frames() {
  local last
  last=$(state_frame "$1")
  for _ in 1 2; do
    await_frame "$1" "$2" $((last + 1))
    last=$(state_frame "$1")
  done
}

# hero_position <state file>: the local player's x and y in the program's last state.
hero_position() { python3 -c 'import json, sys; p = json.load(open(sys.argv[1]))["player"]; print(p["x"], p["y"])' "$1"; }
# await_moved <state file> <pid> <position>: waits, 60 s at the most, for the local player to stand
# elsewhere than at the position (as hero_position gives it).
hero_moved() { [ "$(hero_position "$1")" != "$2" ]; }
await_moved() { await_state "$1" "$2" "the hero to walk" "the hero did not leave $3 in 60 s" hero_moved "$1" "$3"; }

# widget_text <state file> <widget>: the text of the visible widget of that name in the program's
# last state; empty when it is hidden.
widget_text() {
  python3 -c 'import json, sys
for w in json.load(open(sys.argv[1])).get("widgets", []):
    if w["name"] == sys.argv[2]:
        print(w["text"])' "$1" "$2"
}

# other_window starts another client's window on the display, over the top left corner (100 x 100) of
# the program's, and sets other to its id once it is shown (viewable: mapped, in a shown frame where a
# window manager reparents it): X refuses the focus to a window that is not, and one not shown lies
# over nothing. focus_elsewhere gives it the keyboard focus too; focus_back ends that client: the focus
# goes back to the root window, which gives it to the window under the pointer.
focus_holder=""
other=""
other_window() {
  xlogo -geometry 100x100+0+0 >/dev/null 2>&1 &
  focus_holder=$!
  other=$(timeout 60 xdotool search --sync --onlyvisible --class '^xlogo$' | head -1)
  [ -n "$other" ] || fail "the other client's window did not show"
}
focus_elsewhere() {
  other_window
  xdotool windowfocus --sync "$other"
}
focus_back() {
  kill "$focus_holder"
  wait "$focus_holder" 2>/dev/null || true
  focus_holder=""
  # The server takes the window away once it has read that its client has gone.
  for _ in $(seq 600); do
    xwininfo -id "$other" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the other client's window stayed 60 s after its client ended"
}

# where_program <pid> [state file]: prints where a program that failed to do what it should
# stands: when it wrote its last state (its last frame, when it has a state file), what each
# of its threads waits in, and their stacks (gdb attaches for a moment).
where_program() {
  local pid="$1" state="${2:-}" task
  echo "--- where the program $pid stands:"
  if [ -n "$state" ] && [ -s "$state" ]; then
    echo "its last state: frame $(state_frame "$state"), written $(($(date +%s) - $(stat -c %Y "$state"))) s ago"
  fi
  for task in /proc/"$pid"/task/*; do
    [ -d "$task" ] || { echo "no such process"; return 0; }
    echo "thread ${task##*/} ($(cat "$task/comm" 2>/dev/null)): state $(awk '{print $3}' "$task/stat" 2>/dev/null)," \
      "waiting in $(cat "$task/wchan" 2>/dev/null)"
  done
  timeout 120 gdb -p "$pid" -batch -ex "thread apply all bt" </dev/null 2>&1 | grep -E "^(Thread|#)" ||
    echo "(gdb could not read its stacks)"
}

# await_end <pid> <seconds> [state file]: waits for the program to end; when it does not,
# prints where it stands, ends it and is false.
await_end() {
  timeout "$2" tail --pid="$1" -f /dev/null && return 0
  where_program "$1" "${3:-}"
  kill -9 "$1" 2>/dev/null || true
  return 1
}
