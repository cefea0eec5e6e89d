#!/usr/bin/env bash
# Two users share the pool of programslot.sh whoever made it and under any umask: a command runs
# and its exit code comes back, and while one user's command holds the only slot the other
# user's call waits for it. A pool a user cannot use at all runs the command without a slot, and
# one line says so. Runs as root beside the user nobody, each case on a pool of its own in a
# sticky world-writable folder like /tmp; skipped (exit 77) when it cannot play the second user.
# Usage: programslot_test.sh <programslot.sh>
# shellcheck disable=SC2016,SC2317 # sh -c scripts in single quotes; the cases' functions run from the table
set -uo pipefail
skip=77
script="$(realpath -e -- "${1:-}")" || { echo "usage: programslot_test.sh <programslot.sh>"; exit 2; }
limit=120 # seconds after which a call or a wait has hung

[ "$(id -u)" -eq 0 ] || { echo "skipped: only root can play a second user"; exit $skip; }
nobody_uid="$(id -u nobody 2>/dev/null)" || { echo "skipped: there is no user nobody"; exit $skip; }
nobody_gid="$(id -g nobody)"
as_nobody=(setpriv --reuid="$nobody_uid" --regid="$nobody_gid" --clear-groups --)
[ "$("${as_nobody[@]}" id -u 2>/dev/null)" = "$nobody_uid" ] || { echo "skipped: cannot switch to nobody"; exit $skip; }

tmp="$(mktemp -d)"
release_fd=""
# Lets a held command go and ends the calls still running (each a timeout that ends its own).
cleanup() {
  local pid
  [ -z "$release_fd" ] || echo go >&"$release_fd"
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  cd / && rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
chmod 1777 "$tmp"
ctl="$tmp/ctl"
mkdir -m 0755 "$ctl"
cd "$tmp" || exit 1
if ! "${as_nobody[@]}" test -r "$script" -a -x "$script"; then
  cp "$script" "$ctl/programslot.sh" && chmod 0755 "$ctl/programslot.sh" || exit 1
  script="$ctl/programslot.sh"
fi

failed=0
fail() { echo "FAIL ($name): $*"; failed=1; return 1; }

# Starts programslot.sh 1 <command...> as the user under the umask on the case's pool of one slot,
# its output in <out>.out and <out>.err; last holds its process id.
start() {
  local user="$1" mask="$2" out="$3"
  shift 3
  local as=()
  [ "$user" = root ] || as=("${as_nobody[@]}")
  timeout "$limit" ${as[@]+"${as[@]}"} env VELMORA_SLOT_DIR="$pool" VELMORA_PROGRAM_SLOTS=1 \
    sh -c 'umask "$1" && shift && exec "$@"' sh "$mask" "$script" 1 "$@" >"$out.out" 2>"$out.err" &
  last=$!
}
# Waits until a line of the file matches the pattern; false when the process ended first or after
# the limit.
await_line() {
  local file="$1" pattern="$2" pid="$3" i
  for ((i = 0; i < limit * 10; i++)); do
    grep -q -- "$pattern" "$file" && return 0
    kill -0 "$pid" 2>/dev/null || { grep -q -- "$pattern" "$file"; return; }
    sleep 0.1
  done
  return 1
}
show() { printf '%s' "$(cat "$1.out" "$1.err")" | tr '\n' '|'; }
# The command ran with its exit code and nothing went to stderr.
ran() {
  local out="$1" rc="$2" want="$3" who="$4"
  [ "$rc" -ne 124 ] || fail "$who: did not end within $limit s: $(show "$out")" || return
  [ "$rc" -eq "$want" ] || fail "$who: exit code $rc, not the command's $want: $(show "$out")" || return
  grep -qx ran "$out.out" || fail "$who: the command did not run: $(show "$out")" || return
  [ ! -s "$out.err" ] || fail "$who: $(show "$out")"
}

# How a case's pool is made.
made_by() {
  local out="$ctl/$n.maker"
  start "$1" "$2" "$out" sh -c 'echo ran'
  wait "$last"
  ran "$out" $? 0 "$1 making the pool under umask $2" || return
  [ "$(stat -c %a "$pool")" = 1777 ] || fail "the folder is $(stat -c %a "$pool"), not 1777" || return
  local file
  for file in gate slot1; do
    (($(stat -c 0%a "$pool/$file") & 4)) || fail "$file is $(stat -c %a "$pool/$file"), not readable by all" || return
  done
}
# As an earlier pool of root under umask 077 left it.
left_unreadable() { mkdir -m 1777 "$pool" && (umask 077 && : >"$pool/gate" && : >"$pool/slot1"); }
left_unreadable_and_run_by_root() { left_unreadable && made_by root 077; }
private_folder() { mkdir -m 0700 "$pool"; }

# The holder's command keeps the only slot until released; the waiter's call waits for it
# meanwhile, then runs its command. Both exit codes come back.
shares() {
  local holder="$1" waiter="$2" fifo="$ctl/$n.fifo" hold="$ctl/$n.holder" wait="$ctl/$n.waiter" hpid wpid rc
  mkfifo -m 0666 "$fifo"
  exec {release_fd}<>"$fifo"
  start "$holder" 077 "$hold" sh -c 'echo holding; read -r line <"$1"; echo ran; exit 7' sh "$fifo"
  hpid=$last
  if await_line "$hold.out" '^holding$' "$hpid"; then
    start "$waiter" 077 "$wait" sh -c 'echo ran; exit 5'
    wpid=$last
    await_line "$wait.out" waiting "$wpid" ||
      fail "$waiter did not wait for the slot that $holder holds: $(show "$wait")"
    ! grep -qx ran "$wait.out" || fail "$waiter's command ran while $holder held the only slot"
  else
    fail "$holder's command did not take the slot: $(show "$hold")"
  fi
  echo go >&"$release_fd"
  exec {release_fd}>&-
  release_fd=""
  wait "$hpid"
  ran "$hold" $? 7 "$holder holding the slot"
  [ -n "${wpid:-}" ] || return
  wait "$wpid"
  rc=$?
  ran "$wait" "$rc" 5 "$waiter waiting for it"
}
# nobody's command runs without a slot, and one line names the pool.
runs_alone() {
  local out="$ctl/$n.alone"
  start nobody 022 "$out" sh -c 'echo ran; exit 3'
  wait "$last"
  ran "$out" $? 3 nobody || return
  [ "$(grep -cF -- "$pool" "$out.out")" -eq 1 ] || fail "not one line that names the pool: $(show "$out")"
}

# case | how its pool is made | what the users see
cases=(
  "made by root under umask 022|made_by root 022|shares nobody root"
  "made by root under umask 077|made_by root 077|shares root nobody"
  "made by nobody under umask 077|made_by nobody 077|shares root nobody"
  "left unreadable to others by root, then run by root|left_unreadable_and_run_by_root|shares nobody root"
  "a folder of root of mode 0700, seen by nobody|private_folder|runs_alone"
  "files of root of mode 0600, seen by nobody|left_unreadable|runs_alone"
)
n=0
for row in "${cases[@]}"; do
  n=$((n + 1))
  IFS='|' read -r name prep check <<<"$row"
  pool="$tmp/pool$n"
  read -r -a words <<<"$prep"
  before=$failed
  failed=0
  if "${words[@]}"; then
    read -r -a words <<<"$check"
    "${words[@]}"
  elif [ $failed -eq 0 ]; then
    fail "the pool was not made"
  fi
  [ $failed -eq 0 ] && echo "ok: $name"
  failed=$((failed | before))
done
exit $failed
