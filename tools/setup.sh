#!/usr/bin/env bash
# Installs the Debian packages the build needs (only the missing ones), then
# configures and builds into build/.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config gettext
  libogre-1.12-dev ogre-1.12-tools libcegui-mk2-dev libcegui-mk2-data libois-dev
  liblua5.1-0-dev libopenal-dev libalut-dev libvorbis-dev libphysfs-dev libpoco-dev
  libtinyxml-dev libenet-dev zlib1g-dev libgtest-dev libbenchmark-dev clang libclang-rt-14-dev clang-format-14
  xvfb xauth x11-utils xdotool libgl1-mesa-dri imagemagick x11-apps netpbm sox python3 fonts-dejavu-core universal-ctags
)

# One query for all packages; a package dpkg does not know is missing too.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null | awk '/ install ok installed$/ {print $1}' || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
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
  if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${options[*]-}" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "${options[@]}" >/dev/null
    echo "${options[*]-}" >"$stamp"
  fi
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$JOBS" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$JOBS"
  fi
}
