#!/usr/bin/env python3
"""A new player's whole game alone, on the real program, driven by mouse and keyboard only:
a warrior takes the trader's goblin quest in the dialogue window, fights goblins in the forest
with the mouse, drinks from the belt, picks up loot, spends the points of a new level in the
character screen and the skill tree, binds the learned ability to a key and fights with it,
finishes the quest with an empty hand (the reward, above his level, goes to the bag, not into
the hand), sells and buys in the trade window, wears the better sword from the
inventory, closes the window at once, and finds it all again after a restart. It plays in the system's
language (C.UTF-8: English) or in the language given, chosen in the options of an earlier run;
no step may leave a message id, an internal name or an untranslated text on the screen.

Usage: solo_session.py <velmora> <make_share.sh> <built share> <work folder> [<locale>]"""

import glob
import os
import sys
from xml.etree import ElementTree

# The source tree stays as it is: no byte code beside the driver.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))

import gamedriver as g  # noqa: E402

SEED = 7
HERO = "Hilda"


def main():
    velmora, make_share, share, work = sys.argv[1:5]
    language = sys.argv[5] if len(sys.argv) > 5 else None
    os.makedirs(work, exist_ok=True)
    hero = g.Player("solo", work, g.Build(velmora, make_share, share), seed=SEED, language=language)
    session = g.Session(work, [hero])
    fight = g.Fight(hero)
    t = hero.texts.text
    quest = t("Goblins in the woods")

    with session.step("start the program"):
        hero.prepare()
        if language:
            hero.store_language()
        hero.launch()
        g.check(not hero.widgets("0SaveItem"), "a savegame list in a new program folder")

    with session.step("create a warrior"):
        g.create_hero(hero, HERO, t("Warrior", "menu"), button="SinglePlayerButton")
        s = hero.wait("the game in the town", g.in_game, limit=90)
        me = hero.me(s)
        g.check(me["class"] == "warrior" and me["name"] == HERO, f"the hero is {me['name']}, a {me['class']}")
        g.check(me["region"] == "town", f"the hero starts in the {me['region']}")
        g.check(hero.quest("goblins", s)["state"] == 0, "the goblin quest is taken already")

    with session.step("take the goblin quest in the dialogue window"):
        g.talk_to(hero, "trader")
        g.read_until(hero, lambda s: hero.shows("SpeakerTextLabel1", s), "greeting")
        g.answer(hero, t("Can I help you?"))
        g.answer(hero, t("I will."))
        hero.wait("the quest taken", lambda s: hero.quest("goblins", s)["state"] == 1, limit=20)
        g.end_conversation(hero)

    with session.step("the quest journal lists the quest"):
        g.toggle_window(hero, "q", g.QUEST_INFO)
        g.read_journal(hero, quest, t(g.KILLS).replace("$1", "0"))
    g.toggle_window(hero, "q", g.QUEST_INFO, shown=False)

    with session.step("walk to the forest"):
        g.walk_to_region(hero, "forest")

    with session.step("fight goblins with the mouse until one dies"):
        fight.run(lambda s: g.kills(hero, s) >= 1, "goblin killed")
        g.check(hero.me()["left_action"] == "attack", "the left button does not attack")

    with session.step("drink a draught from the belt when hurt"):
        fight.drink_below = 0.75
        fight.run(lambda s: fight.drunk >= 1, "draught drunk")
        fight.drink_below = 0.5

    with session.step("pick up loot"):
        fight.run(lambda s: fight.picked, "loot picked up")

    with session.step("fight on until the level rises"):
        fight.run(lambda s: hero.me(s)["level"] >= 2, "level 2")
        fight.run(lambda s: not [o for o in g.hostiles(hero, s) if g.distance(o, hero.me(s)) < 15],
                  "moment of peace")

    with session.step("spend the attribute points in the character screen"):
        s = hero.state()
        points, strength = hero.me(s)["attribute_points"], hero.me(s)["strength"]
        g.check(points > 0, "the new level brought no attribute points")
        hero.click_widget("CharInfoUpgradeButton")
        hero.wait("the character screen", lambda s: s["shown_windows"] & g.CHAR_INFO)
        while hero.me()["attribute_points"] > 0:
            left = hero.me()["attribute_points"]
            hero.click_widget("StrengthAddButton")
            hero.wait("a point spent", lambda s: hero.me(s)["attribute_points"] < left, limit=10)
        s = hero.wait("the screen shows the strength", lambda s: hero.widget("StrengthValueLabel", s)["text"]
                      == str(strength + points), limit=10)
        g.check(hero.me(s)["strength"] == strength + points, "the strength did not rise")

    with session.step("learn an ability in the skill tree and bind it to a key"):
        hero.click_widget("SkillUpgradeButton")
        hero.wait("the skill tree", lambda s: s["shown_windows"] & g.SKILLTREE)
        icon = None
        for w in hero.widgets("SkillImage"):
            hero.move(*hero.centre(w))
            hero.frames(3)
            if hero.state()["hovered_ability"] == "bash":
                icon = w["name"]
                break
        g.check(icon is not None, "no icon of the bash in the skill tree")
        hero.click_widget(icon.replace("SkillImage", "SkillButton"))
        hero.wait("the bash learned", lambda s: "bash" in hero.me(s)["abilities"], limit=10)
        hero.move(*hero.centre(hero.widget(icon)))
        hero.wait("the mouse over the bash", lambda s: s["hovered_ability"] == "bash", limit=10)
        hero.key("f")
        hero.wait("the key on the icon", lambda s: any(w["text"] == "f" for w in hero.widgets("SkillShortkeyLabel", s)),
                  limit=10)
    g.toggle_window(hero, "t", g.SKILLTREE, shown=False)
    g.toggle_window(hero, "c", g.CHAR_INFO, shown=False)

    with session.step("fight with the bound key"):
        hero.key("f")
        hero.wait("the bash on the left button", lambda s: hero.me(s)["left_action"] == "bash", limit=10)
        # A kill gives experience (a new level starts it again); the journal counts only up to the five asked for.
        def progress(s=None):
            return hero.me(s)["level"], hero.me(s)["experience"]
        before = progress()
        fight.actions.clear()
        fight.run(lambda s: g.kills(hero, s) >= 5 and progress(s) > before and "bash" in fight.actions,
                  "kill with the bash")

    with session.step("the quest journal says that Mara waits"):
        g.toggle_window(hero, "q", g.QUEST_INFO)
        g.read_journal(hero, quest, t(g.KILLS_DONE))
    g.toggle_window(hero, "q", g.QUEST_INFO, shown=False)

    with session.step("return to the town"):
        g.walk_to_region(hero, "town")

    with session.step("take the sword out of the hand before the reward"):
        # The forest's goblins do not come back, and all of them together give less experience than the
        # levels up to the reward's requirement ask: the hero is always below it here.
        required = level_requirement(share, "long_sword")
        level = hero.me()["level"]
        g.check(level < required, f"the hero is at level {level}, the long sword asks for level {required}")
        g.toggle_window(hero, "c", g.CHAR_INFO)
        # The screen fills its labels in the frames it shows.
        hero.frames(3)
        armed = damage_shown(hero)
        g.toggle_window(hero, "i", g.INVENTORY)
        hero.click_widget("MediumTabButton")
        s = hero.state()
        old = hero.item_at(g.WEAPON, s)
        free = next(n for n in range(30) if not hero.item_at(g.MEDIUM_ITEMS + n, s))
        move_item(hero, old["id"], g.MEDIUM_ITEMS + free, "the sword")
        s = hero.wait("the damage without a sword", lambda s: damage_shown(hero, s) != armed, limit=10)
        unarmed = damage_shown(hero, s)
        g.log(f"   damage with the sword {armed}, without {unarmed}")
    g.toggle_window(hero, "i", g.INVENTORY, shown=False)
    g.toggle_window(hero, "c", g.CHAR_INFO, shown=False)

    with session.step("finish the quest in the dialogue window"):
        # The loot may hold a long sword too: the reward is the new one.
        carried = {i["id"] for i in hero.items()}
        g.talk_to(hero, "trader")
        g.answer(hero, t("The goblins are dealt with."))
        hero.wait("the quest finished", lambda s: hero.quest("goblins", s)["state"] == 2, limit=20)
        s = hero.wait("the reward", lambda s: any(i["subtype"] == "long_sword" and i["id"] not in carried
                                                  for i in hero.items(s)), limit=20)
        reward = next(i["id"] for i in hero.items(s) if i["subtype"] == "long_sword" and i["id"] not in carried)
        g.end_conversation(hero)

    with session.step("the reward lies in the bag, the hand stays empty"):
        g.toggle_window(hero, "c", g.CHAR_INFO)
        g.toggle_window(hero, "i", g.INVENTORY)
        hero.click_widget("MediumTabButton")
        hero.frames(3)
        s = hero.state()
        place = next(i["place"] for i in hero.items(s) if i["id"] == reward)
        g.check(g.MEDIUM_ITEMS <= place < g.SMALL_ITEMS, f"the reward lies at the place {place}, not in the bag")
        g.check(not hero.item_at(g.WEAPON, s), f"the hand holds {hero.item_at(g.WEAPON, s)}")
        g.check(damage_shown(hero, s) == unarmed, f"the damage is {damage_shown(hero, s)}, without a sword {unarmed}")

    with session.step("wear the old sword again"):
        move_item(hero, old["id"], g.WEAPON, "the old sword")
        hero.wait("the damage with the sword", lambda s: damage_shown(hero, s) == armed, limit=10)
    g.toggle_window(hero, "i", g.INVENTORY, shown=False)
    g.toggle_window(hero, "c", g.CHAR_INFO, shown=False)

    with session.step("sell the reward in the trade window"):
        g.talk_to(hero, "trader")
        g.answer(hero, t("Show me your wares."))
        hero.wait("the trade window", lambda s: s["shown_windows"] & g.TRADE and hero.me(s)["trade_partner"], limit=20)
        hero.click_widget("MediumTabButton")
        sword = next(i for i in hero.items() if i["id"] == reward)
        slot = f"MediumItem{sword['place'] - g.MEDIUM_ITEMS}Label"
        gold = hero.me()["gold"]
        hero.click_widget(slot, button=3)
        hero.wait("the gold of the sale", lambda s: hero.me(s)["gold"] > gold, limit=10)
        g.check(not any(i["id"] == reward for i in hero.items()), "the long sword is still carried")

    with session.step("buy the better sword"):
        better = None
        for w in hero.widgets("TraderMediumItem"):
            if w.get("image") == "Items/short_sword":
                # A magical good shows its name in green in the tooltip.
                tips = g.tooltip_text(hero, w["name"])
                hovered = t("Hovered:\n", "menu").strip()
                if any(hovered in tip and "FF00A000']" + t("Short sword") in tip for tip in tips):
                    better = w["name"]
                    break
        g.check(better is not None, "the trader sells no magical short sword")
        gold = hero.me()["gold"]
        hero.click_widget(better)
        s = hero.wait("the sword on the cursor", lambda s: hero.item_at(g.CURSOR, s), limit=10)
        g.check(hero.me(s)["gold"] < gold, "the sword cost nothing")
        free = next(n for n in range(30) if not hero.item_at(g.MEDIUM_ITEMS + n, s))
        hero.click_widget(f"MediumItem{free}Label")
        hero.wait("the sword in the bag", lambda s: hero.item_at(g.MEDIUM_ITEMS + free, s) and not hero.item_at(g.CURSOR, s))
        hero.click_widget("TradeCloseButton")
        hero.wait("the trade closed", lambda s: not hero.me(s)["trade_partner"] and not hero.me(s)["dialogue"], limit=20)

    with session.step("wear the better sword from the inventory"):
        g.toggle_window(hero, "i", g.INVENTORY)
        hero.click_widget("MediumTabButton")
        s = hero.state()
        magic = next(i for i in hero.items(s) if i["subtype"] == "short_sword" and i["rarity"] > 0)
        worn = hero.item_at(g.WEAPON, s)
        hero.click_widget(f"MediumItem{magic['place'] - g.MEDIUM_ITEMS}Label")
        hero.wait("the sword on the cursor", lambda s: (hero.item_at(g.CURSOR, s) or {}).get("id") == magic["id"])
        hero.click_widget("WeaponItemLabel")
        hero.wait("the sword in the hand", lambda s: hero.item_at(g.WEAPON, s)["id"] == magic["id"])
        hero.wait("the old sword on the cursor", lambda s: (hero.item_at(g.CURSOR, s) or {}).get("id") == worn["id"])
        free = next(n for n in range(30) if not hero.item_at(g.MEDIUM_ITEMS + n))
        hero.click_widget(f"MediumItem{free}Label")
        hero.wait("the old sword in the bag", lambda s: not hero.item_at(g.CURSOR, s))
    g.toggle_window(hero, "i", g.INVENTORY, shown=False)

    with session.step("close the window right after the last change", shoot=[]):
        kept = summary(hero, hero.state())
        code = g.close_window(hero)
        g.check(code == 0, f"the program ended with exit code {code}")

    with session.step("start again"):
        hero.launch()
        g.choose_hero(hero, HERO)

    with session.step("continue from the savegame list"):
        s = g.start_single_player(hero)
        again = summary(hero, s)
        g.check(again == kept, f"the game came back otherwise:\n  saved  {kept}\n  loaded {again}")
        g.toggle_window(hero, "q", g.QUEST_INFO)
        hero.click_widget("QuestDoneBox")
        g.read_journal(hero, quest, t("The goblins are driven off. Mara is grateful."))

    with session.step("leave and quit"):
        g.toggle_window(hero, "q", g.QUEST_INFO, shown=False)
        g.save_and_exit(hero)
        g.quit_program(hero)

    g.log(f"deaths {fight.deaths}, draughts {fight.drunk}, picked up {fight.picked}")
    session.finish()


def level_requirement(share, subtype):
    """The level the item data asks of the wearer of the subtype."""
    for path in glob.glob(os.path.join(share, "data", "items", "*.xml")):
        for item in ElementTree.parse(path).getroot().iter("Item"):
            if item.get("subtype") == subtype:
                return int(item.find("Attribute").get("level_requirement", "0"))
    raise g.StepFailed(f"no item {subtype} in the item data")


def damage_shown(hero, s=None):
    """The base damage ("min-max") the open character screen shows."""
    return hero.widget("BaseDmgValueLabel", s)["text"]


def move_item(hero, item, place, what):
    """Takes the item onto the cursor with a click on its place in the open inventory, then puts it down
    with a click on the other place (the weapon hand or one of the bag's medium places)."""
    def label(at):
        return "WeaponItemLabel" if at == g.WEAPON else f"MediumItem{at - g.MEDIUM_ITEMS}Label"

    hero.click_widget(label(next(i["place"] for i in hero.items() if i["id"] == item)))
    hero.wait(f"{what} on the cursor", lambda s: (hero.item_at(g.CURSOR, s) or {}).get("id") == item)
    hero.click_widget(label(place))
    return hero.wait(f"{what} put down", lambda s: (hero.item_at(place, s) or {}).get("id") == item
                     and not hero.item_at(g.CURSOR, s))


def summary(hero, s):
    """What the player finds again: quest, level, gold and every item with its place."""
    me = hero.me(s)
    return {"quest": hero.quest("goblins", s)["state"], "kills": g.kills(hero, s), "level": me["level"],
            "gold": me["gold"], "strength": me["strength"], "abilities": me["abilities"],
            "items": sorted((i["place"], i["subtype"], i["rarity"]) for i in hero.items(s))}


if __name__ == "__main__":
    main()
