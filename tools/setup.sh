#!/usr/bin/env bash
# Installs the Debian packages that are missing: those the game needs to build and
# run, and with the argument "tests" those the tests need too. Then defines
# configure_and_build for the scripts that source it.
# Usage: source tools/setup.sh [tests]
set -euo pipefail

# The game: compilers, build tools, libraries, what makes its data, and OpenGL.
PACKAGES=(
  g++ clang cmake ninja-build ccache pkg-config gettext
  libogre-1.12-dev ogre-1.12-tools libcegui-mk2-dev libcegui-mk2-data libois-dev
  liblua5.1-0-dev libopenal-dev libalut-dev libvorbis-dev libphysfs-dev libpoco-dev
  libtinyxml-dev libenet-dev zlib1g-dev libzstd-dev libx11-dev libgtest-dev libbenchmark-dev libgl1-mesa-dri
  sox python3 fonts-dejavu-core
)
# The tests: the sanitizer and fuzz build, the format check, displays, the programs
# that drive, picture and look into them (gdb), and the generators of committed files
# (tools/generated.sh).
TEST_PACKAGES=(
  libclang-rt-14-dev clang-format-14
  xvfb xauth x11-utils xdotool imagemagick x11-apps netpbm python3-numpy python3-pil universal-ctags gdb
)
wanted=("${PACKAGES[@]}")
[ "${1:-}" = "tests" ] && wanted+=("${TEST_PACKAGES[@]}")

# One query for all packages; a package dpkg does not know is missing too.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null | awk '/ install ok installed$/ {print $1}' || true)"
declare -A have
for p in $installed; do have[$p]=1; done
missing=()
for p in "${wanted[@]}"; do
  [ -n "${have[$p]:-}" ] || missing+=("$p")
done

# apt-get, waiting while another program (a new machine's own updater, a second set-up)
# holds the package manager's lock: said once, given up after VELMORA_APT_LOCK_WAIT seconds
# (10 minutes). Any other failure ends at once. Its messages in English, to tell the lock's.
apt_lock_said=""
apt_get() {
  local limit="${VELMORA_APT_LOCK_WAIT:-600}" started="$SECONDS" errors rc locked
  local lock="Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock"
  errors="$(mktemp)"
  while true; do
    rc=0
    $SUDO env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$errors" || rc=$?
    locked=""
    [ $rc -ne 0 ] && grep -qE "$lock" "$errors" && locked=1
    if [ -z "$locked" ] || [ $((SECONDS - started)) -ge "$limit" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      [ -z "$locked" ] && return $rc
      echo "Gave up: another program has held the package manager's lock for $limit s; run this again once it is done." >&2
      return 1
    fi
    if [ -z "$apt_lock_said" ]; then
      echo "Another program holds the package manager's lock ($(grep -m1 -E "$lock" "$errors" | sed 's/^E: //')); waiting for it, at most $limit s"
      apt_lock_said=1
    fi
    sleep "${VELMORA_APT_LOCK_RETRY:-3}"
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  apt_get update -q
  # dpkg without a sync after each file: a fresh machine installs in less time.
  apt_get install -y -q --no-install-recommends -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
fi

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${VELMORA_JOBS:-$(nproc)}"
export VELMORA_ROOT="$ROOT" VELMORA_JOBS="$JOBS"

# Configures a build folder when it is new or its options changed (the build
# itself runs CMake again when a CMakeLists.txt changed), then builds the
# given targets, or all.
# Usage: configure_and_build <folder> [cmake options...] [-- targets...]
configure_and_build() {
  local dir="$ROOT/$1"; shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && { shift; targets=("$@"); }
  local stamp="$dir/.velmora-configure"
  clang_chosen() { grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$dir/CMakeCache.txt" 2>/dev/null; }
  if [ ! -f "$dir/build.ninja" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "${options[*]-}" ] ||
    ! clang_chosen; then
    # Other options start from an empty cache: CMake refuses a compiler changed in its cache.
    # No compiler is named, as a developer configures: the build takes clang itself (it builds
    # the tree, the tests most of all, in half of gcc's time, and keeps its warnings at none).
    env -u CC -u CXX cmake --fresh -S "$ROOT" -B "$dir" -G Ninja "${options[@]}" >/dev/null
    echo "${options[*]-}" >"$stamp"
  fi
  if ! clang_chosen; then
    echo "$dir: the configure without a compiler named did not take clang:" \
      "$(grep '^CMAKE_CXX_COMPILER:' "$dir/CMakeCache.txt")" >&2
    return 1
  fi
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$JOBS" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$JOBS"
  fi
}
