#!/bin/sh
# Breaks a copy of the share folder in several ways and expects the data check to
# name every broken file. Usage: datacheck_faults.sh <datacheck> <share folder>
set -e
check=$1
share=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -rL "$share" "$work/share"
s=$work/share
rm "$s/resources/sound/coins.wav"
head -c 20 "$share/resources/sound/block.wav" > "$s/resources/sound/block.wav"
head -c 100 "$share/resources/models/sword.mesh" > "$s/resources/models/sword.mesh"
rm "$s/resources/models/goblin.skeleton"
head -c 3000 "$share/resources/music/meadow.ogg" > "$s/resources/music/meadow.ogg"
head -c 60 "$share/resources/itempictures/gold.png" > "$s/resources/itempictures/gold.png"
rm "$s/translation/de/LC_MESSAGES/tools.mo"
sed -i 's/^material gimcrack : /material gimcrack_renamed : /' "$s/resources/materials/scripts/velmora.material"
sed -i 's/source="tree.mesh"/source="shrub.mesh"/; s/source="Velmora\/Fire"/source="Velmora\/Smoke"/' \
    "$s/data/renderinfo/objects.xml"
sed -i 's/<Sound name="coins"\/>/<Sound name="clink"\/>/' "$s/data/renderinfo/items.xml"
sed -i 's/bone="crown"/bone="Crown"/' "$s/data/renderinfo/creatures.xml"
sed -i 's/CustomTooltip">/CustomToolTip">/' "$s/resources/gui/looknfeel/Velmora.looknfeel"
sed -i 's/DejaVuSerif.ttf/DejaVuSerif-Bold.ttf/' "$s/resources/gui/fonts/DejaVuSerif-8.font"
sed -i 's/PlusBtnPressed/PlusButtonPressed/' "$s/resources/gui/imagesets/CharScreen.imageset"
sed -i 's/image="Items\/short_sword"/image="Items\/lost_sword"/' "$s/data/items/items.xml"
printf '<RenderInfo name="half">\n<Entity>\n' > "$s/data/renderinfo/broken.xml"
# Texts a player would read in English in a German game.
sed -i 's/name="Short sword"/name="Rusty sword"/' "$s/data/items/items.xml"
sed -i 's/"Safe roads\."/"Mind the wolves."/' "$s/data/npc/trader.xml"
sed -i 's/Killed: \$1 of 5\./Slain: $1 of 5./' "$s/data/quests/goblins.xml"

cd "$work"
if "$check" "$s" > out.txt 2>&1; then
    echo "the data check passed a broken share folder"
    exit 1
fi
status=0
for expected in "sound/block.wav" "coins.wav: sound file of coins" "models/sword.mesh" \
    "goblin.skeleton is missing" "music/meadow.ogg" "gold.png" "tools.mo" "chest.mesh: unknown material" \
    "mesh shrub.mesh not found" "particle template Velmora/Smoke not found" "unknown sound clink" \
    "no bone Crown" "TaharezLook/CustomTooltip" "DejaVuSerif-8.font" \
    "CharScreen/PlusBtnPressed" "item picture not defined by the GUI files: Items/lost_sword" \
    "Failed to load file $s/data/renderinfo/broken.xml" \
    'no German text for "Rusty sword" in the domain velmora' \
    'no German text for "Mind the wolves." in the domain velmora' \
    'town. Slain: $1 of 5." in the domain velmora'; do
    if ! grep -qF "$expected" out.txt; then
        echo "not named: $expected"
        status=1
    fi
done
[ $status -eq 0 ] || cat out.txt
exit $status
