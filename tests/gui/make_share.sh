#!/usr/bin/env bash
# Builds a program folder's "share" for the client tests: the repository's data,
# with the GUI files the start-up needs taken from the CEGUI package or drawn
# here wherever the data lacks them.
# Usage: make_share.sh <data folder> <CEGUI data folder> <output folder>
set -euo pipefail
data="$1"; cegui="$2"; out="$3"
rm -rf "$out"
mkdir -p "$out"
cp -rs "$data/." "$out/"
gui="$out/resources/gui"
mkdir -p "$gui"/{configs,fonts,imagesets,layouts,looknfeel,schemes,animations,xml_schemas} "$out/translation"

fill() { [ -e "$2" ] || cp "$1" "$2"; }
fill "$cegui/schemes/TaharezLook.scheme" "$gui/schemes/TaharezLook.scheme"
fill "$cegui/imagesets/TaharezLook.imageset" "$gui/imagesets/TaharezLook.imageset"
fill "$cegui/imagesets/TaharezLook.png" "$gui/imagesets/TaharezLook.png"
fill "$cegui/looknfeel/TaharezLook.looknfeel" "$gui/looknfeel/TaharezLook.looknfeel"
for f in "$cegui"/xml_schemas/*; do fill "$f" "$gui/xml_schemas/$(basename "$f")"; done

font() { # name file size
  [ -e "$gui/fonts/$1.font" ] || echo "<?xml version=\"1.0\" ?><Font version=\"3\" name=\"$1\" filename=\"$2\" \
type=\"FreeType\" size=\"$3\" nativeHorzRes=\"1024\" nativeVertRes=\"768\" autoScaled=\"disabled\"/>" >"$gui/fonts/$1.font"
}
for n in 8 10 12 16; do font "DejaVuSerif-$n" DejaVuSerif.ttf "$n"; done
for n in 10 12; do font "DejaVuSans-$n" DejaVuSans.ttf "$n"; done

dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
[ -e "$gui/imagesets/startscreen.png" ] || /usr/bin/convert -size 1024x768 gradient:'#203060-#a06020' \
  -font "$dejavu" -fill '#f0d080' -pointsize 72 -gravity center -annotate 0 'VELMORA' "$gui/imagesets/startscreen.png"
[ -e "$gui/imagesets/worldMap.png" ] || /usr/bin/convert -size 256x256 xc:'#306030' "$gui/imagesets/worldMap.png"
if [ ! -e "$gui/imagesets/skills.imageset" ]; then
  /usr/bin/convert -size 64x64 xc:'#803030' "$gui/imagesets/skills.png"
  echo '<?xml version="1.0" ?><Imageset version="2" name="skills" imagefile="skills.png" nativeHorzRes="1024"
 nativeVertRes="768" autoScaled="false"><Image name="none" xPos="0" yPos="0" width="32" height="32"/></Imageset>' \
    >"$gui/imagesets/skills.imageset"
fi
