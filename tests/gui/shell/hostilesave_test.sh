#!/usr/bin/env bash
# The real program reaches its start menu whatever the save folder holds, on the
# X display that xvfb.sh gives it: portraits the image codec refuses (bytes that
# are no picture, a greyscale picture), a valid picture of 30000 x 30000 pixels
# that is never decoded, a FIFO as a portrait and a FIFO as the savegame the
# options remember. The hero with a good portrait shows it; Escape ends the
# program. Leaves a screenshot of the start menu in the work folder.
# Usage: hostilesave_test.sh <velmora> <makesavegames> <make_share.sh> <built share> <work folder>
set -euo pipefail
velmora="$1"; makesavegames="$2"; make_share="$3"; share="$4"; work="$5"
export ALSOFT_DRIVERS=null LANG=C.UTF-8
prog="$work/prog"
save="$prog/.velmora/save"
source "$(dirname "${BASH_SOURCE[0]}")/realprogram.sh"
prepare_program "$velmora" "$make_share" "$share"
: >"$work/out.txt"

"$makesavegames" "$prog/share/data" "$prog" - Anna Bert Cara Dora Emil Fred || fail "no savegames"
python3 - "$save" <<'PY' || fail "no portraits"
import struct, sys, zlib

def png(path, width, height, colour, row):
    """A PNG of identical rows, each a filter byte and the given pixels, compressed as it goes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(b"\0" + row) for _ in range(height)) + packer.flush()
    header = struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))

save = sys.argv[1]
with open(save + "/Anna.png", "wb") as out:
    out.write(b"this is no picture")
png(save + "/Bert.png", 30000, 30000, 0, bytes(30000))
png(save + "/Cara.png", 256, 256, 0, bytes(range(256)))
png(save + "/Dora.png", 256, 256, 2, bytes([200, 120, 40]) * 256)
PY
mkfifo "$save/Emil.png" "$save/Fifo.sav"
echo '<?xml version="1.0" ?><Options><Savegame file="Fifo.sav"/></Options>' >"$prog/.velmora/options.xml"

pid=""
trap '[ -z "$pid" ] || kill -9 $pid 2>/dev/null || true' EXIT
(cd /tmp && exec "$prog/velmora" >"$work/out.txt" 2>&1) &
pid=$!
menu=""
for _ in $(seq 600); do
  grep -q "shown windows 0x80" "$work/out.txt" && { menu=1; break; }
  kill -0 $pid 2>/dev/null || fail "the program ended before its start menu"
  sleep 0.1
done
[ -n "$menu" ] || fail "no start menu after 60 s"
for line in "portrait Anna.png not shown: no PNG picture" \
  "portrait Bert.png not shown: 30000 x 30000 pixels, more than 1024 x 1024" \
  "portrait Cara.png not shown: " "portrait Emil.png not shown: not a regular file" \
  "Could not load file Fifo.sav: not a regular file"; do
  grep -qF -- "$line" "$work/out.txt" || fail "missing: $line"
done
grep -q "portrait Dora.png not shown" "$work/out.txt" && fail "the good portrait was refused"
# The large picture was never decoded: the program stays near its usual size.
peak=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
echo "peak resident size on the start menu: $((peak / 1024)) MB"
[ "$peak" -lt $((1000 * 1024)) ] || fail "the program grew to $((peak / 1024)) MB"

sleep 2
xwd -root -silent | /usr/bin/convert xwd:- "$work/startmenu.png"
colours=$(/usr/bin/convert "$work/startmenu.png" -format %k info:)
echo "screenshot: $work/startmenu.png ($colours colours)"
[ "$colours" -gt 20 ] || fail "the start menu is blank"

# The program still answers: Escape on the start menu ends it.
window=$(xdotool search --name '^Velmora$' | head -1)
[ -n "$window" ] || fail "no window named Velmora"
xdotool key Escape
await_end $pid 30 || fail "Escape did not end the program"
rc=0
wait $pid || rc=$?
pid=""
[ $rc -eq 0 ] || fail "exit code $rc"
echo "OK"
