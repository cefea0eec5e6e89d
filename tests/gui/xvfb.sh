#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own and exits with its exit code.
# The server picks a free display number itself (-displayfd), so tests started
# at the same moment, here or by other builds on the machine, never share one;
# it never resets (-noreset), so a program that connects just as the last other
# client leaves finds the server up; and only holders of its cookie may connect.
# Usage: xvfb.sh [--size WIDTHxHEIGHT] <command...>   (the screen is 1280x1024 unless given)
set -uo pipefail
size=1280x1024
if [ "${1:-}" = "--size" ]; then
  size="$2"
  shift 2
fi
dir="$(mktemp -d)"
server=""
cleanup() {
  [ -n "$server" ] && { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

: >"$dir/server"
: >"$dir/client"
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
# The server takes every cookie of its file, whatever display the entry names.
XAUTHORITY="$dir/server" xauth -q add :0 . "$cookie"
exec {numbers}< <(exec Xvfb -displayfd 1 -noreset -nolisten tcp -auth "$dir/server" \
  -screen 0 "${size}x24" 2>"$dir/log")
server=$!
if ! read -r -t 60 -u "$numbers" number; then
  echo "xvfb.sh: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
export DISPLAY=":$number" XAUTHORITY="$dir/client"
xauth -q add "$DISPLAY" . "$cookie"
"$@"
