#!/usr/bin/env python3
"""Compares the figures of a benchmark run (Google Benchmark's console output) with the goals of
the host's frame, the transport's coder and the map generation, and prints one line: the goals
met, or which are missed by how much. A note, not a check: a loaded machine misses goals that an
idle one meets, so it always ends with 0 once it could read the run.

Usage: benchgoals.py <benchmark output>"""

import re
import sys

# (benchmark name, figure, largest value, what it is, unit): the figure is "cpu" (the CPU time per
# iteration, in microseconds) or a counter.
GOALS = [
    ("BM_WorldUpdate500Goblins8Players/0", "cpu", 500.0, "World::update, 500 goblins crowded", "us"),
    ("BM_WorldUpdateGoblins8Players/2000", "cpu", 2500.0, "World::update, 2000 goblins", "us"),
    ("BM_TransportCompressDatagram", "cpu", 5.0, "compressing and decompressing a datagram", "us"),
    ("BM_FightBytesPerClientSecond/0", "wire_bytes_per_client_second", 7450.0, "wire bytes per client and second",
     "B"),
    ("BM_GenerateForestFirst/32", "first_over_median", 2.0, "first forest of a process (the game's size) over the median", "x"),
    ("BM_GenerateForestFirst/90", "first_over_median", 2.0, "first 90-cell forest of a process over the median", "x"),
    ("BM_GenerateForestFirst/256", "first_over_median", 2.0, "first 256-cell forest over the median", "x"),
]

UNITS = {"ns": 0.001, "us": 1.0, "ms": 1000.0, "s": 1000000.0}
SUFFIXES = {"k": 1e3, "M": 1e6, "G": 1e9, "m": 1e-3, "u": 1e-6, "n": 1e-9}


def number(text):
    """A counter as Google Benchmark prints it: 6.50403k, 0.15, 1.2M."""
    if text and text[-1] in SUFFIXES:
        return float(text[:-1]) * SUFFIXES[text[-1]]
    return float(text)


def read(lines):
    """Per benchmark name (without the iteration and time suffixes): the CPU time in microseconds
    and the counters."""
    runs = {}
    row = re.compile(r"^(BM_\S+)\s+([\d.]+) (ns|us|ms|s)\s+([\d.]+) (ns|us|ms|s)\s+\d+(.*)$")
    for line in lines:
        match = row.match(line.strip())
        if not match:
            continue
        name = re.sub(r"/(iterations|manual_time|real_time|min_time)(:[^/]*)?", "", match.group(1))
        figures = {"cpu": float(match.group(4)) * UNITS[match.group(5)]}
        for key, value in re.findall(r"(\w+)=([\d.]+[kMGmun]?)", match.group(6)):
            figures[key] = number(value)
        runs[name] = figures
    return runs


def show(value, unit):
    if unit == "x":
        return "%.2f x" % value
    if unit == "B":
        return "%.2f KB" % (value / 1000.0)
    return "%.4g %s" % (value, unit)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
            runs = read(log)
    except OSError as error:
        print("benchmark goals: cannot read %s: %s" % (sys.argv[1], error.strerror))
        return 0
    missed = []
    unknown = []
    for name, figure, limit, what, unit in GOALS:
        value = runs.get(name, {}).get(figure)
        if value is None:
            unknown.append(what)
        elif value > limit:
            missed.append("%s %s (goal %s)" % (what, show(value, unit), show(limit, unit)))
    if missed:
        line = "benchmark goals missed (a note, not a failure; a loaded machine misses some): " + "; ".join(missed)
    else:
        line = "benchmark goals met"
    if unknown:
        line += "; not in the run: " + ", ".join(unknown)
    print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
