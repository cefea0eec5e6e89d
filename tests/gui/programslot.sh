#!/usr/bin/env bash
# Runs a test that plays the real program while it holds <count> slots of a pool that every suite
# on the machine shares: files locked in VELMORA_SLOT_DIR (/tmp/velmora-program-slots), as many as a
# suite alone runs such tests at once (VELMORA_PROGRAM_SLOTS; half again as many as cores, the
# cores on fewer than 4). A suite alone never waits; suites side by side take turns, and each
# program runs about as fast as alone instead of all of them crawling. Slots are taken all at once
# or none, so two tests never wait for each other's. Exits with the command's exit code.
# Usage: programslot.sh <count> <command...>
set -uo pipefail
count="$1"
shift
dir="${VELMORA_SLOT_DIR:-/tmp/velmora-program-slots}"
cores="$(nproc)"
slots="${VELMORA_PROGRAM_SLOTS:-$((cores < 4 ? cores : cores * 3 / 2))}"
[ "$count" -le "$slots" ] || count="$slots"
mkdir -p "$dir"
chmod 1777 "$dir" 2>/dev/null || true

held=()
release() {
  local fd
  for fd in "${held[@]}"; do eval "exec $fd>&-"; done
  held=()
}
# Under the gate's lock: takes the count of free slots, or none.
take() {
  local gate fd i
  exec {gate}>>"$dir/gate"
  flock "$gate"
  for ((i = 1; i <= slots && ${#held[@]} < count; i++)); do
    exec {fd}>>"$dir/slot$i"
    if flock -n "$fd"; then held+=("$fd"); else eval "exec $fd>&-"; fi
  done
  [ ${#held[@]} -ge "$count" ] || release
  eval "exec $gate>&-"
  [ ${#held[@]} -ge "$count" ]
}

waited=0
until take; do
  [ $waited -gt 0 ] || echo "programslot.sh: waiting for $count of the $slots program slots that other suites hold"
  waited=$((waited + 1))
  sleep 1
done
[ $waited -eq 0 ] || echo "programslot.sh: took $count slots after about $waited s"
# The command runs without the slots' descriptors: they are free when this script ends.
rc=0
(
  for fd in "${held[@]}"; do eval "exec $fd>&-"; done
  exec "$@"
) || rc=$?
release
exit $rc
