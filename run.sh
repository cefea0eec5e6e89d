#!/usr/bin/env bash
# Sets up (packages, build) and starts the game.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tools/setup.sh"
cd "$ROOT"
configure_and_build build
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
