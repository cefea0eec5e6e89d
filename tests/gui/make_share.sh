#!/usr/bin/env bash
# A program folder's "share" for a client test: the built share, copied as
# links, so that a test can add files without touching the built one.
# Usage: make_share.sh <built share> <output folder>
set -euo pipefail
src="$(cd "$1" && pwd)"
rm -rf "$2"
mkdir -p "$2"
cp -rs "$src/." "$2/"
