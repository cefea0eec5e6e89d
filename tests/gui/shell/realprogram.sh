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
