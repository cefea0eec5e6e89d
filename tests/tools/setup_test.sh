#!/usr/bin/env bash
# tools/setup.sh with a stand-in apt-get: it waits while another program holds the package
# manager's lock, says so once, gives up after its limit, and stops at once on other errors.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

# No package is installed; sudo runs the command; apt-get answers from a script of results,
# one line per call ("lock", "fetch" or "ok"), the last repeated, and logs its arguments.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
calls=$(($(cat "$APT_WORK/calls" 2>/dev/null || echo 0) + 1))
echo "$calls" >"$APT_WORK/calls"
answer="$(sed -n "${calls}p" "$APT_WORK/answers")"
[ -n "$answer" ] || answer="$(tail -n 1 "$APT_WORK/answers")"
echo "$* [$LC_ALL $DEBIAN_FRONTEND]" >>"$APT_WORK/log"
case "$answer" in
  lock)
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 77 (apt-get)" >&2
    echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
    exit 100 ;;
  fetch)
    echo "E: Failed to fetch http://deb.example/Packages 404 Not Found" >&2
    exit 100 ;;
esac
exit 0
FAKE
chmod +x "$work/bin/"*

failures=0
# check <name> <answers> <lock wait> <expected exit: 0 or fail> <output patterns (| separated)> <not in output> <apt-get calls>
check() {
  local name="$1" answers="$2" wait="$3" expected="$4" wanted="$5" unwanted="$6" calls="$7" rc=0 output pattern
  rm -f "$work/calls" "$work/log"
  printf '%s\n' $answers >"$work/answers"
  output="$(cd "$work" && PATH="$work/bin:$PATH" APT_WORK="$work" VELMORA_APT_LOCK_WAIT="$wait" \
    VELMORA_APT_LOCK_RETRY=0 bash -c "source '$root/tools/setup.sh' tests; echo 'set up'" 2>&1)" || rc=$?
  local problems=()
  if [ "$expected" = 0 ] && [ $rc -ne 0 ]; then problems+=("exit code $rc, expected 0"); fi
  if [ "$expected" = fail ] && [ $rc -eq 0 ]; then problems+=("exit code 0, expected a failure"); fi
  IFS='|' read -ra patterns <<<"$wanted"
  for pattern in "${patterns[@]}"; do
    [ "$(grep -c -- "$pattern" <<<"$output")" = 1 ] || problems+=("not exactly once: $pattern")
  done
  if [ -n "$unwanted" ] && grep -q -- "$unwanted" <<<"$output"; then problems+=("unexpected: $unwanted"); fi
  [ "$(cat "$work/calls")" = "$calls" ] || problems+=("$(cat "$work/calls") calls of apt-get, expected $calls")
  grep -qv "\[C noninteractive\]$" "$work/log" && problems+=("apt-get without LC_ALL=C and the non-interactive front end")
  if [ ${#problems[@]} -gt 0 ]; then
    echo "FAIL: $name: ${problems[*]}"
    echo "--- output"; echo "$output"; echo "--- apt-get calls"; cat "$work/log"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

check "free at once" "ok" 600 0 "Installing: |set up" "lock" 2
check "the lists' lock held for three tries, then free" "lock lock lock ok" 600 0 \
  "Another program holds the package manager's lock (Could not get lock /var/lib/apt/lists/lock. It is held by process 77 (apt-get)); waiting for it|set up" \
  "Gave up" 5
check "the lock freed for the update, held again at the install" "ok lock ok" 600 0 "waiting for it|set up" "Gave up" 3
check "the lock held at the update and again at the install, said once" "lock ok lock ok" 600 0 "waiting for it|set up" \
  "Gave up" 4
check "the lock held past the limit" "lock" 0 fail \
  "Gave up: another program has held the package manager's lock for 0 s|E: Unable to lock directory" "set up" 1
check "another error ends at once" "fetch" 600 fail "E: Failed to fetch" "waiting for it" 1
[ $failures -eq 0 ]
