# Sourced by the client tests that start the real program on the display xvfb.sh
# gives them, after they set work (their folder) and prog (the program folder in
# it); the program writes its output to $work/out.txt.

# A fresh program folder: the program and a share of its own.
# Usage: prepare_program <velmora> <make_share.sh> <built share>
prepare_program() {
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
