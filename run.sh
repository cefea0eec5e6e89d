#!/usr/bin/env bash
# Sets up (the game's packages, the build of the program and its data) and starts the game.
set -euo pipefail
started="${EPOCHREALTIME/,/.}"
source "$(dirname "${BASH_SOURCE[0]}")/tools/setup.sh"
cd "$ROOT"
set_up="${EPOCHREALTIME/,/.}"
configure_and_build build -- velmora
built="${EPOCHREALTIME/,/.}"
awk -v a="$started" -v b="$set_up" -v c="$built" \
  'BEGIN { printf "set-up %.1f s (packages), build %.1f s, together %.1f s\n", b - a, c - b, c - a }'
if [ -z "${DISPLAY:-}" ]; then
  cat <<'TEXT'
No display: Velmora opens a window on an X desktop (the DISPLAY variable names it) and draws
with OpenGL, so it needs a desktop session with working OpenGL (Mesa is enough), and for
sound an audio device (without one it runs silent).
Start it from a terminal of your desktop with ./run.sh, or run it directly:
  build/src/gui/velmora
Without a desktop it runs on a virtual screen, where nothing can be seen:
  xvfb-run -a -s "-screen 0 1280x1024x24" build/src/gui/velmora
Its settings, logs and savegames go to build/src/gui/.velmora/.
TEXT
  exit 1
fi
exec build/src/gui/velmora "$@"
