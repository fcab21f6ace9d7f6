#!/usr/bin/python3
"""Prints, as a Markdown table, how many items an assets folder holds per target language and
content need, read the way the App reads each bank (regional variants through their language
where the App shares the bank).

    scripts/content/counts.py assets
"""

import json
import os
import sys

LANGUAGES = json.load(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "data",
                                        "assets", "languages.json")))["languages"]
SHARED_SCRIPTS = {"en-GB": "en-US", "en-AU": "en-US", "de-AT": "de-DE", "es-MX": "es-ES"}
SHARED_DRILLS = {"en-GB": "en-US", "en-AU": "en-US"}
COLUMNS = ["scripts", "twisters", "drills", "pairs", "length", "phrases", "syllables", "boundary", "stress",
           "vocabulary"]


def load(root, relative):
    try:
        with open(os.path.join(root, relative), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def counts(root, code):
    row = dict.fromkeys(COLUMNS, 0)
    scripts = load(root, "scripts/scripts.%s.json" % SHARED_SCRIPTS.get(code, code)) or {"scripts": []}
    row["scripts"] = sum(1 for s in scripts["scripts"] if s.get("type", "reading") == "reading")
    row["twisters"] = sum(1 for s in scripts["scripts"] if s.get("type") == "twister")
    drills = load(root, "drill_content.%s.json" % SHARED_DRILLS.get(code, code)) or {"phonemes": []}
    row["drills"] = sum(len(p["sentences"]) for p in drills["phonemes"])
    pairs = load(root, "minimal_pairs.%s.json" % SHARED_DRILLS.get(code, code)) or {"sets": []}
    row["pairs"] = sum(len(s["pairs"]) for s in pairs["sets"] if s.get("kind") != "length")
    row["length"] = sum(len(s["pairs"]) for s in pairs["sets"] if s.get("kind") == "length")
    row["phrases"] = len((load(root, "phrases/phrases.%s.json" % code) or {"phrases": []})["phrases"])
    grids = (load(root, "syllables/manifest.json") or {"languages": {}})["languages"]
    row["syllables"] = sum(1 for s in grids.get(code, {}).get("syllables", []) if s["status"] == "verified")
    row["boundary"] = len((load(root, "boundary/boundary.%s.json" % code) or {"items": []})["items"])
    row["stress"] = len((load(root, "stress/stress.%s.json" % SHARED_DRILLS.get(code, code)) or
                         {"entries": []})["entries"])
    row["vocabulary"] = len((load(root, "common_vocabulary/common_vocabulary.%s.json" % code) or
                             {"words": []})["words"])
    return row


def main():
    roots = sys.argv[1:]
    if not roots or len(roots) > 2:
        sys.exit("usage: counts.py ASSETS [BEFORE]: with two folders, each cell reads before → after")
    after, before = roots[0], roots[1] if len(roots) == 2 else None
    print("| language | " + " | ".join(COLUMNS) + " |")
    print("|---" * (len(COLUMNS) + 1) + "|")
    for language in sorted(l["canonical"] for l in LANGUAGES):
        now = counts(after, language)
        then = counts(before, language) if before else None
        cells = []
        for c in COLUMNS:
            if then is None or then[c] == now[c]:
                cells.append(str(now[c]) if now[c] else "·")
            else:
                cells.append("%s → %s" % (then[c] or "·", now[c] or "·"))
        print("| %s | %s |" % (language, " | ".join(cells)))


if __name__ == "__main__":
    main()
