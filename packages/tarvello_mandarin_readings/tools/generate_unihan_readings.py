#!/usr/bin/python3
"""Writes the compiled-in Mandarin readings and simplified forms from Unicode's Unihan data.

Usage: generate_unihan_readings.py READINGS VARIANTS OUTPUT.cpp

READINGS and VARIANTS are Unihan_Readings.txt and Unihan_Variants.txt, plain, .bz2 or
inside a .zip. The output holds, per Han character, its tone-numbered readings in order
of preference (kMandarin, then kTGHZ2013, then kHanyuPinlu by frequency without the
neutral-tone reductions of readings already listed; kXHC1983 and kHanyuPinyin only for
characters none of those read), and each traditional character's
simplified form.
"""

import bz2
import io
import sys
import unicodedata
import zipfile

TONE_MARKS = {"\u0304": 1, "\u0301": 2, "\u030c": 3, "\u0300": 4}
PRIMARY = ("kMandarin", "kTGHZ2013", "kHanyuPinlu")
FALLBACK = ("kXHC1983", "kHanyuPinyin")


def open_text(path, member):
    if path.endswith(".bz2"):
        return io.TextIOWrapper(bz2.open(path, "rb"), encoding="utf-8")
    if path.endswith(".zip"):
        archive = zipfile.ZipFile(path)
        return io.TextIOWrapper(archive.open(member), encoding="utf-8")
    return open(path, encoding="utf-8")


def code_point(field):
    return int(field[2:], 16)


def numbered(marked):
    """'lǜ' -> 'lv4', 'ma' -> 'ma5'; None for readings outside plain pinyin letters (ê)."""
    tone = 5
    letters = []
    for ch in unicodedata.normalize("NFD", marked.strip().lower()):
        if ch in TONE_MARKS:
            tone = TONE_MARKS[ch]
        elif ch == "\u0308":
            if not letters or letters[-1] != "u":
                return None
            letters[-1] = "v"
        elif "a" <= ch <= "z":
            letters.append(ch)
        else:
            return None
    return "".join(letters) + str(tone) if letters else None


def field_readings(tag, value):
    if tag in ("kMandarin",):
        return value.split()
    if tag == "kHanyuPinlu":
        return [piece.split("(")[0] for piece in value.split()]
    # "kTGHZ2013", "kXHC1983", "kHanyuPinyin": "location[,location]:reading[,reading]"
    out = []
    for piece in value.split():
        out.extend(piece.split(":", 1)[1].split(","))
    return out


def is_han(cp):
    # The code points the tokenizer reads as Han syllables; others are never looked up.
    return (0x3400 <= cp <= 0x4DBF or 0x4E00 <= cp <= 0x9FFF or 0xF900 <= cp <= 0xFAFF
            or 0x20000 <= cp <= 0x2EBEF)


def read_readings(path):
    fields = {}
    version = "unknown"
    with open_text(path, "Unihan_Readings.txt") as text:
        for line in text:
            if line.startswith("# Unicode version:"):
                version = line.split(":", 1)[1].strip()
            if not line.startswith("U+"):
                continue
            cp, tag, value = line.rstrip("\n").split("\t", 2)
            if (tag in PRIMARY or tag in FALLBACK) and is_han(code_point(cp)):
                fields.setdefault(code_point(cp), {})[tag] = value
    readings = {}
    for cp, tags in fields.items():
        ordered = []
        for group in (PRIMARY, FALLBACK):
            for tag in group:
                if tag in tags:
                    for marked in field_readings(tag, tags[tag]):
                        reading = numbered(marked)
                        if not reading or reading in ordered:
                            continue
                        # Usage counts list the neutral-tone reduction of a syllable (天 in
                        # 今天) as a reading of its own; it is not a second reading.
                        if tag == "kHanyuPinlu" and reading.endswith("5") and any(
                                r[:-1] == reading[:-1] for r in ordered):
                            continue
                        ordered.append(reading)
            if ordered:
                break
        if ordered:
            readings[cp] = ordered
    return readings, version


def read_simplified(path):
    simplified = {}
    with open_text(path, "Unihan_Variants.txt") as text:
        for line in text:
            if not line.startswith("U+"):
                continue
            cp, tag, value = line.rstrip("\n").split("\t", 2)
            if tag != "kSimplifiedVariant":
                continue
            source = code_point(cp)
            targets = [code_point(piece.split("<")[0]) for piece in value.split()]
            # A character listed among its own simplified forms is simplified already.
            if source not in targets:
                simplified[source] = targets[0]
    return simplified


def rows(values, per_line=16):
    values = list(values)
    for start in range(0, len(values), per_line):
        yield "    " + ", ".join(values[start:start + per_line]) + ","


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: generate_unihan_readings.py READINGS VARIANTS OUTPUT.cpp")
    readings, version = read_readings(sys.argv[1])
    simplified = read_simplified(sys.argv[2])
    if not readings:
        sys.exit("no Mandarin readings found in " + sys.argv[1])

    syllables = sorted({r[:-1] for rs in readings.values() for r in rs})
    index = {s: i for i, s in enumerate(syllables)}
    chars = sorted(readings)

    def code(reading):
        return index[reading[:-1]] * 8 + int(reading[-1])

    # Characters in runs of consecutive code points; each run's first character index.
    run_starts, run_bases = [], []
    for i, cp in enumerate(chars):
        if i == 0 or cp != chars[i - 1] + 1:
            run_starts.append(cp)
            run_bases.append(i)
    first = [code(readings[cp][0]) for cp in chars]
    # Most characters have one reading; the others list the rest separately.
    extra_chars, extra_offsets, extra_codes = [], [0], []
    for i, cp in enumerate(chars):
        if len(readings[cp]) > 1:
            extra_chars.append(i)
            extra_codes.extend(code(r) for r in readings[cp][1:])
            extra_offsets.append(len(extra_codes))
    if len(chars) > 0xFFFF or len(extra_codes) > 0xFFFF:
        sys.exit("the readings outgrow the 16-bit tables")
    traditional = sorted(simplified)

    def table(kind, name, values, per_line=16):
        out.append("const %s %s[] = {" % (kind, name))
        out.extend(rows(values, per_line))
        out.append("};")

    out = []
    out.append("// Generated by tools/generate_unihan_readings.py from Unicode's Unihan data; do not edit.")
    out.append("#include \"tarvello_mandarin_readings/unihan_tables.hpp\"")
    out.append("")
    out.append("namespace tarvello::mandarin::unihan {")
    out.append("namespace {")
    table("char* const", "kSyllableTable", ('"%s"' % s for s in syllables), 12)
    table("char32_t", "kRunStartTable", ("0x%X" % cp for cp in run_starts))
    table("std::uint16_t", "kRunBaseTable", (str(b) for b in run_bases))
    table("std::uint16_t", "kFirstReadingTable", (str(c) for c in first), 20)
    table("std::uint16_t", "kExtraCharacterTable", (str(c) for c in extra_chars), 20)
    table("std::uint16_t", "kExtraOffsetTable", (str(o) for o in extra_offsets), 20)
    table("std::uint16_t", "kExtraReadingTable", (str(c) for c in extra_codes), 20)
    table("char32_t", "kTraditionalTable", ("0x%X" % cp for cp in traditional))
    table("char32_t", "kSimplifiedTable", ("0x%X" % simplified[cp] for cp in traditional))
    out.append("}  // namespace")
    out.append("")
    out.append("const Tables& tables() {")
    out.append("    static const Tables t{")
    out.append("        \"%s\"," % version)
    out.append("        kSyllableTable, %d," % len(syllables))
    out.append("        kRunStartTable, kRunBaseTable, %d, %d," % (len(run_starts), len(chars)))
    out.append("        kFirstReadingTable,")
    out.append("        kExtraCharacterTable, kExtraOffsetTable, kExtraReadingTable, %d," % len(extra_chars))
    out.append("        kTraditionalTable, kSimplifiedTable, %d};" % len(traditional))
    out.append("    return t;")
    out.append("}")
    out.append("")
    out.append("}  // namespace tarvello::mandarin::unihan")
    text = "\n".join(out) + "\n"
    try:
        with open(sys.argv[3], encoding="utf-8") as existing:
            if existing.read() == text:
                return
    except OSError:
        pass
    with open(sys.argv[3], "w", encoding="utf-8") as target:
        target.write(text)


if __name__ == "__main__":
    main()
