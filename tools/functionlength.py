#!/usr/bin/env python3
"""Fails on a function of src/ longer than 150 lines, counted from the line of
its name to its closing brace. A lambda counts toward the function that holds
it. Usage: tools/functionlength.py [folder...] (default: src)."""

import json
import os
import subprocess
import sys

LIMIT = 150

# Functions allowed to be longer, each with its reason: "file:Scope::name".
EXCEPTIONS = {}


def functions(folders):
    command = ["ctags", "-R", "--languages=C++", "--kinds-C++=f", "--fields=+neKZ", "--output-format=json", "-o", "-"]
    output = subprocess.run(command + folders, check=True, capture_output=True, text=True).stdout
    for line in output.splitlines():
        tag = json.loads(line)
        # A lambda's tag lies inside the function that holds it, which counts its lines.
        if tag.get("scopeKind") == "function" or "end" not in tag:
            continue
        scope = tag.get("scope", "")
        name = f"{scope}::{tag['name']}" if scope else tag["name"]
        yield tag["path"], name, tag["line"], tag["end"] - tag["line"] + 1


def main():
    folders = sys.argv[1:] or ["src"]
    long_ones = []
    for path, name, line, length in functions(folders):
        key = f"{os.path.basename(path)}:{name}"
        if length > LIMIT and key not in EXCEPTIONS:
            long_ones.append(f"{path}:{line}: {name} has {length} lines (at most {LIMIT})")
    for entry in sorted(long_ones):
        print(entry)
    if long_ones:
        print("Split these functions into named steps or tables, or list one in EXCEPTIONS of tools/functionlength.py "
              "with its reason.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
