#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own. The display number search starts
# at a random number, so that tests started at the same moment (here or by other
# builds on the machine) do not race for one number. Now and then a new display
# refuses a connection: a run that failed for that reason is tried once more.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
  rc=0
  xvfb-run -a -n $((100 + RANDOM % 5000)) -s "-screen 0 1280x1024x24" "$@" 2>&1 | tee "$log" || true
  rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] && exit 0
  grep -q "open X display" "$log" || exit "$rc"
  echo "the display refused the program; once more"
done
exit "$rc"
