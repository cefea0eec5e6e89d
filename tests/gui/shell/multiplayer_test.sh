#!/usr/bin/env bash
# Two players on one machine, driven by xdotool only, each the real program on an Xvfb
# display of its own (1024 x 768): both create a hero (the second after a look at the
# credits); the first opens the options, shows the OpenGL render system and its
# resolutions, binds the character screen to "k" and hosts on a free port of the test's
# choosing; the second joins 127.0.0.1 on that port. Both stand in the town and each
# scene shows both players; the host's hero walks while another window has the keyboard
# focus (a hosted game goes on). "k" works at once on the host, and again after the host's
# program was quit and started anew. Leaves its screenshots in the work folder (on a failure
# failed_<player>.png, the display as it was).
# Usage: multiplayer_test.sh <velmora> <make_share.sh> <built share> <work folder>
set -euo pipefail
velmora="$1"; make_share="$2"; share="$3"; work="$4"
export ALSOFT_DRIVERS=null LANG=C.UTF-8
source "$(dirname "${BASH_SOURCE[0]}")/realprogram.sh"

mkdir -p "$work"
rm -f "$work"/failed_*.png
declare -A display server pid
servers=()
cleanup() {
  [ -z "$focus_holder" ] || kill "$focus_holder" 2>/dev/null || true
  for p in "${pid[@]}"; do kill "$p" 2>/dev/null || true; done
  for s in "${servers[@]}"; do kill "$s" 2>/dev/null || true; done
}
trap cleanup EXIT

# The player's program folder and output.
out() { echo "$work/$1.txt"; }
# The program's state file (shell/stateprobe.h), written every few frames.
state() { echo "$work/$1.state"; }
# fail with both outputs, the last state of each program and a picture of each display.
fail() {
  echo "FAIL: $*"
  for p in host client; do
    echo "--- $p:"
    cat "$(out $p)" 2>/dev/null || true
    echo "--- $p's last state: $(head -c 2000 "$(state $p)" 2>/dev/null)"
    [ -z "${display[$p]:-}" ] ||
      DISPLAY="${display[$p]}" xwd -root -silent 2>/dev/null | /usr/bin/convert xwd:- "$work/failed_$p.png" 2>/dev/null ||
      true
  done
  exit 1
}

# Runs xdotool on the player's display.
x() { local p="$1"; shift; DISPLAY="${display[$p]}" xdotool "$@"; }
# frames <player>: the program has read the input sent before.
frames() { await_frames "$(state "$1")" "${pid[$1]}"; }
# Moves there, lets the program see the pointer there, clicks and lets it see the click.
# quit_click does not wait after the click, which ends the program.
quit_click() { x "$1" mousemove "$2" "$3"; frames "$1"; x "$1" click 1; }
click() { quit_click "$@"; frames "$1"; }
# Replaces the text of the edit box at the point.
retype() { click "$1" "$2" "$3"; x "$1" key End; for _ in $(seq 16); do x "$1" key BackSpace; done; x "$1" type --delay 40 "$4"; }
# The picture of a frame begun after the call.
screenshot() {
  frames "$1"
  DISPLAY="${display[$1]}" xwd -root -silent | /usr/bin/convert xwd:- "$work/$2.png"
  local colours
  colours=$(/usr/bin/convert "$work/$2.png" -format %k info:)
  echo "screenshot: $work/$2.png ($colours colours)"
  [ "$colours" -gt 20 ] || fail "the picture $2 is blank"
}

# count <player> <text>: the lines of the player's output holding the text.
count() { grep -cF -- "$2" "$(out "$1")" 2>/dev/null || true; }
# await <player> <text> [n]: waits up to 120 s for the n-th line (1st by default) holding the text.
await() {
  for _ in $(seq 1200); do
    [ "$(count "$1" "$2")" -ge "${3:-1}" ] && return 0
    kill -0 "${pid[$1]}" 2>/dev/null || fail "$1 ended while waiting for: $2"
    sleep 0.1
  done
  fail "$1 is missing: $2"
}
# after <player> <text> <command...>: runs the command and waits for one more line holding the text.
after() {
  local p="$1" text="$2" before
  before=$(count "$p" "$text")
  shift 2
  "$@"
  await "$p" "$text" $((before + 1))
}

# launch <player>: a display of its own, the program on it, until the start menu shows.
launch() {
  local p="$1"
  start_x 1024x768
  display[$p]="$DISPLAY"
  servers+=("$xserver")
  rm -f "$(state "$p")"
  # Emptied here, not only by the program's redirection, which comes when its subshell
  # runs: until then a second start would find the start menu of the first one's output.
  : >"$(out "$p")"
  (cd /tmp && VELMORA_STATE_FILE="$(state "$p")" VELMORA_FRAME_MS=50 exec "$work/$p/velmora" >"$(out "$p")" 2>&1) &
  pid[$p]=$!
  for _ in $(seq 1200); do
    grep -qF "shown windows 0x80" "$(out "$p")" 2>/dev/null && return 0
    kill -0 "${pid[$p]}" 2>/dev/null || break
    sleep 0.1
  done
  fail "$p shows no start menu"
}

# A new hero through "Create" below the savegame list; the start menu then shows it.
create_hero() {
  after "$1" "shown windows 0x100" click "$1" 860 74
  click "$1" 850 128
  x "$1" type --delay 40 "$2"
  after "$1" "shown windows 0x80" click "$1" 918 653
}

# A free UDP port of the test's choosing, as the system hands one out.
port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
echo "port $port"

for p in host client; do
  prog="$work/$p"
  prepare_program "$velmora" "$make_share" "$share"
done
launch host
launch client
create_hero host Hostess
# The client looks at the credits meanwhile; a click returns to the start menu.
after client "shown windows 0x80000" click client 153 468
screenshot client credits
after client "shown windows 0x80" click client 500 400
create_hero client Guest

# The options of the host: the real render system and its modes, then "k" for the character screen.
# The first start runs in the windowed full screen: the resolution is the desktop's.
after host "shown windows 0x2080" click host 153 530
grep -qF "Used resolution is: [1024 x 768]" "$(out host)" || fail "the options do not show the resolution in use"
click host 578 134
click host 911 314
screenshot host options_graphic
click host 911 314
click host 364 134
click host 813 234
x host key k
x host mousemove 900 740
screenshot host options_shortkeys
after host "shown windows 0x80" click host 639 668

# The host hosts on the port; the client joins it.
after host "shown windows 0x4000" click host 153 376
retype host 634 358 "$port"
after host "shown windows 0x100000" click host 512 472
await host "the scene shows the player"
after client "shown windows 0x8000" click client 153 315
retype client 560 312 127.0.0.1
retype client 560 358 "$port"
after client "shown windows 0x100000" click client 512 472
await client "join game $port 127.0.0.1"
await client "connected to server"
await host "got savegame from slot 0"
# Each scene shows two players: its own and the other.
await host "the scene shows the player" 2
await client "the scene shows the player" 2
screenshot host town_host
screenshot client town_client

# A hosted game goes on while its window is without the keyboard focus.
DISPLAY="${display[host]}" focus_elsewhere
frames host
standing=$(hero_position "$(state host)")
click host 1000 384
await_moved "$(state host)" "${pid[host]}" "$standing"
DISPLAY="${display[host]}" focus_back

# The new key works at once, both ways.
after host "shown windows 0x100002" x host key k
after host "shown windows 0x100000" x host key k

# Both leave through the save-and-exit question and quit from the start menu.
for p in client host; do
  after "$p" "shown windows 0x40000" x "$p" key Escape
  after "$p" "shown windows 0x80" click "$p" 442 418
  quit_click "$p" 153 591
  await_end "${pid[$p]}" 60 "$(state "$p")" || fail "$p did not end"
done
grep -q 'key="37" target="2"' "$work/host/.velmora/options.xml" || fail "the key binding was not saved"

# Started again, the host's hero plays alone and "k" still opens the character screen.
launch host
after host "shown windows 0x100000" click host 153 253
after host "shown windows 0x100002" x host key k
echo "OK"
