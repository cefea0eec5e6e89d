#!/usr/bin/env python3
"""The ways a game is asked to end from outside its windows, on the real program driven by mouse and
keyboard (tools/gamedriver.py). One case per run:

- signals: SIGTERM, SIGINT and SIGHUP to a single-player game right after a change (the sword moved
  between the hand and the bag) end it as a close of the window does: exit code 0, and the hero
  continues with the change. Two signals at once save too and quit at once; SIGHUP ignored when the
  program started (as under nohup) stays ignored.
- host: SIGTERM to a host ends it with exit code 0, and the joined player, who has just moved his sword, is
  told within 60 of its own frames; two SIGTERMs 20 ms apart to the joined program while it shows that
  box end it with exit code 0, and the joined hero continues with the change.
- display: the X server gone under a single-player game, the hero with his sword and a cap he just bought
  and put on: the program saves, says so and ends by itself with exit code 1, without an error line or a
  broken heap, and the hero continues with the cap on; gone on the start menu, the program writes nothing,
  says so and ends with exit code 1 too.
- startclick: a close of the window and a click on "Single player", "Ok" of the host window or "Ok" of
  the join window, read by the program in one frame: the program quits and the game never starts.

Usage: endrequests_test.py <case> <velmora> <make_share.sh> <built share> <work folder>"""

import os
import signal
import sys
import time

# The source tree stays as it is: no byte code beside the driver.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))

import gamedriver as g  # noqa: E402

HERO = "Sigrun"


def sword_places(hero, s=None):
    return sorted(i["place"] for i in hero.items(s) if i["subtype"].endswith("sword"))


def move_sword(hero):
    """Moves the sword from the hand into the bag, or back, through the inventory window; where the
    swords lie then."""
    g.toggle_window(hero, "i", g.INVENTORY)
    hero.click_widget("MediumTabButton")
    s = hero.state()
    if hero.item_at(g.WEAPON, s):
        hero.click_widget("WeaponItemLabel")
        hero.wait("the sword on the cursor", lambda s: hero.item_at(g.CURSOR, s) and not hero.item_at(g.WEAPON, s))
        free = next(n for n in range(30) if not hero.item_at(g.MEDIUM_ITEMS + n))
        hero.click_widget(f"MediumItem{free}Label")
        s = hero.wait("the sword in the bag", lambda s: hero.item_at(g.MEDIUM_ITEMS + free, s)
                      and not hero.item_at(g.CURSOR, s))
    else:
        sword = next(i for i in hero.items(s) if i["subtype"].endswith("sword"))
        hero.click_widget(f"MediumItem{sword['place'] - g.MEDIUM_ITEMS}Label")
        hero.wait("the sword on the cursor", lambda s: hero.item_at(g.CURSOR, s))
        hero.click_widget("WeaponItemLabel")
        s = hero.wait("the sword in the hand", lambda s: hero.item_at(g.WEAPON, s) and not hero.item_at(g.CURSOR, s))
    return sword_places(hero, s)


def continue_game(hero, places, where=sword_places, name=HERO):
    """Starts the program again and continues the hero's game: the items must lie where they did (by default
    the swords)."""
    hero.launch()
    g.choose_hero(hero, name)
    s = g.start_single_player(hero)
    g.check(where(hero, s) == places, f"the game came back otherwise: {where(hero, s)}, not {places}")


def worn(hero, s=None):
    """What the hero wears on the head and in the hand, and his gold."""
    s = s or hero.state()
    return [(hero.item_at(place, s) or {}).get("subtype") for place in (g.HELMET, g.WEAPON)] + [hero.me(s)["gold"]]


def buy_and_wear_cap(hero):
    """Sells a draught and buys a leather cap from Mara with the gold, then puts the cap on, in the trade
    window; what the hero wears then."""
    g.talk_to(hero, "trader")
    g.answer(hero, hero.texts.text("Show me your wares."))
    hero.wait("the trade window", lambda s: s["shown_windows"] & g.TRADE and hero.me(s)["trade_partner"], limit=20)
    # A new hero's gold falls a little short of the cap's price.
    hero.click_widget("SmallTabButton")
    s = hero.state()
    draught = next(i for i in hero.items(s) if g.SMALL_ITEMS <= i["place"] < g.BELT)
    gold = hero.me(s)["gold"]
    hero.click_widget(f"SmallItem{draught['place'] - g.SMALL_ITEMS}Label", button=3)
    hero.wait("the gold of the sale", lambda s: hero.me(s)["gold"] > gold, limit=10)
    cap = next(w["name"] for w in hero.widgets("TraderMediumItem") if w.get("image") == "Items/leather_cap")
    hero.click_widget(cap)
    hero.wait("the cap on the cursor", lambda s: hero.item_at(g.CURSOR, s)["subtype"] == "leather_cap", limit=10)
    hero.click_widget("HelmetItemLabel")
    s = hero.wait("the cap on the head", lambda s: hero.item_at(g.HELMET, s)["subtype"] == "leather_cap"
                  and not hero.item_at(g.CURSOR, s), limit=10)
    hero.click_widget("TradeCloseButton")
    hero.wait("the trade closed", lambda s: not hero.me(s)["trade_partner"] and not hero.me(s)["dialogue"], limit=20)
    return worn(hero, s)


def saved_files(hero):
    """The files of the user folder's save folder and their bytes."""
    folder = os.path.join(hero.user_folder(), "save")
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def display_gone(hero):
    """Stops the X server under the program; its exit code and what it wrote."""
    hero.display.stop()
    return hero.ended(), hero.read_output()


def logged(hero, text):
    return text in hero.read_output()


def new_warrior(hero):
    """A fresh program folder, and a new warrior's first game in the town."""
    hero.prepare()
    hero.launch()
    g.create_hero(hero, HERO, "Warrior", button="SinglePlayerButton")
    hero.wait("the game in the town", g.in_game, limit=90)


def signals_case(session, hero):
    with session.step("create a warrior"):
        new_warrior(hero)
    # Each signal right after a change; two at once (the program stopped while they come) quit at once.
    rounds = [("SIGTERM", [signal.SIGTERM]), ("SIGINT", [signal.SIGINT]), ("SIGHUP", [signal.SIGHUP]),
              ("SIGHUP and SIGTERM at once", [signal.SIGHUP, signal.SIGTERM])]
    places = None
    for name, sent in rounds:
        with session.step(f"{name} right after a change", shoot=[]):
            if places is not None:
                continue_game(hero, places)
            places = move_sword(hero)
            hero.process.send_signal(signal.SIGSTOP)
            for number in sent:
                hero.process.send_signal(number)
            hero.process.send_signal(signal.SIGCONT)
            code = hero.ended()
            g.check(code == 0, f"the program ended with exit code {code}")
            g.check(logged(hero, "The game has ended after the close request") or len(sent) > 1,
                    "the game did not end in order")
            g.check(logged(hero, "it quits at once") == (len(sent) > 1), "a second signal did not quit at once")
    with session.step("the hero continues from the last signal's savegame"):
        continue_game(hero, places)
    with session.step("SIGHUP ignored at the start stays ignored"):
        g.save_and_exit(hero)
        g.quit_program(hero)
        hero.launch(ignored=[signal.SIGHUP])
        hero.process.send_signal(signal.SIGHUP)
        hero.frames(20)
        g.check(hero.running(), "the program ended at SIGHUP, which was ignored when it started")
        hero.process.send_signal(signal.SIGTERM)
        code = hero.ended()
        g.check(code == 0, f"the program ended with exit code {code} at SIGTERM")


def host_case(session, host, client):
    port = g.free_port()
    joined = "Tomas"
    with session.step("one hosts, the other joins"):
        for p in (host, client):
            p.prepare()
            p.launch()
            g.create_hero(p, HERO if p is host else joined, "Warrior")
        g.host_game(host, port, players=2)
        g.join_game(client, port)
        client.wait("both in the game", lambda s: len(g.names_in_game(client, s)) == 2, limit=60)
    with session.step("the joined hero moves his sword"):
        places = move_sword(client)
    with session.step("SIGTERM to the host", shoot=[client]):
        host.process.send_signal(signal.SIGTERM)
        code = host.ended()
        # A dead host is found only after a timeout: dozens of seconds, hundreds of frames.
        since = client.state()["frame"]
        s = client.wait("the error dialog", lambda s: s["shown_windows"] & g.ERROR_DIALOG or s["frame"] > since + 60)
        g.check(s["shown_windows"] & g.ERROR_DIALOG, "the joined player was not told in 60 frames that the host had gone")
        g.check(code == 0, f"the host ended with exit code {code}")
    with session.step("two SIGTERMs 20 ms apart to the joined program at its box", shoot=[]):
        client.process.send_signal(signal.SIGTERM)
        time.sleep(0.02)
        client.process.send_signal(signal.SIGTERM)
        code = client.ended()
        g.check(code == 0, f"the joined program ended with exit code {code}")
    with session.step("the joined hero continues with the change"):
        continue_game(client, places, name=joined)


def display_case(session, hero):
    with session.step("create a warrior who buys a cap and puts it on"):
        new_warrior(hero)
        kept = buy_and_wear_cap(hero)
        g.check(kept[1] and kept[1].endswith("sword"), f"the warrior wears {kept}, not his sword")
    with session.step("the X server goes", shoot=[]):
        code, out = display_gone(hero)
        g.check(code == 1, f"the program ended with exit code {code}")
        g.check("the game in play is saved to" in out, "the program did not say that it saved at the lost connection")
    with session.step("the hero continues with the cap on"):
        continue_game(hero, kept, where=worn)
    with session.step("the X server goes on the start menu", shoot=[]):
        g.save_and_exit(hero)
        before = saved_files(hero)
        code, out = display_gone(hero)
        g.check(code == 1, f"the program ended with exit code {code}")
        g.check("with no game in play: nothing is saved" in out and "is saved to" not in out,
                "the program did not say that it saved nothing")
        g.check(saved_files(hero) == before, "the save folder changed")


def start_and_close_in_one_frame(hero, button):
    """The pointer on the button; then, with the program stopped, a click and the window's close request,
    so that the program reads them in one frame."""
    hero.move(*hero.centre(hero.widget(button)))
    hero.frames(2)
    hero.process.send_signal(signal.SIGSTOP)
    try:
        hero.x("click", 1)
        g.request_close(hero)
    finally:
        hero.process.send_signal(signal.SIGCONT)
    code = hero.ended()
    g.check(code == 0, f"the program ended with exit code {code}")
    # Whichever the program took first, no World may be made; a game begun after the close would end only
    # through the close's time limit.
    out = hero.read_output()
    g.check("Loading region data" not in out and "did not end within" not in out,
            f"the game started after the close ({button})")


def startclick_case(session, hero):
    with session.step("make a hero"):
        hero.prepare()
        hero.launch()
        g.create_hero(hero, HERO, "Warrior")
    # The start button, and the window that shows it with the boxes to fill first.
    port = str(g.free_port())
    cases = [("Single player", None, 0, {}, "SinglePlayerButton"),
             ("Host", "ServerHostButton", g.HOST_GAME, {"HostPortBox": port}, "HostGameStartButton"),
             ("Join", "ServerJoinButton", g.JOIN_GAME, {"HostnameBox": "127.0.0.1", "PortBox": port},
              "JoinGameStartButton")]
    for number, (name, opener, window, boxes, button) in enumerate(cases):
        with session.step(f"{name} with a close"):
            if number > 0:
                hero.launch()
            g.choose_hero(hero, HERO)
            if opener:
                hero.click_widget(opener)
                hero.wait(f"the window {window:#x}", lambda s: s["shown_windows"] & window)
            for box, text in boxes.items():
                hero.replace_text(box, text)
            start_and_close_in_one_frame(hero, button)


def main():
    case, velmora, make_share, share, work = sys.argv[1:6]
    os.makedirs(work, exist_ok=True)
    build = g.Build(velmora, make_share, share)
    hero = g.Player("hero", work, build, seed=7)
    players = [hero]
    if case == "host":
        players.append(g.Player("joined", work, build))
    session = g.Session(work, players)
    if case == "signals":
        signals_case(session, hero)
    elif case == "host":
        host_case(session, *players)
    elif case == "display":
        display_case(session, hero)
    elif case == "startclick":
        startclick_case(session, hero)
    else:
        sys.exit(f"no such case: {case}")
    session.finish()


if __name__ == "__main__":
    main()
