#!/usr/bin/env bash
# Sets up (packages, build) and starts the game.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tools/setup.sh"
cd "$ROOT"
configure_and_build build
if [ -x build/src/gui/velmora ]; then
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" build/src/gui/velmora "$@"
  fi
  exec build/src/gui/velmora "$@"
fi
echo "The graphical client is not built yet: the game logic library and its tests are."
echo "Run ./test.sh to run them."
