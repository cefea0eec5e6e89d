#!/usr/bin/env bash
# A new player's way through the start screen, driven by xdotool only, on the
# real program started as ./run.sh starts it, on the Xvfb display of 1024 x 768
# that xvfb.sh gives it:
# the menu appears; "Single player" with an empty save folder opens the
# character creation; a typed name and "Create" enter the town; Escape and the
# save-and-exit question bring the menu back, whose list shows the hero with
# its portrait; "Quit" ends the program. Started again, the list shows the hero,
# and choosing it continues in the town with the same inventory; while another
# window has the keyboard focus the game stands still, and a click on far ground
# walks the hero only once the focus is back; the same while the pointer lies on
# another window over the game's; a key released in another window counts as
# released (Shift, a letter repeating in the chat line); Enter and Escape on the
# start menu end the program. Prints the start menu's frame time
# with the hero by the fire; leaves its screenshots in the work folder.
# Usage: startscreen_test.sh <velmora> <make_share.sh> <built share> <work folder>
set -euo pipefail
velmora="$1"; make_share="$2"; share="$3"; work="$4"
export ALSOFT_DRIVERS=null LANG=C.UTF-8
prog="$work/prog"
save="$prog/.velmora/save"
source "$(dirname "${BASH_SOURCE[0]}")/realprogram.sh"
prepare_program "$velmora" "$make_share" "$share"

# Waits up to 120 s for the line; false when the program ended first.
await() {
  for _ in $(seq 1200); do
    grep -qF -- "$1" "$work/out.txt" 2>/dev/null && return 0
    kill -0 $pid 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
expect() { await "$1" || fail "missing: $1"; }

pid=""
trap '[ -z "$pid" ] || kill $pid 2>/dev/null || true; [ -z "$focus_holder" ] || kill "$focus_holder" 2>/dev/null || true' EXIT

# Starts the program and waits for the start menu.
launch() {
  : >"$work/out.txt"
  rm -f "$work/state.json"
  (cd /tmp && VELMORA_STATE_FILE="$work/state.json" exec "$prog/velmora" >"$work/out.txt" 2>&1) &
  pid=$!
  await "shown windows 0x80" || fail "no start menu"
}
# The running program's window, full screen on the display.
# Moves there, lets the program see the pointer there, clicks and lets it see the click;
# quit_click does not wait after the click, which ends the program.
quit_click() { xdotool mousemove "$1" "$2"; await_frames "$work/state.json" $pid; xdotool click 1; }
click() { quit_click "$@"; await_frames "$work/state.json" $pid; }
# The picture of a frame begun after the call.
screenshot() {
  await_frames "$work/state.json" $pid
  xwd -root -silent | /usr/bin/convert xwd:- "$work/$1.png"
  local colours
  colours=$(/usr/bin/convert "$work/$1.png" -format %k info:)
  echo "screenshot: $work/$1.png ($colours colours)"
  [ "$colours" -gt 20 ] || fail "the picture $1 is blank"
}
# Escape asks the question; its "Ok" saves and leaves for the start menu.
save_and_exit() {
  local before
  before=$(grep -c "shown windows 0x80$" "$work/out.txt")
  xdotool key Escape
  expect "shown windows 0x40000"
  click 442 418
  for _ in $(seq 1200); do
    [ "$(grep -c "shown windows 0x80$" "$work/out.txt")" -gt "$before" ] && return
    sleep 0.1
  done
  fail "no start menu after save and exit"
}
# The places and kinds of the items in a savegame.
inventory() { awk 'f==1 {n=$1; f=2; next} f==2 && n>0 {print $1, $3; n--} /^town revive/ {f=1}' "$1"; }
# The program ends by itself with exit code 0.
ends() {
  await_end $pid 60 "$work/state.json" || fail "the program did not end"
  local rc=0
  wait $pid || rc=$?
  [ $rc -eq 0 ] || fail "exit code $rc"
}

# First start: a new hero. The frame times of the start menu are reported every 100 frames.
mkdir -p "$prog/.velmora"
echo '<?xml version="1.0" ?><Options><Debug print_fps="true" cap_fps="false"/></Options>' >"$prog/.velmora/options.xml"
launch
screenshot startmenu
click 153 253
expect "shown windows 0x100"
screenshot creation
click 850 128
xdotool type --delay 50 "Tester"
click 918 653
expect "shown windows 0x100000"
[ -f "$save/Tester.sav" ] || fail "no savegame for the new hero"
screenshot town
save_and_exit
[ -f "$save/Tester.png" ] || fail "no portrait beside the savegame"
screenshot savegames
inventory "$save/Tester.sav" >"$work/inventory1.txt"
[ -s "$work/inventory1.txt" ] || fail "the hero has no items"
quit_click 153 591
ends

# Second start: the list shows the hero; choosing it continues the game.
launch
screenshot savegames_again
# The camp with the hero chosen by the options, 1024 x 768, as fast as it goes.
await "frame time: " && echo "start menu $(grep "frame time: " "$work/out.txt" | head -1 | sed 's/.*> //')"
click 860 74
click 153 253
expect "Loaded save file Tester.sav"
expect "shown windows 0x100000"
screenshot town_again
# Shift is held when another window takes the focus and released there: the game lets go of it.
xdotool keydown shift
await_frames "$work/state.json" $pid
focus_elsewhere
xdotool keyup shift
await_frames "$work/state.json" $pid
standing=$(hero_position "$work/state.json")
click 1000 384
await_frames "$work/state.json" $pid
[ "$(hero_position "$work/state.json")" = "$standing" ] ||
  fail "the hero walked from $standing while another window had the keyboard focus"
focus_back
# A plain click walks, not a Shift+click.
await_moved "$work/state.json" $pid "$standing"

# The pointer on another window lying over the game's: the keys go there, and the game stands still.
click 1000 600
other_window
xdotool mousemove 50 50
await_frames "$work/state.json" $pid
standing=$(hero_position "$work/state.json")
await_frames "$work/state.json" $pid
[ "$(hero_position "$work/state.json")" = "$standing" ] ||
  fail "the hero walked from $standing while the pointer lay on another window over the game's"
xdotool mousemove 600 600
await_moved "$work/state.json" $pid "$standing"
focus_back

# A letter held in the chat line until it repeats, released in another window: it stops repeating.
xdotool key Return
await_frames "$work/state.json" $pid
xdotool keydown a
await_state "$work/state.json" $pid "the held letter to repeat" "the held letter did not repeat" \
  eval '[ "$(widget_text "$work/state.json" Chatline | wc -c)" -gt 3 ]'
focus_elsewhere
xdotool keyup a
focus_back
await_frames "$work/state.json" $pid
typed=$(widget_text "$work/state.json" Chatline)
await_frames "$work/state.json" $pid
await_frames "$work/state.json" $pid
[ "$(widget_text "$work/state.json" Chatline)" = "$typed" ] ||
  fail "the chat line went on filling after the letter was released in another window: $typed"
# Escape closes the chat line.
xdotool key Escape
await_frames "$work/state.json" $pid
save_and_exit
inventory "$save/Tester.sav" >"$work/inventory2.txt"
diff "$work/inventory1.txt" "$work/inventory2.txt" || fail "the inventory changed"
# Enter on the start menu changes nothing; Escape then quits as the Quit button does.
xdotool key Return
await_frames "$work/state.json" $pid
xdotool key Escape
ends
echo "OK"
