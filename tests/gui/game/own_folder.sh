#!/usr/bin/env bash
# Runs a game test program from a program folder of its own, with its own share and
# user folder, so that several of them can play at the same time. The program is
# linked (or copied) into the folder: it finds its share, user folder and screenshots
# beside itself.
# Usage: own_folder.sh <folder> <built share> <program> [arguments...]
set -euo pipefail
folder="$1"
share="$2"
program="$3"
shift 3
mkdir -p "$folder"
"$(dirname "${BASH_SOURCE[0]}")/../make_share.sh" "$share" "$folder/share"
copy="$folder/$(basename "$program")"
ln -f "$program" "$copy" 2>/dev/null || cp -f "$program" "$copy"
cd "$folder"
exec "$copy" "$@"
