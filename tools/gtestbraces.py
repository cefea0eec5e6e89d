#!/usr/bin/env python3
"""Fails on a Google Test assertion (EXPECT_..., ASSERT_...) that is the body of an `if` without
braces. The macro is an if-else of its own: GCC's -Wdangling-else rejects the pair, and so does the
build with GCC and VELMORA_WERROR, while clang does not see it through the macro's guard.
Usage: tools/gtestbraces.py [folder...] (default: tests bench fuzz)."""

import os
import re
import sys

IF = re.compile(r"\bif\s*(?:constexpr\s*)?\(")
ASSERTION = re.compile(r"\s*(?:EXPECT|ASSERT)_[A-Z0-9_]*\s*\(")
ELSE = re.compile(r"\s*else\b")
LITERAL = re.compile(r'R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/', re.S)


def blank(match):
    """The literal or comment as spaces, its line breaks kept, so that offsets and lines stay."""
    return re.sub(r"[^\n]", " ", match.group(0))


def skip(code, start, depth, stop):
    """The offset after the first of the characters stop outside brackets opened after start, or -1."""
    for offset in range(start, len(code)):
        if depth == 0 and code[offset] in stop:
            return offset + 1
        if code[offset] in "([{":
            depth += 1
        elif code[offset] in ")]}":
            depth -= 1
            if depth == 0 and code[offset] in stop:
                return offset + 1
    return -1


def unbraced(path):
    """The lines of the ifs whose body is an assertion without braces and with no else after it."""
    with open(path, encoding="utf-8", errors="replace") as f:
        code = LITERAL.sub(blank, f.read())
    for match in IF.finditer(code):
        condition = skip(code, match.end(), 1, ")")
        if condition < 0 or not ASSERTION.match(code, condition):
            continue
        # An else of the outer if pairs the macro's own if-else off: only a lone if is ambiguous.
        body = skip(code, condition, 0, ";")
        if body >= 0 and not ELSE.match(code, body):
            yield code.count("\n", 0, match.start()) + 1


def main():
    folders = sys.argv[1:] or ["tests", "bench", "fuzz"]
    found = []
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(root, name)
                    found += [f"{path}:{line}: an assertion under an if without braces" for line in unbraced(path)]
    for entry in sorted(found):
        print(entry)
    if found:
        print("Put the assertion in braces: GCC's -Wdangling-else refuses it (tools/gtestbraces.py).")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
