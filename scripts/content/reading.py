#!/usr/bin/python3
"""The read of every line a learner can be given, kept per language and bank in
read/<locale>.<bank>.tsv: one row a line, "kept<TAB>line" or "refused<TAB>line<TAB>reason",
sorted, UTF-8. A reader of the language read each row's line as a learner is given it (a phrase,
a script's or passage's body, a twister, a drill line, a boundary item) and kept it or refused it
saying why. The content script ships only lines read and kept: a refused one gives way to the
next candidate, as a line the fitness check refuses does, and a line nobody read stops the run.
Regional variants read their language's lines (the same lines in another voice). A drill line is
made of words: a word its reader refused is a row of read/<locale>.drill_words.tsv, and no drill
line holds it. Run alone, it
names every line of an assets folder not read and kept:

    scripts/content/reading.py check assets     exit 1 when a line was not read, or was refused
    scripts/content/reading.py unread assets    the lines not read yet, as rows to judge
                                                 ("unread<TAB>line" under "# <locale>.<bank>")

Exit 2 when the folder cannot be read.
"""

import functools
import json
import os
import re
import sys
import unicodedata

# TARVELLO_CONTENT_READ_DIR names another folder of reads (a test's own).
READ_DIR = os.environ.get("TARVELLO_CONTENT_READ_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                       "read")
VERDICTS = ("kept", "refused")
# The variants whose banks hold their language's lines.
READ_AS = {"de-AT": "de-DE", "en-AU": "en-US", "en-GB": "en-US", "es-MX": "es-ES"}
# The banks a learner is given lines of, by file: bank name, and the lines of a parsed file.
BANK_FILES = [
    (re.compile(r"^phrases/phrases\.([A-Za-z-]+)\.json$"), "phrases",
     lambda bank: [p["text"] for p in bank.get("phrases", [])]),
    (re.compile(r"^scripts/scripts\.([A-Za-z-]+)\.json$"), "scripts",
     lambda bank: [s["body"] for s in bank.get("scripts", []) if s.get("type") != "diagnostic"]),
    (re.compile(r"^boundary/boundary\.([A-Za-z-]+)\.json$"), "boundary",
     lambda bank: [i["text"] for i in bank.get("items", [])]),
    (re.compile(r"^drill_content\.([A-Za-z-]+)\.json$"), "drill_content",
     lambda bank: [s["text"] for p in bank.get("phonemes", []) for s in p.get("sentences", [])]),
]
# The placement diagnostic is its bank's phrases read as one text: each of them must be a kept phrase.
DIAGNOSTIC_FILE = re.compile(r"^diagnostic/diagnostic\.([A-Za-z-]+)\.json$")


def key(line):
    return " ".join(unicodedata.normalize("NFC", line).split())


def read_locale(locale):
    return READ_AS.get(locale, locale)


def read_path(locale, bank):
    return os.path.join(READ_DIR, "%s.%s.tsv" % (read_locale(locale), bank))


class ReadError(Exception):
    pass


@functools.lru_cache(maxsize=None)
def records(locale, bank):
    """line → (verdict, reason) of the read of a language's bank; empty where nobody read it."""
    path = read_path(locale, bank)
    found = {}
    if not os.path.exists(path):
        return found
    with open(path, encoding="utf-8") as f:
        for number, row in enumerate(f, 1):
            row = row.rstrip("\n")
            if not row or row.startswith("#"):
                continue
            fields = row.split("\t")
            if fields[0] not in VERDICTS or len(fields) != (2 if fields[0] == "kept" else 3) or not fields[1] or \
                    (fields[0] == "refused" and not fields[2].strip()):
                raise ReadError("%s:%d: not a row of the read (kept<TAB>line, refused<TAB>line<TAB>reason)" %
                                (path, number))
            if key(fields[1]) in found:
                raise ReadError("%s:%d: \"%s\" is read twice" % (path, number, fields[1]))
            found[key(fields[1])] = (fields[0], fields[2] if len(fields) > 2 else "")
    return found


def verdict(locale, bank, line):
    """(verdict, reason) of the line's read, or None where nobody read it."""
    return records(locale, bank).get(key(line))


def refused(locale, bank, line):
    """The reason a reader refused the line, or None (kept or not read yet)."""
    found = verdict(locale, bank, line)
    return found[1] if found and found[0] == "refused" else None


def bank_lines(relative, bank):
    """(locale, bank name, lines a learner is given) of a bank file, or None for another file."""
    for pattern, name, lines_of in BANK_FILES:
        m = pattern.match(relative)
        if m:
            return m.group(1), name, lines_of(bank)
    return None


def diagnostic_sentences(text, phrases):
    """The phrases of `phrases` the diagnostic text is made of, in its order, or None where it is not
    made of them whole."""
    found, rest = [], text.strip()
    while rest:
        head = next((p for p in sorted(phrases, key=len, reverse=True) if rest.startswith(p)), None)
        if head is None:
            return None
        found.append(head)
        rest = rest[len(head):].lstrip()
    return found


def load(root, relative):
    with open(os.path.join(root, relative), encoding="utf-8") as f:
        return json.load(f)


def pending(root, relatives):
    """Per (locale, bank), its lines not read and kept: (line, None) where nobody read it, (line,
    reason) where a reader refused it; and what could not be read."""
    found, problems = {}, []
    for relative in sorted(relatives):
        try:
            m = DIAGNOSTIC_FILE.match(relative)
            if m:
                kept = {line for line, (v, _) in records(m.group(1), "phrases").items() if v == "kept"}
                for script in load(root, relative).get("scripts", []):
                    if diagnostic_sentences(key(script["body"]), kept) is None:
                        problems.append("%s: \"%s\" is not made of kept phrases" % (relative, script["body"]))
                continue
            if not relative.endswith(".json"):
                continue
            lines = bank_lines(relative, load(root, relative))
        except (OSError, ValueError, KeyError, AttributeError) as e:
            problems.append("%s: unreadable (%s)" % (relative, e))
            continue
        if lines is None:
            continue
        locale, bank, texts = lines
        for text in dict.fromkeys(texts):
            read = verdict(locale, bank, text)
            if read is None or read[0] != "kept":
                found.setdefault((read_locale(locale), bank), []).append((text, read and read[1]))
    return found, problems


def check_files(root, relatives):
    """One line per line of the banks at these paths not read and kept, and per unreadable file."""
    found, problems = pending(root, relatives)
    for (locale, bank), lines in sorted(found.items()):
        for text, reason in lines:
            problems.append("%s.%s: %s \"%s\"" % (locale, bank, "refused on reading (%s):" % reason if reason else
                                                  "not read:", text))
    return problems


def all_files(root):
    return [os.path.relpath(os.path.join(folder, name), root) for folder, _, files in os.walk(root) for name in files]


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("check", "unread") or not os.path.isdir(sys.argv[2]):
        sys.stderr.write("usage: reading.py check|unread <assets folder>\n")
        return 2
    root = sys.argv[2]
    try:
        if sys.argv[1] == "check":
            problems = check_files(root, all_files(root))
            for p in problems:
                print(p)
            return 1 if problems else 0
        found, problems = pending(root, all_files(root))
    except ReadError as e:
        sys.stderr.write("reading.py: %s\n" % e)
        return 2
    for (locale, bank), lines in sorted(found.items()):
        unread = [text for text, reason in lines if reason is None]
        if unread:
            print("# %s.%s" % (locale, bank))
            for text in unread:
                print("unread\t%s" % key(text))
    for p in problems:
        sys.stderr.write(p + "\n")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
