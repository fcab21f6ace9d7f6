#!/usr/bin/python3
"""Which lines the content script takes for tongue twisters, and of which sounds: one line of
stdin a line to measure, answered one a line as the sounds it plays against each other, blank
where it is no twister.

    scripts/content/twisters.py pl-PL < lines.txt
"""

import os
import sys

import generate
from sources import SCRIPT_SOURCES


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in SCRIPT_SOURCES:
        sys.stderr.write("usage: twisters.py <%s> < lines\n" % "|".join(sorted(SCRIPT_SOURCES)))
        return 2
    os.environ["LC_ALL"] = "C.UTF-8"
    lines = [l.strip() for l in sys.stdin if l.strip()]
    for sounds in generate.twister_sounds(sys.argv[1], lines):
        print(" ".join(sounds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
