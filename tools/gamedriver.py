"""Plays the real program as a person does: each player's program runs on an Xvfb
display of its own and gets only mouse and keyboard events (xdotool); what the
player would see is read from the state the program writes every few frames when
VELMORA_STATE_FILE names a file (shell/stateprobe.h). Waits are on that state, never on
fixed times; their generous limits count the program's own frames, so that a loaded
machine, whose programs draw fewer frames a second, gives them as many frames.

Used by the end-to-end tests (tests/gui/e2e) and tools/hostedsoak.py."""

import atexit
import contextlib
import gettext
import glob
import json
import math
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

# The programs render at most 20 frames a second (VELMORA_FRAME_MS): several run side by side, and
# a person sees no more than that.
FRAME_MS = "50"
# A limit of so many seconds is that many seconds of frames at the cap.
FRAMES_PER_SECOND = 1000 // int(FRAME_MS)
# A running program that writes no new state for this long has stopped, whatever the wait.
STALL_SECONDS = 120

# GuiState::shownWindows bits.
INVENTORY = 0x1
CHAR_INFO = 0x2
SKILLTREE = 0x4
CHAT_LINE = 0x10
PARTY_INFO = 0x20
START_MENU = 0x80
CHAR_CREATE = 0x100
QUEST_INFO = 0x200
DIALOGUE_QUESTION = 0x800
TRADE = 0x1000
HOST_GAME = 0x4000
JOIN_GAME = 0x8000
ERROR_DIALOG = 0x20000
SAVE_EXIT = 0x40000
CONTROL_PANEL = 0x100000

GAME_RUNNING = 3
STATE_ACTIVE = 1

# Equipement places.
HELMET = 2
WEAPON = 4
CURSOR = 11
BIG_ITEMS, MEDIUM_ITEMS, SMALL_ITEMS, BELT = 1000, 2000, 3000, 3500

# Lines of the program's output that need a look: its own errors and warnings, those of the
# libraries ("(EE)", "Error", "Exception") and the C library's word on a broken heap.
HEAP = r"double free|corrupted|free\(\): |malloc\(\): |munmap_chunk\(\)"
PROBLEM = re.compile(r"^\[[EW]\] |\(EE\)|\(WW\)|Error|ERROR|Warning|WARNING|Exception|" + HEAP)
# Of these, the ones that fail a session: errors.
FAILURE = re.compile(r"^\[E\] |\(EE\)|Error|ERROR|Exception|" + HEAP)


class StepFailed(Exception):
    pass


def log(text):
    print(text, flush=True)


class Display:
    """An Xvfb display of its own. The server picks a free number itself (-displayfd), so
    programs started at the same moment, here or by other tests, never share one; it never
    resets (-noreset), so a program that connects just as another leaves finds it up. Each
    start is a new server."""

    def __init__(self, size):
        self.size = size
        self.name = None
        self.process = None

    def start(self):
        for _ in range(3):
            read, write = os.pipe()
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp", "-screen", "0", f"{self.size}x24"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write,))
            os.close(write)
            with os.fdopen(read) as numbers:
                number = numbers.readline().strip()
            if number.isdigit():
                self.name = f":{number}"
                return
            self.stop()
        raise StepFailed("no Xvfb display")

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None
        self.name = None


class Deadline:
    """The end of a wait for the programs: it has passed once each running program ran the frames
    that the limit's seconds hold at the frame cap and at least as many seconds went by. A program
    that stopped (no new state for STALL_SECONDS) fails the wait at once."""

    def __init__(self, players, limit):
        self.players = list(players) if isinstance(players, (list, tuple)) else [players]
        self.limit = limit
        self.frames = int(limit * FRAMES_PER_SECOND)
        self.began = time.monotonic()
        self.start = [p.state().get("frame", 0) for p in self.players]

    def passed(self):
        for p in self.players:
            p.state()
            p.check_progress()
        if time.monotonic() - self.began <= self.limit:
            return False
        return all(p.last.get("frame", 0) - start >= self.frames
                   for p, start in zip(self.players, self.start) if p.running())

    def __str__(self):
        return f"{self.limit} s ({self.frames} frames)"


class Language:
    """The texts a player reads in a language, from the share's catalogues, and what must never
    show: the names the data uses as keys, and in another language the English texts."""

    # Elements and attributes of the data files whose values are keys, by resource folder.
    KEYS = {"monsters": [("Monster", "subtype")], "items": [("Item", "subtype")],
            "abilities": [("Ability", "type")], "world": [("Region", "name")], "npc": [("NPC", "refname")],
            "quests": [("Quest", "table_name"), ("NPC", "refname")],
            "playerclasses": [("PlayerClass", "type"), ("Look", "name")]}

    def __init__(self, share, code):
        self.code = code
        folder = os.path.join(share, "translation")
        self.catalogues = {}
        for mo in glob.glob(os.path.join(folder, code, "LC_MESSAGES", "*.mo")):
            with open(mo, "rb") as f:
                self.catalogues[os.path.basename(mo)[:-3]] = gettext.GNUTranslations(f)
        self.never = set()
        for group, keys in self.KEYS.items():
            for path in glob.glob(os.path.join(share, "data", group, "*.xml")):
                root = ElementTree.parse(path).getroot()
                for element, attribute in keys:
                    self.never.update(e.get(attribute) for e in root.iter(element) if e.get(attribute))
        for mo in glob.glob(os.path.join(folder, "en", "LC_MESSAGES", "*.mo")):
            with open(mo, "rb") as f:
                self.never.update(i for i, t in gettext.GNUTranslations(f)._catalog.items() if i and i != t)
        if code != "en":
            for catalogue in self.catalogues.values():
                self.never.update(i for i, t in catalogue._catalog.items() if isinstance(i, str) and i and i != t)

    def text(self, english, domain="velmora"):
        """The text the player reads for the English one."""
        catalogue = self.catalogues.get(domain)
        return catalogue.gettext(english) if catalogue else english

    def misplaced(self, s):
        """Every line of a shown widget that is a key or, in another language, an English text."""
        found = []
        for w in s.get("widgets", []):
            shown = re.sub(r"(?<!\\)\[[^\]]*\]", "", w.get("text", "")).replace("\\[", "[")
            rows = [r.get("text", "") for r in w.get("rows", [])]
            for line in [part.strip() for text in [shown] + rows for part in text.split("\n")]:
                if line in self.never:
                    found.append(f"{w['name']}: {line}")
        return found


def start_signals(ignored):
    """In a new program before it runs: SIGINT, SIGTERM and SIGHUP at their defaults but the ignored ones."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)


class Player:
    """One player's program folder (the program, a share of its own and, once it ran, its
    user folder) and the running program."""

    def __init__(self, name, work, build, size="1024x768", seed=None, language=None):
        self.name = name
        self.work = work
        self.folder = os.path.join(work, name)
        self.build = build
        self.size = size
        self.width, self.height = (int(v) for v in size.split("x"))
        self.seed = seed
        self.display = Display(size)
        self.process = None
        self.launches = 0
        self.output = None
        self.state_file = os.path.join(self.folder, "state.json")
        self.last = {}
        # The last frame whose state was read, and when it came.
        self.progress = (None, time.monotonic())
        # The hero's actions seen in the states read, for whoever clears it.
        self.actions = set()
        # The language the options choose; without one the program follows the system's (C.UTF-8: English).
        self.language = language
        self.texts = Language(build.share, language[:2] if language else "en")

    # --- the program ------------------------------------------------------------------
    def prepare(self):
        """A fresh program folder: the program and links to the built share."""
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        shutil.copy2(self.build.velmora, os.path.join(self.folder, "velmora"))
        subprocess.run([self.build.make_share, self.build.share, os.path.join(self.folder, "share")], check=True)

    def store_language(self):
        """Runs the program to its start menu and quits, then puts the player's language into the options
        it wrote, as chosen in that run."""
        self.launch()
        quit_program(self)
        path = os.path.join(self.user_folder(), "options.xml")
        with open(path) as f:
            options = f.read()
        with open(path, "w") as f:
            f.write(re.sub(r'(<Language locale=")[^"]*"', rf'\g<1>{self.language}"', options))

    def launch(self, ignored=()):
        """Starts the program on a display of its own and waits for the start menu. The signals that end
        it start as from a terminal, whatever this script inherited (nohup, a background job), or ignored
        when listed."""
        for attempt in (1, 2):
            self.launches += 1
            self.display.start()
            self.output = os.path.join(self.folder, f"out-{self.launches}.txt")
            with contextlib.suppress(FileNotFoundError):
                os.remove(self.state_file)
            self.last = {}
            self.progress = (None, time.monotonic())
            env = dict(os.environ, DISPLAY=self.display.name, VELMORA_STATE_FILE=self.state_file, VELMORA_FRAME_MS=FRAME_MS,
                       ALSOFT_DRIVERS="null", LANG="C.UTF-8")
            if self.seed is not None:
                env["VELMORA_SEED"] = str(self.seed)
            with open(self.output, "w") as out:
                self.process = subprocess.Popen([os.path.join(self.folder, "velmora")], cwd="/tmp", env=env,
                                                stdout=out, stderr=subprocess.STDOUT,
                                                preexec_fn=lambda: start_signals(ignored))
            try:
                self.wait("the start menu", lambda s: s["shown_windows"] & START_MENU and s["game_state"] == 0,
                          limit=120)
                return
            except StepFailed:
                # Now and then a new display refuses a connection: that is the machine's, not the program's.
                if attempt == 2 or "open X display" not in self.read_output():
                    raise
                log(f"{self.name}: the display refused the program; once more")
                self.stop()

    def running(self):
        return self.process is not None and self.process.poll() is None

    def ended(self, limit=60):
        """Waits for the program to end by itself; its exit code."""
        try:
            code = self.process.wait(limit)
        except subprocess.TimeoutExpired:
            raise StepFailed(f"{self.name}: the program did not end")
        self.display.stop()
        return code

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None
        self.display.stop()

    def read_output(self):
        try:
            with open(self.output, errors="replace") as f:
                return f.read()
        except (OSError, TypeError):
            return ""

    def user_folder(self):
        return os.path.join(self.folder, ".velmora")

    # --- what the player sees -----------------------------------------------------------
    def state(self):
        """The last state the program wrote; the one before when the file is unreadable."""
        try:
            with open(self.state_file) as f:
                self.last = json.load(f)
        except (OSError, ValueError):
            pass
        self.actions.add(self.last.get("player", {}).get("action"))
        if self.last.get("frame") != self.progress[0]:
            self.progress = (self.last.get("frame"), time.monotonic())
        return self.last

    def check_progress(self):
        """Fails when the running program wrote no new state for STALL_SECONDS, with the stacks of its threads."""
        frame, since = self.progress
        if not self.running() or time.monotonic() - since <= STALL_SECONDS:
            return
        stacks = backtrace(self, os.path.join(self.folder, f"stacks-{self.launches}.txt"))
        raise StepFailed(f"{self.name}: the program wrote no new state for {STALL_SECONDS} s (its last: frame {frame}); "
                         f"the stacks of its threads: {stacks}")

    def wait(self, what, predicate, limit=60):
        """Waits until the predicate holds for the program's state; that state."""
        deadline = Deadline(self, limit)
        while True:
            if self.process is not None and self.process.poll() is not None:
                raise StepFailed(f"{self.name} ended (exit code {self.process.returncode}) while waiting for {what}")
            s = self.state()
            try:
                if s and predicate(s):
                    return s
            except (KeyError, TypeError, IndexError):
                pass
            if deadline.passed():
                raise StepFailed(f"{self.name}: no {what} within {deadline}")
            time.sleep(0.05)

    def frames(self, n=2):
        """Waits until the program ran n frames that began after the call, so that it has read the input
        sent before. The state comes every few frames: the first new one may be of the frame that ran
        during the call."""
        start = self.state().get("frame", 0)
        running = self.wait("a new frame", lambda s: s["frame"] > start)["frame"]
        self.wait(f"{n} frames", lambda s: s["frame"] >= running + n)

    def widget(self, name, s=None):
        """The visible widget of that name, None when it does not show."""
        for w in (s or self.state()).get("widgets", []):
            if w["name"] == name:
                return w
        return None

    def widgets(self, prefix, s=None):
        return [w for w in (s or self.state()).get("widgets", []) if w["name"].startswith(prefix)]

    def shows(self, name, s=None):
        return self.widget(name, s) is not None

    @staticmethod
    def centre(widget):
        left, top, right, bottom = widget["rect"]
        return (left + right) // 2, (top + bottom) // 2

    def me(self, s=None):
        return (s or self.state()).get("player", {})

    def items(self, s=None):
        return self.me(s).get("items", [])

    def item_at(self, place, s=None):
        for item in self.items(s):
            if item["place"] == place:
                return item
        return None

    def objects(self, s=None):
        return (s or self.state()).get("objects", [])

    def object(self, oid, s=None):
        for o in self.objects(s):
            if o["id"] == oid:
                return o
        return None

    def quest(self, table, s=None):
        for q in (s or self.state()).get("quests", []):
            if q["table"] == table:
                return q
        return {"state": -1, "description": ""}

    def pixel_of(self, x, y, height=0.0, s=None):
        """The pixel where a ground point shows, by the camera of the state; None behind the camera."""
        camera = (s or self.state()).get("camera")
        if not camera:
            return None
        m = camera["matrix"]
        scale = camera["scale"]
        p = (x * scale, height * scale, y * scale, 1.0)
        clip = [sum(m[row * 4 + col] * p[col] for col in range(4)) for row in range(4)]
        if clip[3] <= 0:
            return None
        left, top, width, height_px = camera["viewport"]
        return (int(left + (0.5 + 0.5 * clip[0] / clip[3]) * width),
                int(top + (0.5 - 0.5 * clip[1] / clip[3]) * height_px))

    def on_screen(self, pixel, margin=40):
        return pixel is not None and margin <= pixel[0] < self.width - margin and margin <= pixel[1] < self.height - margin

    def free(self, pixel, s=None, margin=30):
        """The pixel lies on the game field, away from every widget that takes clicks."""
        if not self.on_screen(pixel, margin):
            return False
        x, y = pixel
        for w in (s or self.state()).get("widgets", []):
            if w["through"] or w["name"] in ("GameScreen", "MainMenu"):
                continue
            left, top, right, bottom = w["rect"]
            if left - margin <= x < right + margin and top - margin <= y < bottom + margin:
                return False
        return True

    # --- mouse and keyboard ------------------------------------------------------------------
    def x(self, *args):
        result = subprocess.run(["xdotool", *[str(a) for a in args]], env=dict(os.environ, DISPLAY=self.display.name),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            raise StepFailed(f"{self.name}: xdotool {' '.join(map(str, args))}: {result.stdout.strip()}")

    def move(self, x, y):
        self.x("mousemove", x, y)

    def click(self, x, y, button=1, settle=True):
        """Moves there, lets the program see the mouse there, clicks and lets it see the click."""
        self.move(x, y)
        self.frames(2)
        self.x("click", button)
        if settle:
            self.frames(2)

    def key(self, *keys):
        self.x("key", "--delay", 60, *keys)
        self.frames(2)

    def type(self, text):
        self.x("type", "--delay", 60, "--", text)
        self.frames(2)

    def click_widget(self, name, button=1, limit=30, settle=True):
        w = self.wait(f"the widget {name}", lambda s: self.widget(name, s) is not None, limit=limit)
        x, y = self.centre(self.widget(name, w))
        self.click(x, y, button, settle)

    def replace_text(self, name, text):
        """Clicks into the edit box, removes its text and types the new one."""
        self.click_widget(name)
        self.x("key", "End")
        for _ in range(len(self.widget(name)["text"]) + 2):
            self.x("key", "BackSpace")
        self.type(text)
        self.wait(f"'{text}' in {name}", lambda s: self.widget(name, s)["text"] == text, limit=10)

    def shown_windows_become(self, what, action, predicate, limit=30):
        """Runs the action and waits until the shown windows pass the test."""
        action()
        return self.wait(what, lambda s: predicate(s["shown_windows"]), limit=limit)

    # --- screenshots and logs -----------------------------------------------------------------
    def screenshot(self, path):
        """Saves the screen as PNG; fails for a blank picture."""
        if self.display.name is None:
            return None
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=dict(os.environ, DISPLAY=self.display.name),
                             stdout=subprocess.PIPE, check=False)
        subprocess.run(["convert", "xwd:-", path], input=xwd.stdout, check=False)
        colours = subprocess.run(["convert", path, "-format", "%k", "info:"], stdout=subprocess.PIPE, text=True,
                                 check=False).stdout.strip()
        if not colours.isdigit() or int(colours) <= 20:
            raise StepFailed(f"{self.name}: the picture {path} is blank ({colours} colours)")
        return path

    def problems(self):
        """The lines of the program's output that report an error or a warning."""
        found = []
        for n in range(1, self.launches + 1):
            path = os.path.join(self.folder, f"out-{n}.txt")
            with contextlib.suppress(OSError), open(path, errors="replace") as f:
                found += [f"{self.name} out-{n}: {line.rstrip()}" for line in f if PROBLEM.search(line)]
        return found


class Build:
    def __init__(self, velmora, make_share, share):
        self.velmora = velmora
        self.make_share = make_share
        self.share = share


class Session:
    """Steps of a session: each is named, timed and ends with a screenshot of every running
    program; a failing one names itself, keeps its screenshots and ends the session."""

    def __init__(self, work, players):
        self.work = work
        self.players = players
        self.number = 0
        self.started = time.monotonic()
        shutil.rmtree(os.path.join(work, "screenshots"), ignore_errors=True)
        os.makedirs(os.path.join(work, "screenshots"))
        # No program or display outlives the session, however it ends.
        atexit.register(self.close)
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    def shot(self, player, label):
        # The state of a frame is written before the frame shows: the picture waits for the next ones.
        with contextlib.suppress(StepFailed):
            player.frames(3)
        return player.screenshot(os.path.join(self.work, "screenshots", f"{label}-{player.name}.png"))

    @contextlib.contextmanager
    def step(self, name, shoot=None):
        self.number += 1
        label = f"{self.number:02d}-" + re.sub(r"[^a-z0-9]+", "_", name.lower()).strip("_")
        log(f"== step {self.number}: {name}")
        began = time.monotonic()
        try:
            yield
            for player in shoot if shoot is not None else self.players:
                if player.running():
                    self.shot(player, label)
            for player in self.players:
                if player.running():
                    found = player.texts.misplaced(player.state())
                    check(not found, f"{player.name} shows ids or untranslated texts: {found}")
        except Exception as error:  # noqa: BLE001 - any fault of the driver fails the step too
            log(f"FAIL in step {self.number} ({name}): {type(error).__name__}: {error}")
            for player in self.players:
                if player.running():
                    with contextlib.suppress(StepFailed):
                        log(f"   screenshot kept: {self.shot(player, label + '-FAILED')}")
                log(f"--- last lines of {player.name}:")
                log("\n".join(player.read_output().splitlines()[-40:]))
            self.close()
            sys.exit(1)
        log(f"   {time.monotonic() - began:.1f} s")

    def close(self):
        for player in self.players:
            player.stop()

    def finish(self):
        """Lists every warning and error of the programs' output; errors fail the session."""
        log(f"the session took {self.elapsed():.0f} s")
        problems = [line for player in self.players for line in player.problems()]
        for line in problems:
            log(f"log: {line}")
        errors = [line for line in problems if FAILURE.search(line.split(": ", 1)[1])]
        if errors:
            log(f"FAIL: {len(errors)} error lines in the programs' output")
            sys.exit(1)
        log("OK")

    def elapsed(self):
        return time.monotonic() - self.started


def check(condition, message):
    if not condition:
        raise StepFailed(message)


# --- the start screen --------------------------------------------------------------------------

def choose_row(player, widget, text):
    """Clicks the row of the list box that shows the text."""
    def row(s):
        w = player.widget(widget, s)
        return next((r for r in w["rows"] if r["text"] == text and "rect" in r), None) if w else None

    s = player.wait(f"the row {text} of {widget}", row, limit=20)
    left, top, right, bottom = row(s)["rect"]
    player.click((left + right) // 2, (top + bottom) // 2)
    player.wait(f"{text} chosen in {widget}", lambda s: row(s)["selected"], limit=10)


def create_hero(player, name, class_name="Warrior", button="NewCharButton"):
    """Makes a new hero through the character creation, opened by "Create" below the savegame list
    or, without any savegame, by "Single player" (which then starts the game)."""
    player.wait("the start menu", lambda s: s["shown_windows"] & START_MENU)
    player.click_widget(button)
    player.wait("the character creation", lambda s: s["shown_windows"] & CHAR_CREATE)
    choose_row(player, "ClassList", class_name)
    player.click_widget("NameBox")
    player.type(name)
    player.wait(f"the name {name}", lambda s: player.widget("NameBox", s)["text"] == name, limit=10)
    player.click_widget("CharCreateButton")
    player.wait("the hero made", lambda s: s["save_file"].endswith(f"/{name}.sav") and not s["shown_windows"] & CHAR_CREATE)


def choose_hero(player, name):
    """Clicks the hero's row in the savegame list."""
    def row(s):
        return next((w for w in player.widgets("", s) if w["name"].endswith("SaveItemName") and w["text"] == name), None)

    s = player.wait(f"{name} in the savegame list", row, limit=20)
    player.click(*player.centre(row(s)))
    player.wait(f"{name} chosen", lambda s: s["save_file"].endswith(f"/{name}.sav"), limit=10)


def in_game(s):
    me = s.get("player", {})
    return (s["game_state"] == GAME_RUNNING and s["sheet"] == 2 and bool(me.get("region")) and "camera" in s
            and me.get("region_id") == s["scene_region_id"])


def start_single_player(player):
    player.click_widget("SinglePlayerButton")
    return player.wait("the game", in_game, limit=90)


def host_game(player, port, players=3):
    player.click_widget("ServerHostButton")
    player.wait("the host window", lambda s: s["shown_windows"] & HOST_GAME)
    player.replace_text("PlayerNumberBox", str(players))
    player.replace_text("HostPortBox", str(port))
    player.click_widget("HostGameStartButton")
    return player.wait("the hosted game", lambda s: in_game(s) and s["server"] and not s["single_player"], limit=90)


def join_game(player, port, host="127.0.0.1"):
    player.click_widget("ServerJoinButton")
    player.wait("the join window", lambda s: s["shown_windows"] & JOIN_GAME)
    player.replace_text("HostnameBox", host)
    player.replace_text("PortBox", str(port))
    player.click_widget("JoinGameStartButton")
    return player.wait("the joined game", lambda s: in_game(s) and not s["server"], limit=90)


def save_and_exit(player):
    """Escape closes the open windows, then asks; "Ok" saves and brings the start menu back."""
    deadline = Deadline(player, 30)
    while not player.state()["shown_windows"] & SAVE_EXIT:
        if deadline.passed():
            raise StepFailed(f"{player.name}: Escape does not ask to save and exit")
        player.key("Escape")
        player.frames(4)
    player.click_widget("GameExitConfirmButton")
    return player.wait("the start menu after the game", lambda s: s["game_state"] == 0 and s["shown_windows"] & START_MENU
                       and "player" not in s, limit=60)


def close_window(player):
    """Asks the program's window to close as a window manager's close button does; the program's exit code."""
    request_close(player)
    return player.ended()


def request_close(player):
    """Sends the program's window the close request of a window manager's close button (the program named by
    VELMORA_CLOSEWINDOW sends it)."""
    closewindow = os.environ.get("VELMORA_CLOSEWINDOW")
    check(bool(closewindow), "VELMORA_CLOSEWINDOW names no program that sends a window the close request")
    env = dict(os.environ, DISPLAY=player.display.name)
    window = subprocess.run(["xdotool", "search", "--name", "^Velmora$"], env=env, stdout=subprocess.PIPE, text=True,
                            check=False).stdout.split()
    check(bool(window), f"{player.name}: no window named Velmora")
    subprocess.run([closewindow, window[0]], env=env, check=True)


def quit_program(player):
    player.click_widget("EndGameButton", settle=False)
    code = player.ended()
    check(code == 0, f"{player.name} ended with exit code {code}")


# --- the game field ----------------------------------------------------------------------------------

def distance(a, b):
    return math.hypot(a["x"] - b["x"], a["y"] - b["y"])


def ground_point_towards(player, tx, ty, s, longest=8.0):
    """A free pixel of the ground on the way from the hero to the point, as far along as shows."""
    me = player.me(s)
    dx, dy = tx - me["x"], ty - me["y"]
    d = math.hypot(dx, dy)
    if d < 0.1:
        return None
    step = min(d, longest)
    while step > 0.7:
        pixel = player.pixel_of(me["x"] + dx / d * step, me["y"] + dy / d * step, 0.0, s)
        if player.free(pixel, s):
            return pixel
        step *= 0.75
    return None


def walk_towards(player, tx, ty, s):
    """One click on the ground towards the point; false when no free ground shows on the way."""
    pixel = ground_point_towards(player, tx, ty, s)
    if pixel is None:
        return False
    player.click(*pixel)
    return True


def walk_to(player, tx, ty, near=1.5, limit=120):
    """Clicks the ground towards the point until the hero stands near it."""
    deadline = Deadline(player, limit)
    while True:
        s = player.state()
        me = player.me(s)
        if math.hypot(tx - me["x"], ty - me["y"]) <= near:
            return s
        if deadline.passed():
            raise StepFailed(f"{player.name}: did not reach ({tx:.0f}, {ty:.0f}), stands at ({me['x']:.0f}, {me['y']:.0f})")
        walk_towards(player, tx, ty, s)
        player.frames(8)


def walk_to_region(player, region, exit_place=None, limit=180):
    """Walks through the exit to the region, by the exit of the hero's region (a server knows them)
    or the place given; returns once the scene of the region shows."""
    deadline = Deadline(player, limit)
    while True:
        s = player.state()
        me = player.me(s)
        if me.get("region") == region and in_game(s):
            return s
        if deadline.passed():
            raise StepFailed(f"{player.name}: not in the {region}, but in the {me.get('region')}")
        if in_game(s):
            place = exit_place
            for e in s["region"]["exits"]:
                if e["destination"] == region:
                    place = (e["x"], e["y"])
            check(place is not None, f"{player.name}: no way from the {me.get('region')} to the {region}")
            walk_towards(player, place[0], place[1], s)
        player.frames(8)


def point_at(player, object_id, limit=2.0):
    """Moves the mouse over the object until the game names it as hovered; false when it did not."""
    deadline = Deadline(player, limit)
    while not deadline.passed():
        s = player.state()
        o = player.object(object_id, s)
        if o is None or not player.free(o.get("pixel"), s, margin=10):
            return False
        if s["hovered_object"] == object_id:
            return True
        player.move(*o["pixel"])
        player.frames(2)
    return False


def click_object(player, object_id, button=1):
    """Points at the object and clicks it; false when the mouse could not point at it."""
    if not point_at(player, object_id):
        return False
    player.x("click", button)
    player.frames(2)
    return True


def objects_of(player, subtype, s=None):
    return [o for o in player.objects(s) if o["subtype"] == subtype]


def approach(player, target, s):
    """Walks towards an object that does not show on the free game field."""
    if not player.free(target.get("pixel"), s, margin=10):
        walk_towards(player, target["x"], target["y"], s)
        player.frames(6)
        return False
    return True


# --- conversations ---------------------------------------------------------------------------------

def talk_to(player, subtype, limit=90):
    """Walks to the creature and clicks it until the conversation starts."""
    deadline = Deadline(player, limit)
    while True:
        s = player.state()
        if player.me(s).get("dialogue"):
            return s
        if deadline.passed():
            raise StepFailed(f"{player.name}: no conversation with the {subtype}")
        found = objects_of(player, subtype, s)
        check(found, f"{player.name}: no {subtype} in the {player.me(s).get('region')}")
        if approach(player, found[0], s) and click_object(player, found[0]["id"]):
            with contextlib.suppress(StepFailed):
                player.wait("the conversation", lambda s: player.me(s)["dialogue"] != 0, limit=15)


def answers(player, s=None):
    return {w["text"]: w for w in player.widgets("AnswerLabel", s)}


def read_until(player, condition, what, limit=90):
    """Clicks the lower bar, which reads the shown text, until the condition holds."""
    deadline = Deadline(player, limit)
    while True:
        s = player.state()
        if condition(s):
            return s
        if deadline.passed():
            raise StepFailed(f"{player.name}: no {what} in the conversation")
        bar = player.widget("DialogueLowerBar", s)
        if bar is not None and not player.shows("QuestionWindow", s):
            left, top, right, _ = bar["rect"]
            player.click((left + right) // 2, top + 6)
        player.frames(6)


def answer(player, text):
    """Reads on until the question offers the answer, then clicks it."""
    s = read_until(player, lambda s: text in answers(player, s), f"answer '{text}'")
    player.click(*player.centre(answers(player, s)[text]))
    player.wait(f"the answer '{text}' taken", lambda s: text not in answers(player, s), limit=20)


def end_conversation(player):
    """Reads to the end, saying goodbye when asked."""
    deadline = Deadline(player, 90)
    while player.me().get("dialogue"):
        if deadline.passed():
            raise StepFailed(f"{player.name}: the conversation does not end")
        s = player.state()
        goodbye = player.texts.text("Goodbye.")
        if goodbye in answers(player, s):
            answer(player, goodbye)
        else:
            read_until(player, lambda s: not player.me(s).get("dialogue") or goodbye in answers(player, s),
                       "end", limit=60)
    return player.wait("the control panel", lambda s: s["shown_windows"] & CONTROL_PANEL, limit=20)


# --- windows ---------------------------------------------------------------------------------------

def toggle_window(player, key, bit, shown=True):
    if bool(player.state()["shown_windows"] & bit) != shown:
        player.key(key)
    return player.wait(f"the window {bit:#x} {'shown' if shown else 'closed'}",
                       lambda s: bool(s["shown_windows"] & bit) == shown, limit=15)


def tooltip_text(player, widget, limit=15):
    """Points at the widget and waits for the tooltip the game shows for it."""
    before = {w["name"]: w["text"] for w in player.widgets("Tooltip__")}
    player.move(*player.centre(player.widget(widget)))
    s = player.wait(f"the tooltip of {widget}",
                    lambda s: any(w["text"] and before.get(w["name"]) != w["text"] for w in player.widgets("Tooltip__", s)),
                    limit=limit)
    return [w["text"] for w in player.widgets("Tooltip__", s) if w["text"] and before.get(w["name"]) != w["text"]]


def read_journal(player, quest, text):
    """Clicks the quest in the open quest journal and waits for its description to say the text."""
    choose_row(player, "QuestList", quest)
    player.wait(f"'{text}' in the journal", lambda s: text in player.widget("QuestDescription", s)["text"], limit=10)


# --- fights ----------------------------------------------------------------------------------------

KILLS = "Mara the trader asks you to kill five goblins in the forest east of town. Killed: $1 of 5."
KILLS_DONE = "Five goblins are dead. Go back to Mara the trader in Elmfield and tell her."


def kills(player, s=None, quest="goblins"):
    """The kills the quest journal counts ("Killed: n of 5" in English; 5 once it says the goal is met)."""
    if player.texts.text(KILLS_DONE) in player.quest(quest, s)["description"]:
        return 5
    before = player.texts.text(KILLS).split("$1")[0]
    found = re.search(re.escape(before[-12:]) + r"(\d+)", player.quest(quest, s)["description"])
    return int(found.group(1)) if found else 0


def hostiles(player, s, around=None):
    """Living hostile creatures, nearest to the place (the hero's by default) first; a chief counts as farther,
    so that its pack is fought first."""
    me = around or player.me(s)
    found = [o for o in player.objects(s) if o.get("hostile") and o["state"] == STATE_ACTIVE and o["health"] > 0]
    return sorted(found, key=lambda o: distance(o, me) + (12 if o["subtype"].endswith("chief") else 0))


def potion_keys(player, s):
    """The belt keys of healing draughts."""
    return [str(i["place"] - BELT + 1) for i in player.items(s)
            if BELT <= i["place"] < BELT + 5 and i["subtype"].endswith("heal")]


class Fight:
    """A fight of one hero: the nearest goblin is clicked with the button until it dies, a draught is
    drunk from the belt when health runs low, loot near the hero is picked up between the fights.
    A hero that dies rises again at the region's revival place and fights on."""

    def __init__(self, player, button=1, drink_below=0.5, max_deaths=6, pick_up=True, log_to=log, leader=None):
        self.player = player
        # The player whose nearest foes this hero takes on, so that a party fights one pack together.
        self.leader = leader
        self.button = button
        self.drink_below = drink_below
        self.max_deaths = max_deaths
        self.pick_up = pick_up
        self.log = log_to
        self.deaths = 0
        self.drunk = 0
        self.picked = []
        self.actions = player.actions
        self.dead = False
        self.missed = {}

    def run(self, done, what, limit=300):
        """Fights until done(state) holds."""
        deadline = Deadline(self.player, limit)
        while True:
            s = self.player.state()
            if done(s):
                return s
            if deadline.passed():
                raise StepFailed(f"{self.player.name}: no {what} within {deadline} "
                                 f"(kills {kills(self.player, s)}, deaths {self.deaths})")
            self.step(s)

    def step(self, s):
        p = self.player
        me = p.me(s)
        if not in_game(s):
            p.frames(4)
            return
        if me["state"] != STATE_ACTIVE or me["health"] <= 0:
            if not self.dead:
                self.dead = True
                self.deaths += 1
                self.log(f"   {p.name} died ({self.deaths})")
                check(self.deaths <= self.max_deaths, f"{p.name} died {self.deaths} times")
            p.frames(10)
            return
        self.dead = False
        keys = potion_keys(p, s)
        if keys and me["health"] < self.drink_below * me["max_health"]:
            health = me["health"]
            p.key(keys[0])
            with contextlib.suppress(StepFailed):
                p.wait("the draught", lambda t: p.me(t)["health"] > health or not p.me(t)["state"] == STATE_ACTIVE,
                       limit=5)
                self.drunk += 1
                self.log(f"   {p.name} drank a draught ({health:.0f} of {me['max_health']:.0f} health)")
            return
        lead = self.leader.me(self.leader.last) if self.leader not in (None, p) else None
        foes = hostiles(p, s, around=lead if lead and lead.get("region") == me.get("region") else None)
        near = [o for o in foes if distance(o, me) < 7]
        if self.pick_up and not near and self.collect(s):
            return
        if not foes:
            p.frames(10)
            return
        target = foes[0]
        if approach(p, target, s):
            click_object(p, target["id"], self.button)
            p.frames(4)

    def collect(self, s):
        """Picks up the nearest item on the ground within reach; false when there is none."""
        p = self.player
        me = p.me(s)
        drops = sorted((d for d in s.get("drops", []) if distance(d, me) < 10 and self.missed.get(d["id"], 0) < 3),
                       key=lambda d: distance(d, me))
        for drop in drops:
            pixel = drop.get("pixel")
            if not p.free(pixel, s, margin=10):
                continue
            p.move(*pixel)
            try:
                p.wait("the item under the mouse", lambda t: t["hovered_item"] == drop["id"], limit=2)
                p.x("click", 1)
                p.wait("the item picked up", lambda t: all(d["id"] != drop["id"] for d in t.get("drops", [])), limit=10)
                self.picked.append(drop["subtype"])
                self.log(f"   {p.name} picked up {drop['subtype']}")
            except StepFailed:
                # An item the hero cannot reach or carry is left after a few tries.
                self.missed[drop["id"]] = self.missed.get(drop["id"], 0) + 1
            return True
        return False


# --- several players -------------------------------------------------------------------------------

def free_port():
    """A free UDP port of the machine's choosing."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def names_in_game(player, s=None):
    return sorted(p["name"] for p in (s or player.state()).get("players", []))


def seen_position(viewer, player_id, s=None):
    o = viewer.object(player_id, s)
    return (o["x"], o["y"]) if o else None


class KillCount:
    """The hostile creatures of a player's region that died while the player looked on."""

    def __init__(self, viewer):
        self.viewer = viewer
        self.region = None
        self.alive = set()
        self.dead = set()

    def update(self, s=None):
        s = s or self.viewer.state()
        region = self.viewer.me(s).get("region")
        alive = {o["id"] for o in self.viewer.objects(s) if o.get("hostile") and o["state"] == STATE_ACTIVE
                 and o["health"] > 0}
        if region == self.region:
            self.dead |= self.alive - alive
        self.region = region
        self.alive = alive
        return len(self.dead)


def walk_together(players, region, exit_place=None, limit=180):
    """Every player walks towards the exit to the region at once, one click each in turn."""
    deadline = Deadline(players, limit)
    while True:
        waiting = [p for p in players if not (p.me().get("region") == region and in_game(p.state()))]
        if not waiting:
            return
        if deadline.passed():
            raise StepFailed(f"{', '.join(p.name for p in waiting)} not in the {region}")
        for p in waiting:
            s = p.state()
            if not in_game(s) or p.me(s).get("region") == region:
                continue
            place = next(((e["x"], e["y"]) for e in s["region"]["exits"] if e["destination"] == region), exit_place)
            check(place is not None, f"{p.name}: no way to the {region}")
            walk_towards(p, place[0], place[1], s)
        players[0].frames(4)


def fight_together(players, done, what, limit=400, log_to=log, max_deaths=6):
    """Every player fights on the game field at once, one look each in turn, until done() holds."""
    fights = {p.name: Fight(p, log_to=log_to, max_deaths=max_deaths, leader=players[0]) for p in players}
    deadline = Deadline(players, limit)
    while not done(fights):
        if deadline.passed():
            raise StepFailed(f"no {what} within {deadline}: " + ", ".join(
                f"{f.player.name} {sorted(a for a in f.actions if a)} deaths {f.deaths}" for f in fights.values()))
        for fight in fights.values():
            fight.step(fight.player.state())
    return fights


def desync(host, client):
    """What the client's copy of its region shows otherwise than the host's, when both stand in one
    region: creatures missing or left over, living on one side only, or more than two units apart.
    Empty when they agree."""
    hs, cs = host.state(), client.state()
    if host.me(hs).get("region") != client.me(cs).get("region"):
        return ["the host stands in another region"]
    mine = {o["id"]: o for o in host.objects(hs) if o["type"] in ("PLAYER", "MONSTER")}
    theirs = {o["id"]: o for o in client.objects(cs) if o["type"] in ("PLAYER", "MONSTER")}
    found = []
    for oid in sorted(set(mine) | set(theirs)):
        a, b = mine.get(oid), theirs.get(oid)
        if a is None or b is None:
            alive = (a or b)["state"] == STATE_ACTIVE
            if alive:
                found.append(f"{(a or b)['subtype']} {oid} only on the {'host' if b is None else 'client'}")
            continue
        if (a["state"] == STATE_ACTIVE) != (b["state"] == STATE_ACTIVE):
            found.append(f"{a['subtype']} {oid}: state {a['state']} on the host, {b['state']} on the client")
        elif a["state"] == STATE_ACTIVE and distance(a, b) > 2.0:
            found.append(f"{a['subtype']} {oid}: ({a['x']:.1f}, {a['y']:.1f}) on the host, "
                         f"({b['x']:.1f}, {b['y']:.1f}) on the client")
    return found


def agree(host, client, limit=20):
    """Waits until the client's copy agrees with the host; fails with the differences."""
    deadline = Deadline([host, client], limit)
    while True:
        found = desync(host, client)
        if not found:
            return
        if deadline.passed():
            raise StepFailed(f"{client.name} sees the region otherwise than the host: " + "; ".join(found[:6]))
        client.frames(10)


def rss_kib(player):
    """The resident memory of the player's program in KiB."""
    with open(f"/proc/{player.process.pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def backtrace(player, path):
    """Writes the stacks of the player's running program to path (gdb attaches for a moment); the path."""
    with open(path, "w") as out:
        subprocess.run(["gdb", "-p", str(player.process.pid), "-batch", "-ex", "thread apply all bt"],
                       stdout=out, stderr=subprocess.STDOUT, timeout=120, check=False)
    return path
