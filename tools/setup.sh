#!/usr/bin/env bash
# Installs the Debian packages the build needs (only the missing ones), then
# configures and builds into build/.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config gettext
  libogre-1.12-dev ogre-1.12-tools libcegui-mk2-dev libcegui-mk2-data libois-dev
  liblua5.1-0-dev libopenal-dev libalut-dev libvorbis-dev libphysfs-dev libpoco-dev
  libtinyxml-dev libenet-dev libgtest-dev libbenchmark-dev clang libclang-rt-14-dev clang-format-14
  xvfb xauth x11-utils xdotool libgl1-mesa-dri imagemagick x11-apps netpbm sox python3 fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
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

# Configures every time (fast when nothing changed), so options given here or
# added to CMakeLists.txt take effect in a build folder made before them.
configure_and_build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$JOBS"
}
