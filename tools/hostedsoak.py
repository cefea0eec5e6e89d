#!/usr/bin/env python3
"""A long unattended hosted game: one program hosts, two join on loopback, each on an Xvfb
display of its own, driven by mouse and keyboard only (tools/gamedriver.py). Round after round
the three walk into the forest and fight its goblins together; when the forest is cleared, the
clients leave, the host ends and hosts a new game with a fresh forest, and the clients join
again. After every round it checks that each client's forest agrees with the host's, that no
program wrote an error line, and notes the resident memory of every program; at the end it
reports the figures and fails when any program's memory kept growing.

Not part of the test suite. Run it from a build folder:
    tools/hostedsoak.py build/src/gui/velmora tests/gui/make_share.sh build/share /tmp/soak --minutes 30"""

import argparse
import os
import statistics
import sys
import time

# The source tree stays as it is: no byte code beside the driver.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gamedriver as g  # noqa: E402

NAMES = {"host": "Hostess", "first": "Aldo", "second": "Bree"}
# Memory may grow by this much from the second round to the end (the first fills the caches).
GROWTH_LIMIT_KIB = 16 * 1024
GROWTH_LIMIT_SHARE = 0.05


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("velmora")
    parser.add_argument("make_share")
    parser.add_argument("share")
    parser.add_argument("work")
    parser.add_argument("--minutes", type=float, default=30.0)
    parser.add_argument("--seed", type=int, default=11)
    args = parser.parse_args()

    os.makedirs(args.work, exist_ok=True)
    build = g.Build(os.path.abspath(args.velmora), os.path.abspath(args.make_share), os.path.abspath(args.share))
    host = g.Player("host", args.work, build, seed=args.seed)
    first = g.Player("first", args.work, build)
    second = g.Player("second", args.work, build)
    players = [host, first, second]
    clients = [first, second]
    session = g.Session(args.work, players)
    port = g.free_port()
    everyone = sorted(NAMES.values())
    memory = {p.name: [] for p in players}
    figures = []
    # The checks of agreement between host and clients, in fights and after them.
    checks = [0]
    # The connections clients lost.
    lost = []
    deadline = time.monotonic() + args.minutes * 60

    with session.step("start three programs and make the heroes"):
        for p in players:
            p.prepare()
            p.launch()
        for p in players:
            g.create_hero(p, NAMES[p.name], "Warrior")
    pids = {p.name: p.process.pid for p in players}

    number = 0
    # The way from the town into the forest, as the host saw it.
    town_exit = None
    while True:
        number += 1
        began = time.monotonic()
        with session.step(f"round {number}: host and join", shoot=[]):
            if number > 1:
                for p in players:
                    g.choose_hero(p, NAMES[p.name])
            g.host_game(host, port)
            for p in clients:
                g.join_game(p, port)
            for p in players:
                p.wait("all three players", lambda s: g.names_in_game(p, s) == everyone, limit=90)

        with session.step(f"round {number}: into the forest", shoot=[]):
            # The heroes were saved where they stood: from the second round on they start in the forest.
            # A client's copy of the town knows no exits: they take the host's.
            town_exit = next(((e["x"], e["y"]) for e in host.state()["region"]["exits"]
                              if e["destination"] == "forest"), None) or town_exit
            g.walk_together(players, "forest", exit_place=town_exit)

        with session.step(f"round {number}: fight until the forest is cleared"):
            killed = g.KillCount(host)
            quiet = {"since": None, "checked": time.monotonic()}
            progress = {"frame": host.state().get("frame", 0), "since": time.monotonic()}

            def cleared(fights):
                # A host whose frames stop leaves every client to time out: say so, with its stacks.
                frame = host.state().get("frame", 0)
                if frame != progress["frame"]:
                    progress.update(frame=frame, since=time.monotonic())
                elif time.monotonic() - progress["since"] > 20:
                    stacks = g.backtrace(host, os.path.join(args.work, f"host-stalled-round-{number}.txt"))
                    raise g.StepFailed(f"the host ran no frame for 20 s (frame {frame}); its stacks: {stacks}")
                # A client that lost its connection says so; it is counted, and the player joins again.
                for p in clients:
                    if p.state()["shown_windows"] & g.ERROR_DIALOG:
                        lost.append(f"round {number}: {p.name}: {p.widget('ErrorDialogLabel')['text']}")
                        g.log(f"   {lost[-1]}")
                        rejoin(p, port, town_exit)
                        quiet["checked"] = time.monotonic()
                # Once a minute in the fight the clients' forest agrees with the host's.
                if time.monotonic() - quiet["checked"] > 60:
                    for p in clients:
                        g.agree(host, p, limit=30)
                    checks[0] += 1
                    quiet["checked"] = time.monotonic()
                # No living goblin in the host's forest for a few seconds of its frames.
                killed.update()
                s = host.state()
                if g.hostiles(host, s):
                    quiet["since"] = None
                    return False
                quiet["since"] = quiet["since"] or s["frame"]
                return s["frame"] - quiet["since"] > 5 * g.FRAMES_PER_SECOND

            fights = g.fight_together(players, cleared, "cleared forest", limit=900,
                                      log_to=lambda text: None, max_deaths=1000)
            deaths = sum(f.deaths for f in fights.values())

        with session.step(f"round {number}: the clients' forest agrees with the host's", shoot=[]):
            for p in clients:
                g.agree(host, p, limit=30)
            checks[0] += 1
            for p in players:
                g.check(p.process.pid == pids[p.name], f"{p.name}'s program was started anew")
                memory[p.name].append(g.rss_kib(p))

        with session.step(f"round {number}: all leave", shoot=[]):
            for p in (first, second, host):
                g.save_and_exit(p)

        errors = [line for p in players for line in p.problems() if g.FAILURE.search(line.split(": ", 1)[1])]
        took = time.monotonic() - began
        figures.append((number, took, killed.update(), deaths, {n: m[-1] for n, m in memory.items()}))
        g.log(f"   round {number}: {took:.0f} s, {figures[-1][2]} goblins, {deaths} deaths, memory (KiB) "
              + ", ".join(f"{n} {m[-1]}" for n, m in memory.items()))
        g.check(not errors, "error lines in the programs' output:\n" + "\n".join(errors))
        if time.monotonic() > deadline:
            break

    with session.step("quit", shoot=[]):
        for p in players:
            g.quit_program(p)

    report(memory, figures, checks[0], lost, session)


def rejoin(player, port, town_exit):
    """After a lost connection: confirms the message, chooses the hero and joins again, back into the forest."""
    player.click_widget("ErrorDialogConfirmButton")
    player.wait("the start menu", lambda s: s["game_state"] == 0 and s["shown_windows"] & g.START_MENU, limit=60)
    g.choose_hero(player, NAMES[player.name])
    g.join_game(player, port)
    g.walk_together([player], "forest", exit_place=town_exit)


def report(memory, figures, checks, lost, session):
    g.log(f"{checks} checks of the clients' forest against the host's, all agreed")
    g.log(f"{len(lost)} connections lost" + "".join(f"\n   {line}" for line in lost))
    g.log(f"{len(figures)} rounds in {session.elapsed() / 60:.1f} minutes, "
          f"{sum(f[2] for f in figures)} goblins, {sum(f[3] for f in figures)} deaths, "
          f"a round took {statistics.median(f[1] for f in figures):.0f} s (median)")
    grown = []
    for name, kib in memory.items():
        g.log(f"{name}: resident memory per round (MiB) " + " ".join(f"{k / 1024:.0f}" for k in kib))
        if len(kib) < 3:
            continue
        # From the second round on: the first loads what later rounds reuse.
        base, last = kib[1], max(kib[-2:])
        growth = last - base
        g.log(f"{name}: {growth / 1024:+.1f} MiB from round 2 to the end")
        if growth > max(GROWTH_LIMIT_KIB, GROWTH_LIMIT_SHARE * base):
            grown.append(name)
    session.finish()
    if lost:
        g.log("FAIL: clients lost their connection")
        sys.exit(1)
    if grown:
        g.log(f"FAIL: the memory of {', '.join(grown)} kept growing")
        sys.exit(1)


if __name__ == "__main__":
    main()
