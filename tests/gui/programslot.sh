#!/usr/bin/env bash
# Runs a test that plays the real program while it holds <count> slots of a pool that every suite
# on the machine shares: files locked in VELMORA_SLOT_DIR (/tmp/velmora-program-slots), as many as a
# suite alone runs such tests at once (VELMORA_PROGRAM_SLOTS; half again as many as cores, the
# cores on fewer than 4). A suite alone never waits; suites side by side take turns, and each
# program runs about as fast as alone instead of all of them crawling. Slots are taken all at once
# or none, so two tests never wait for each other's. Exits with the command's exit code.
# The pool serves every user of the machine alike, whoever made it and under any umask: its folder
# is world-writable and sticky, its files are readable by all (a run of their owner mends those an
# older run left unreadable) and locked through read-only descriptors, so no user writes another's
# file. A pool this user cannot use at all (a folder or files of another user it may not read)
# runs the command without a slot, and one line says why.
# Usage: programslot.sh <count> <command...>
set -uo pipefail
if [ $# -lt 2 ] || [[ ! "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: programslot.sh <count> <command...>" >&2
  exit 2
fi
count=$((10#$1))
shift
dir="${VELMORA_SLOT_DIR:-/tmp/velmora-program-slots}"
cores="$(nproc)"
slots=$((cores < 4 ? cores : cores * 3 / 2))
if [[ "${VELMORA_PROGRAM_SLOTS:-}" =~ ^[0-9]+$ ]]; then
  slots=$((10#$VELMORA_PROGRAM_SLOTS))
elif [ -n "${VELMORA_PROGRAM_SLOTS:-}" ]; then
  echo "programslot.sh: VELMORA_PROGRAM_SLOTS=$VELMORA_PROGRAM_SLOTS is not a count, taking $slots"
fi
[ "$count" -le "$slots" ] || count="$slots"

# The folder is world-writable and sticky whatever the umask: every user may add the files, none
# may remove another's. Files this user left unreadable to others (under umask 077) become readable.
if [ ! -d "$dir" ]; then
  mkdir -p -- "$(dirname -- "$dir")" 2>/dev/null
  (umask 0 && mkdir -m 1777 -- "$dir") 2>/dev/null
fi
chmod 1777 -- "$dir" 2>/dev/null
for file in "$dir"/gate "$dir"/slot*; do
  [ -O "$file" ] && chmod a+r -- "$file" 2>/dev/null
done

# Opens the pool's file $1 read-only on a new descriptor in fd: a lock needs no more, and a file of
# another user is never opened to create it (refused in a sticky folder under fs.protected_regular).
# A missing file is made, readable by all, and opened again, also when another user made it
# meanwhile. False when this user cannot open it; why then says why.
open_file() {
  local file="$dir/$1" n
  for ((n = 0; n < 3; n++)); do
    { exec {fd}<"$file"; } 2>/dev/null && return 0
    [ -e "$file" ] && break
    (umask 022 && set -C && : >"$file") 2>/dev/null
  done
  if [ ! -d "$dir" ]; then why="it is not a folder this user can make"
  elif [ ! -x "$dir" ]; then why="this user may not enter it"
  elif [ -e "$file" ]; then why="this user may not read its $1"
  else why="this user may not add its $1"
  fi
  return 1
}

held=()
release() {
  local fd
  for fd in ${held[@]+"${held[@]}"}; do exec {fd}<&-; done
  held=()
}
# Under the gate's lock: takes the count of free slots, or none. Returns 1 when not enough are
# free, 2 when the pool cannot be used (why says why).
take() {
  local gate fd i got=0
  open_file gate || return 2
  gate=$fd
  if ! flock "$gate" 2>/dev/null; then
    why="its gate cannot be locked"
    exec {gate}<&-
    return 2
  fi
  for ((i = 1; i <= slots && ${#held[@]} < count; i++)); do
    open_file "slot$i" || { got=2; break; }
    flock -n "$fd" 2>/dev/null
    case $? in
      0) held+=("$fd"); continue ;;
      1) ;;
      *) why="its slot$i cannot be locked"; got=2 ;;
    esac
    exec {fd}<&-
    [ $got -eq 0 ] || break
  done
  [ $got -ne 0 ] || [ ${#held[@]} -ge "$count" ] || got=1
  [ $got -eq 0 ] || release
  exec {gate}<&-
  return $got
}

why=""
waited=0
while :; do
  take
  got=$?
  [ $got -eq 1 ] || break
  [ $waited -gt 0 ] || echo "programslot.sh: waiting for $count of the $slots program slots that other suites hold"
  waited=$((waited + 1))
  sleep 1
done
if [ "$got" -ne 0 ]; then
  echo "programslot.sh: not using the program slots in $dir, $why: the command runs without a slot"
elif [ $waited -gt 0 ]; then
  echo "programslot.sh: took $count slots after about $waited s"
fi
# The command runs without the slots' descriptors: they are free when this script ends.
rc=0
(
  release
  exec "$@"
) || rc=$?
release
exit $rc
