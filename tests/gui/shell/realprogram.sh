# Sourced by the client tests that start the real program, after they set work (their
# folder) and prog (the program folder in it); the program writes its output to
# $work/out.txt.

# A fresh program folder: the program and a share of its own.
# Usage: prepare_program <velmora> <make_share.sh> <built share>
prepare_program() {
  rm -rf "$prog"
  mkdir -p "$prog"
  cp "$1" "$prog/velmora"
  "$2" "$3" "$prog/share"
}

fail() { echo "FAIL: $*"; echo "--- output:"; cat "$work/out.txt"; exit 1; }

# start_x [width x height] starts an Xvfb display of its own (1280x1024 unless given)
# and exports DISPLAY; stop_x ends it. Each run gets a display of its own: a display
# that a GL client has just left sometimes refuses the next connection.
xserver=""
start_x() {
  local n size="${1:-1280x1024}"
  for _ in $(seq 20); do
    n=$((100 + RANDOM % 5000))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    xserver=$!
    for _ in $(seq 50); do
      [ -S "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return; }
      kill -0 $xserver 2>/dev/null || break
      sleep 0.1
    done
    kill $xserver 2>/dev/null || true
  done
  fail "no Xvfb display"
}
stop_x() { kill $xserver 2>/dev/null || true; wait $xserver 2>/dev/null || true; }
