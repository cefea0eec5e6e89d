#!/usr/bin/env python3
"""A new hero's first fight, played on the real program with mouse and keyboard only: the hero walks
from the town into the forest of the given seed (VELMORA_SEED) and clicks the nearest goblin about
every 0.7 s; below half health he presses 1 once (the belt's first place) and clicks nothing for 2 s.
The goblins that show themselves together are a pack, and the pack of the first goblin that comes near
the hero is the one he meets first: the fight is decided when that pack is dead or the hero is.

Prints one line a fight and a summary a class: packs beaten, the presses of 1 and the draughts they
drank, and the seconds from the first contact to the end of the fight.

Usage: firstfight.py <velmora> <make_share.sh> <built share> <work folder> [<seeds> [<classes>]]
       (seeds "1-10" by default, classes "Warrior,Archer")"""

import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gamedriver as g  # noqa: E402

# How near a goblin comes for the fight to have begun, how near the goblins of a pack show themselves,
# how long a fight may last (s), the pace of the clicks (s) and the pause after a draught (s).
CONTACT = 6.0
PACK = 8.0
LIMIT = 180.0
CLICK_WAIT = 0.7
DRINK_PAUSE = 2.0


def draughts(player, s):
    return sum(1 for i in player.items(s) if i["subtype"] == "small_heal")


class FirstPack:
    """The packs as they show themselves, and the first one the hero meets."""

    def __init__(self):
        self.pack_of = {}
        self.packs = 0
        self.pack = None
        self.start = None

    def note(self, player, s):
        fresh = [o for o in player.objects(s) if o["type"] == "MONSTER" and o["subtype"].startswith("goblin")
                 and o["id"] not in self.pack_of]
        for i, o in enumerate(fresh):
            pack = self.packs
            for other in fresh[:i]:
                if g.distance(other, o) < PACK:
                    pack = self.pack_of[other["id"]]
            if pack == self.packs:
                self.packs += 1
            self.pack_of[o["id"]] = pack
        me = player.me(s)
        if self.pack is None:
            for o in player.objects(s):
                if (o["id"] in self.pack_of and o["state"] == g.STATE_ACTIVE and o["health"] > 0
                        and g.distance(o, me) < CONTACT):
                    self.pack = self.pack_of[o["id"]]
                    self.start = time.monotonic()
                    break

    def alive(self, player, s):
        return [o for o in player.objects(s) if self.pack_of.get(o["id"]) == self.pack
                and o["state"] == g.STATE_ACTIVE and o["health"] > 0]

    def size(self):
        return sum(1 for pack in self.pack_of.values() if pack == self.pack)


def fight(build, work, seed, class_name):
    """One fight; (beaten, pack size, presses, drunk, seconds)."""
    hero = g.Player(f"{class_name.lower()}{seed}", work, build, seed=seed)
    try:
        hero.prepare()
        hero.launch()
        g.create_hero(hero, "Tess", class_name, button="SinglePlayerButton")
        hero.wait("the game in the town", g.in_game, limit=90)
        g.walk_to_region(hero, "forest")
        first = FirstPack()
        presses = drunk = 0
        last_click = 0.0
        while True:
            s = hero.state()
            me = hero.me(s)
            first.note(hero, s)
            if first.pack is not None:
                if me["state"] != g.STATE_ACTIVE or me["health"] <= 0:
                    return False, first.size(), presses, drunk, time.monotonic() - first.start
                if not first.alive(hero, s):
                    return True, first.size(), presses, drunk, time.monotonic() - first.start
                if time.monotonic() - first.start > LIMIT:
                    raise g.StepFailed(f"{hero.name}: the fight lasts longer than {LIMIT:.0f} s")
            if me["health"] < 0.5 * me["max_health"] and hero.item_at(g.BELT, s):
                before = draughts(hero, s)
                hero.x("key", "1")
                presses += 1
                end = time.monotonic() + DRINK_PAUSE
                while time.monotonic() < end:
                    if draughts(hero, hero.state()) < before:
                        drunk += 1
                        break
                    time.sleep(0.05)
                while time.monotonic() < end:
                    time.sleep(0.05)
                continue
            foes = g.hostiles(hero, s)
            if not foes:
                hero.frames(4)
                continue
            if g.approach(hero, foes[0], s):
                wait = CLICK_WAIT - (time.monotonic() - last_click)
                if wait > 0:
                    time.sleep(wait)
                if g.click_object(hero, foes[0]["id"]):
                    last_click = time.monotonic()
    finally:
        hero.stop()


def main():
    velmora, make_share, share, work = sys.argv[1:5]
    seeds = sys.argv[5] if len(sys.argv) > 5 else "1-10"
    first, _, last = seeds.partition("-")
    seeds = range(int(first), int(last or first) + 1)
    classes = (sys.argv[6] if len(sys.argv) > 6 else "Warrior,Archer").split(",")
    os.makedirs(work, exist_ok=True)
    build = g.Build(velmora, make_share, share)
    for class_name in classes:
        beaten = presses = drunk = 0
        times = []
        for seed in seeds:
            won, size, pressed, drank, seconds = fight(build, work, seed, class_name)
            g.log(f"{class_name} forest {seed}: pack of {size} {'beaten' if won else 'lost'} in {seconds:.0f} s, "
                  f"1 pressed {pressed}, drunk {drank}")
            beaten += won
            presses += pressed
            drunk += drank
            if won:
                times.append(seconds)
        mean = sum(times) / len(times) if times else 0.0
        g.log(f"{class_name}: {beaten} of {len(seeds)} first packs beaten, {mean:.1f} s a fight on average; "
              f"1 pressed {presses} times, {drunk} draughts drunk")


if __name__ == "__main__":
    main()
