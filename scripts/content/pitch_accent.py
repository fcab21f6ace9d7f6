#!/usr/bin/python3
"""The Japanese pitch-accent bank: common nouns that share a reading and differ in where the pitch falls.

The accent types come from UniDic's lexicon (Debian unidic-mecab, a 1 GB package), the words, their
readings, how common they are and their meanings from EDICT (Debian edict). UniDic is too large to
install for every content run, so the rows the bank is built from are kept in a small extract beside
this script, written from the lexicon by

    scripts/content/pitch_accent.py --unidic ROOT     # ROOT: / when unidic-mecab is installed,
                                                      # or a folder it was unpacked into (dpkg-deb -x)

generate.py builds the bank from the extract and EDICT alone, and where the lexicon is installed it
derives the extract again and fails when the committed one differs: the extract stays a pure function
of the two packages.
"""

import argparse
import csv
import gzip
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXTRACT = os.path.join(HERE, "pitch_accent.ja-JP.tsv")
EDICT = "/usr/share/edict/edict"
LEXICON = "usr/share/mecab/dic/unidic/lex_3_1.csv"
UNIDIC_CHANGELOG = "usr/share/doc/unidic-mecab/changelog.Debian.gz"

SMALL_KANA = set("ゃゅょぁぃぅぇぉャュョァィゥェォ")
MIN_MORAE, MAX_MORAE = 2, 4
MAX_WORD_CHARS = 2
MAX_GROUPS = 16
MAX_PER_GROUP = 4
PARTICLE = "が"
# UniDic's lexicon columns: surface, left id, right id, cost, then the features its dicrc lists.
POS1, POS2, ORTH, KANA, ATYPE = 4, 5, 12, 24, 28


class PitchAccentError(Exception):
    pass


def morae(kana):
    out = []
    for ch in kana:
        if ch in SMALL_KANA and out:
            out[-1] += ch
        else:
            out.append(ch)
    return out


def pattern_of(accent, count):
    if accent == 0:
        return "heiban"
    if accent == 1:
        return "atamadaka"
    return "nakadaka" if accent < count else "odaka"


def to_katakana(hiragana):
    return "".join(chr(ord(c) + 0x60) if "ぁ" <= c <= "ゖ" else c for c in hiragana)


def is_kanji(ch):
    return "\u4e00" <= ch <= "\u9fff"


def is_hiragana(text):
    return all("ぁ" <= c <= "ゖ" for c in text)


def first_gloss(senses):
    # "(n) (1) (food) (hard) candy/toffee/..." → "candy": the first meaning without its tags.
    first = senses.split("/")[0]
    text = re.sub(r"^(?:\s*\([^)]*\))+\s*", "", first).strip()
    return text


def edict_candidates(path=EDICT):
    """(word, kana, gloss) of EDICT's common nouns written in one or two kanji, in file order."""
    try:
        with open(path, "rb") as f:
            text = f.read().decode("euc_jp", errors="strict")
    except (OSError, UnicodeDecodeError) as e:
        raise PitchAccentError("cannot read %s (is edict installed?): %s" % (path, e))
    out, seen = [], set()
    for line in text.splitlines():
        m = re.match(r"^(\S+) \[(\S+)\] /(.*)/$", line)
        if not m or not line.endswith("/(P)/"):
            continue
        word, kana, senses = m.groups()
        pos = re.match(r"^\(([^)]*)\)", senses)
        # Nouns only, and only those written with their kanji: a word usually written in kana
        # would be read by its kana alone.
        if not pos or "n" not in pos.group(1).split(",") or "(uk)" in senses:
            continue
        if not (1 <= len(word) <= MAX_WORD_CHARS and all(map(is_kanji, word)) and is_hiragana(kana)):
            continue
        if not MIN_MORAE <= len(morae(kana)) <= MAX_MORAE or (word, kana) in seen:
            continue
        gloss = first_gloss(senses)
        if not gloss:
            continue
        seen.add((word, kana))
        out.append((word, kana, gloss))
    return out


def unidic_version(root):
    try:
        with gzip.open(os.path.join(root, UNIDIC_CHANGELOG), "rt", encoding="utf-8") as f:
            head = f.readline()
    except OSError as e:
        raise PitchAccentError("no unidic-mecab changelog under %s: %s" % (root, e))
    m = re.match(r"^unidic-mecab \(([^)]+)\)", head)
    if not m:
        raise PitchAccentError("unreadable unidic-mecab changelog under %s" % root)
    return m.group(1)


def lexicon_present(root):
    return os.path.isfile(os.path.join(root, LEXICON))


def derive_extract(root, candidates):
    """The extract's text: per candidate UniDic knows as a common noun with that reading, its one
    accent type. A word whose rows disagree on the accent (or give several) is left out, and so is
    a reading no two words share with different accents."""
    wanted = {}
    for word, kana, _ in candidates:
        wanted.setdefault(word, set()).add(to_katakana(kana))
    accents = {}
    try:
        with open(os.path.join(root, LEXICON), encoding="utf-8", newline="") as f:
            for row in csv.reader(f):
                if len(row) <= ATYPE or row[0] not in wanted or row[ORTH] != row[0]:
                    continue
                if row[POS1] != "名詞" or row[POS2] != "普通名詞" or row[KANA] not in wanted[row[0]]:
                    continue
                accents.setdefault((row[0], row[KANA]), set()).add(row[ATYPE])
    except OSError as e:
        raise PitchAccentError("cannot read UniDic's lexicon under %s: %s" % (root, e))
    rows = []
    for word, kana, _ in candidates:
        found = accents.get((word, to_katakana(kana)))
        if not found or len(found) != 1:
            continue
        accent = next(iter(found))
        if accent.isdigit() and int(accent) <= len(morae(kana)):
            rows.append((word, kana, accent))
    # Only readings that two words share with different accents can make a contrast group.
    kept = {}
    for _, kana, accent in rows:
        kept.setdefault(kana, set()).add(accent)
    lines = ["# word\treading\taccent type (UniDic aType), from unidic-mecab %s" % unidic_version(root)]
    lines += ["%s\t%s\t%s" % row for row in rows if len(kept[row[1]]) >= 2]
    return "\n".join(lines) + "\n"


def read_extract(path=EXTRACT):
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise PitchAccentError("cannot read %s: %s" % (path, e))
    m = re.search(r"from unidic-mecab (\S+)$", lines[0]) if lines else None
    if not m:
        raise PitchAccentError("%s has no source line" % path)
    rows = {}
    for line in lines[1:]:
        word, kana, accent = line.split("\t")
        rows[(word, kana)] = int(accent)
    return m.group(1), rows


def build_bank(candidates, unidic, accents, version, sources):
    """The catalogue: groups of words read alike whose accents differ, one word per accent type,
    the groups with the most distinct accents first, then the shorter readings."""
    by_kana = {}
    for word, kana, gloss in candidates:
        if (word, kana) not in accents:
            continue
        accent = accents[(word, kana)]
        members = by_kana.setdefault(kana, {})
        members.setdefault(accent, (word, gloss))  # the first word of EDICT with that accent
    groups = [(kana, members) for kana, members in by_kana.items() if len(members) >= 2]
    order = lambda g: (-min(len(g[1]), MAX_PER_GROUP), len(morae(g[0])), g[0])
    groups.sort(key=order)
    # Every pattern gets a group where one exists (the longer readings hold the falls inside the
    # word); the rest in order.
    chosen = []
    for pattern in ("heiban", "atamadaka", "nakadaka", "odaka"):
        for kana, members in groups:
            if any(pattern_of(a, len(morae(kana))) == pattern for a in members):
                if (kana, members) not in chosen:
                    chosen.append((kana, members))
                break
    chosen += [g for g in groups if g not in chosen][:max(0, MAX_GROUPS - len(chosen))]
    entries = []
    for kana, members in sorted(chosen, key=order):
        count = len(morae(kana))
        group_id = "ja-pitch-" + kana
        for accent in sorted(members)[:MAX_PER_GROUP]:
            word, gloss = members[accent]
            entries.append({
                "id": "%s-%d" % (group_id, accent),
                "word": word,
                "kana": kana,
                "particle": PARTICLE,
                "pattern": pattern_of(accent, count),
                "accentMora": accent,
                "moraCount": count,
                "gloss": gloss,
                "contrastGroup": group_id,
                "status": "verified",
            })
    return {"version": version, "language": "ja-JP",
            "source": "accent types: UniDic (unidic-mecab %s); words and meanings: %s" % (unidic, sources["edict"]),
            "license": "UniDic: %s; EDICT: %s" % (sources["unidic_licence"], sources["edict_licence"]),
            "entries": entries}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--unidic", required=True, metavar="ROOT",
                        help="the folder unidic-mecab is installed or unpacked under (/ when installed)")
    args = parser.parse_args()
    try:
        if not lexicon_present(args.unidic):
            raise PitchAccentError("no UniDic lexicon under %s (%s)" % (args.unidic, LEXICON))
        text = derive_extract(args.unidic, edict_candidates())
    except PitchAccentError as e:
        sys.stderr.write("pitch_accent.py: %s\n" % e)
        return 1
    with open(EXTRACT, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print("%s: %d rows" % (os.path.relpath(EXTRACT), text.count("\n") - 1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
