#!/usr/bin/env python3
"""Three players on one machine, each the real program on an Xvfb display of its own, driven
by mouse and keyboard only: one hosts from the host window, two join from the join window on
loopback; the party window shows the three; each client sees the other walk; a chat line reaches
both others; the three walk into the forest and fight its goblins together while the clients'
copies of the forest agree with the host's; one client leaves through the save-and-exit question
and joins again; the host closes its window, the clients are told at once, leave and quit.

Usage: hosted_session.py <velmora> <make_share.sh> <built share> <work folder>"""

import os
import sys

# The source tree stays as it is: no byte code beside the driver.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))

import gamedriver as g  # noqa: E402

SEED = 7
NAMES = {"host": "Hostess", "first": "Aldo", "second": "Bree"}


def main():
    velmora, make_share, share, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    build = g.Build(velmora, make_share, share)
    host = g.Player("host", work, build, seed=SEED)
    first = g.Player("first", work, build)
    second = g.Player("second", work, build)
    players = [host, first, second]
    clients = [first, second]
    session = g.Session(work, players)
    port = g.free_port()
    g.log(f"port {port}")

    with session.step("start three programs"):
        for p in players:
            p.prepare()
            p.launch()

    with session.step("each makes a hero"):
        for p in players:
            g.create_hero(p, NAMES[p.name], "Warrior")

    with session.step("the host hosts from the host window"):
        g.host_game(host, port)

    with session.step("two join from the join window"):
        for p in clients:
            g.join_game(p, port)
        everyone = sorted(NAMES.values())
        for p in players:
            p.wait("all three players", lambda s: g.names_in_game(p, s) == everyone, limit=60)

    with session.step("the party window shows the three"):
        for p in players:
            g.toggle_window(p, "p", g.PARTY_INFO)
            p.wait("the three in the party window", lambda s: sorted(
                w["text"] for w in p.widgets("PlayerName", s) if w["text"]) == everyone, limit=20)
            party = p.state()["party"]
            g.check(len(party["members"]) == 3, f"{p.name}'s party has {party['members']}")
    for p in players:
        g.toggle_window(p, "p", g.PARTY_INFO, shown=False)

    with session.step("the clients see each other move"):
        for walker, viewer in ((first, second), (second, first)):
            me = walker.me()
            before = g.seen_position(viewer, me["id"])
            g.check(before is not None, f"{viewer.name} does not see {walker.name}")
            g.walk_to(walker, me["x"] - 4, me["y"] + 2, near=1.0)
            goal = walker.me()
            for p in (viewer, host):
                p.wait(f"{walker.name} seen at the new place", lambda s: g.distance(
                    p.object(me["id"], s), goal) < 1.0, limit=20)

    with session.step("a chat line reaches both others"):
        line = "Goblins in the forest, follow me!"
        first.key("Return")
        first.wait("the chat line", lambda s: s["shown_windows"] & g.CHAT_LINE, limit=10)
        first.type(line)
        first.key("Return")
        for p in (host, second):
            p.wait("the chat line in the chat area", lambda s: f"<{NAMES['first']}> {line}" in
                   (p.widget("ChatContent", s) or {}).get("text", ""), limit=20)
        # The line stays open for more; Return on the empty line closes it.
        first.key("Return")
        first.wait("the chat line closed", lambda s: not s["shown_windows"] & g.CHAT_LINE, limit=10)

    with session.step("the three walk into the forest"):
        town_exit = next((e["x"], e["y"]) for e in host.state()["region"]["exits"] if e["destination"] == "forest")
        g.walk_together(players, "forest", exit_place=town_exit)

    with session.step("the three fight together"):
        start = {p.name: p.me()["experience"] for p in players}
        killed = g.KillCount(host)

        def fought(fights):
            return killed.update() >= 3 and all("attack" in f.actions and f.player.me()["experience"] >
                                                start[f.player.name] for f in fights.values())

        fights = g.fight_together(players, fought, "fight of all three")
        for f in fights.values():
            g.log(f"   {f.player.name}: deaths {f.deaths}, draughts {f.drunk}, picked up {f.picked}")

    with session.step("the clients' forest agrees with the host's"):
        for p in clients:
            g.agree(host, p)

    with session.step("one leaves"):
        g.save_and_exit(second)
        for p in (host, first):
            p.wait(f"{NAMES['second']} gone", lambda s: NAMES["second"] not in g.names_in_game(p, s), limit=60)
        kept = second.state()

    with session.step("and joins again"):
        g.choose_hero(second, NAMES["second"])
        s = g.join_game(second, port)
        for p in players:
            p.wait("all three players again", lambda s: g.names_in_game(p, s) == everyone, limit=60)
        g.check(second.me(s)["level"] >= 1 and second.me(s)["name"] == NAMES["second"], "another hero came back")
        g.check(second.me(s)["experience"] >= kept.get("experience", 0), "the experience was lost")

    with session.step("the host closes its window and the clients are told at once", shoot=clients):
        code = g.close_window(host)
        g.check(code == 0, f"the host ended with exit code {code}")
        # A dead host is found only after a timeout: dozens of seconds, hundreds of frames.
        since = {p.name: p.state()["frame"] for p in clients}
        for p in clients:
            s = p.wait("the error dialog",
                       lambda s: s["shown_windows"] & g.ERROR_DIALOG or s["frame"] > since[p.name] + 60)
            g.check(s["shown_windows"] & g.ERROR_DIALOG, f"{p.name} was not told in 60 frames that the host had gone")

    with session.step("the clients leave and quit", shoot=[]):
        for p in clients:
            p.click_widget("ErrorDialogConfirmButton")
            p.wait("the start menu after the game", lambda s: s["game_state"] == 0 and s["shown_windows"] & g.START_MENU
                   and "player" not in s, limit=60)
            g.quit_program(p)

    session.finish()


if __name__ == "__main__":
    main()
