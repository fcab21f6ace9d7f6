"""The syllable bank (syllables/manifest.json and syllables/<lang>/): per language a grid of
recorded syllables, rows by columns, each rendered by eSpeak NG and read back by it.

  ja-JP  the App's kana chart (every cell with an audio-bank id of its own), rows by onset
  ko-KR  every Hangul initial with every vowel (19 x 21), no final
  others consonant-vowel spellings, kept where eSpeak NG reads exactly that consonant and vowel

A syllable is "verified" only when its render is audible and eSpeak's reading of it passes the
check of its language; the others are listed as "pending" without a clip."""

import json
import os
import shutil
import subprocess
import unicodedata

from parallel import parallel_map, scratch

STRESS = "ˈˌ"
VOWELS = ("a", "i", "ɯ", "e", "o")

# Consonant and vowel spellings of the starter languages: (spelling, the phone eSpeak must read).
STARTER_SOURCES = {
    "de-DE": {"voice": "de",
              "consonants": [("p", "p"), ("b", "b"), ("t", "t"), ("d", "d"), ("k", "k"), ("g", "ɡ"), ("m", "m"),
                             ("n", "n"), ("l", "l"), ("f", "f"), ("w", "v"), ("s", "z"), ("sch", "ʃ"), ("h", "h")],
              "vowels": [("a", "aː"), ("i", "iː"), ("u", "uː"), ("e", "eː"), ("o", "oː")]},
    "es-ES": {"voice": "es",
              "consonants": [("p", "p"), ("b", "b"), ("t", "t"), ("d", "d"), ("k", "k"), ("m", "m"), ("n", "n"),
                             ("l", "l"), ("s", "s"), ("f", "f"), ("ch", "tʃ"), ("ñ", "ɲ"), ("j", "x")],
              "vowels": [("a", "a"), ("i", "i"), ("u", "u"), ("e", "e"), ("o", "o")]},
    "fr-FR": {"voice": "fr-fr",
              "consonants": [("p", "p"), ("b", "b"), ("t", "t"), ("d", "d"), ("k", "k"), ("m", "m"), ("n", "n"),
                             ("l", "l"), ("s", "s"), ("f", "f"), ("v", "v"), ("ch", "ʃ"), ("j", "ʒ"), ("z", "z")],
              "vowels": [("a", "a"), ("i", "i"), ("ou", "u"), ("é", "e"), ("o", "o")]},
    "it-IT": {"voice": "it",
              "consonants": [("p", "p"), ("b", "b"), ("t", "t"), ("d", "d"), ("m", "m"), ("n", "n"), ("l", "l"),
                             ("s", "s"), ("f", "f"), ("v", "v"), ("r", "r")],
              "vowels": [("a", "a"), ("i", "i"), ("u", "u"), ("e", "e"), ("o", "o")]},
}

# Hangul: initials and vowels in Unicode order, with their Revised Romanization.
KO_INITIALS = [("ㄱ", "g"), ("ㄲ", "kk"), ("ㄴ", "n"), ("ㄷ", "d"), ("ㄸ", "tt"), ("ㄹ", "r"), ("ㅁ", "m"),
               ("ㅂ", "b"), ("ㅃ", "pp"), ("ㅅ", "s"), ("ㅆ", "ss"), ("ㅇ", ""), ("ㅈ", "j"), ("ㅉ", "jj"),
               ("ㅊ", "ch"), ("ㅋ", "k"), ("ㅌ", "t"), ("ㅍ", "p"), ("ㅎ", "h")]
KO_VOWELS = [("ㅏ", "a"), ("ㅐ", "ae"), ("ㅑ", "ya"), ("ㅒ", "yae"), ("ㅓ", "eo"), ("ㅔ", "e"), ("ㅕ", "yeo"),
             ("ㅖ", "ye"), ("ㅗ", "o"), ("ㅘ", "wa"), ("ㅙ", "wae"), ("ㅚ", "oe"), ("ㅛ", "yo"), ("ㅜ", "u"),
             ("ㅝ", "wo"), ("ㅞ", "we"), ("ㅟ", "wi"), ("ㅠ", "yu"), ("ㅡ", "eu"), ("ㅢ", "ui"), ("ㅣ", "i")]


def plain(line):
    """eSpeak's reading without stress and joining marks, as a list of phones."""
    return [p.strip(STRESS) for p in line.split("_") if p.strip(STRESS)]


def letters(text):
    return "".join(c for c in unicodedata.normalize("NFD", text) if unicodedata.category(c) != "Mn")


def clip_level(path):
    import array
    import sys
    import wave
    with wave.open(path) as w:
        frames = array.array("h", w.readframes(w.getnframes()))
        rate = w.getframerate()
    if sys.byteorder == "big":
        frames.byteswap()
    peak = max(max(frames), -min(frames)) / 32768.0 if frames else 0.0
    return len(frames) / float(rate), peak


def render(voice, text, target, work):
    """One syllable, at a teaching pace, 16 kHz mono with the silence trimmed; False when the
    render failed or is not audible."""
    raw = scratch(work, "syllable.wav")
    try:
        subprocess.run(["espeak-ng", "-s", "170", "-v", voice, "-w", raw, text], check=True, capture_output=True)
        subprocess.run(["sox", "-R", "-D", "-V1", raw, "-b", "16", "-c", "1", target, "gain", "-n", "-3",
                        "silence", "1", "0.005", "1%", "reverse", "silence", "1", "0.005", "1%", "reverse",
                        "trim", "0", "0.32", "fade", "h", "0.005", "-0", "0.03", "rate", "-v", "16k", "pad", "0.02", "0.02"],
                       check=True, capture_output=True)
        seconds, peak = clip_level(target)
        return seconds > 0.12 and peak >= 0.3
    except (OSError, subprocess.CalledProcessError):
        return False
    except Exception:  # a WAV the wave module cannot read
        return False


def japanese_cells(reference_tool):
    chart = json.loads(subprocess.run([reference_tool, "--kana"], check=True, capture_output=True).stdout)
    rows, cells, seen = [], [], set()
    for section in chart["sections"]:
        for row in section["rows"]:
            present = [c for c in row if c]
            if not present:
                continue
            first = present[0]
            name = first["romaji"][:-1] if first["romaji"][-1:] in "aiueo" else first["romaji"] * 2
            name = name or "-"
            for cell in present:
                if not cell["bank"] or cell["bank"] in seen:
                    continue
                seen.add(cell["bank"])
                nucleus = cell["ipa"][-1] if cell["ipa"][-1:] in VOWELS else ""
                onset = cell["ipa"][:-1] if nucleus else cell["ipa"]
                column = {"a": "a", "i": "i", "ɯ": "u", "e": "e", "o": "o"}.get(nucleus, "n")
                if name not in rows:
                    rows.append(name)
                cells.append({"id": cell["bank"], "grapheme": cell["kana"], "romanization": cell["romaji"],
                              "row": name, "column": column, "expectedIpa": cell["ipa"], "consonant": onset,
                              "speak": cell["kana"], "nucleus": nucleus})
    return rows, ["a", "i", "u", "e", "o", "n"], cells


def japanese_reads(cell, phones):
    # eSpeak marks Japanese vowels with diacritics (ä, ɯᵝ): the nucleus letter must match.
    if not phones:
        return False
    return not cell["nucleus"] or letters(phones[-1]).startswith(cell["nucleus"])


def korean_cells():
    cells = []
    for i, (initial, initial_rr) in enumerate(KO_INITIALS):
        for v, (vowel, vowel_rr) in enumerate(KO_VOWELS):
            syllable = chr(0xAC00 + (i * len(KO_VOWELS) + v) * 28)
            cells.append({"id": "ko-%02d-%02d" % (i, v), "grapheme": syllable, "romanization": initial_rr + vowel_rr,
                          "row": initial, "column": vowel, "speak": syllable, "initial": i})
    return [i for i, _ in KO_INITIALS], [v for v, _ in KO_VOWELS], cells


def starter_cells(source):
    cells = []
    for spelling, phone in source["consonants"]:
        for vowel_spelling, vowel in source["vowels"]:
            text = spelling + vowel_spelling
            cells.append({"id": text, "grapheme": text, "romanization": "", "row": phone, "column": vowel,
                          "expectedIpa": phone + vowel, "consonant": phone, "speak": text,
                          "expect": [phone, vowel]})
    return ([p for _, p in source["consonants"]], [v for _, v in source["vowels"]], cells)


def build(out, work, written, reference_tool, espeak, provenance, licence, only=None):
    """Writes the manifest and its clips; appends the written paths to `written`. With `only`,
    the clips of those languages alone and no manifest (it lists every language)."""
    shutil.rmtree(os.path.join(out, "syllables"), ignore_errors=True)
    languages = {}
    plans = [("ja-JP", "ja") + japanese_cells(reference_tool), ("ko-KR", "ko") + korean_cells()]
    plans += [(lang, s["voice"]) + starter_cells(s) for lang, s in sorted(STARTER_SOURCES.items())]
    if only is not None:
        plans = [plan for plan in plans if plan[0] in only]
    for language, voice, rows, columns, cells in plans:
        readings = espeak(voice, [c["speak"] for c in cells], "--ipa")
        # Korean: the row's consonant is what eSpeak reads before ㅏ in that row.
        onsets = {}
        if language == "ko-KR":
            for c, line in zip(cells, readings):
                if c["column"] == "ㅏ":
                    phones = plain(line)
                    onsets[c["initial"]] = phones[0] if c["initial"] != 11 and len(phones) > 1 else ""
        heard = []
        for c, line in zip(cells, readings):
            phones = plain(line)
            if language == "ja-JP":
                reads = japanese_reads(c, phones)
            elif language == "ko-KR":
                onset = onsets.get(c["initial"], "")
                reads = bool(phones) and (not onset or phones[0] == onset)
                c["expectedIpa"] = "".join(phones)
                c["consonant"] = onset
            else:
                reads = phones == c["expect"]
            heard.append((c, phones, reads))
        os.makedirs(os.path.join(out, "syllables", language), exist_ok=True)
        target_of = lambda c: os.path.join(out, "syllables/%s/%s.wav" % (language, c["id"]))
        rendered = parallel_map(lambda h: h[2] and render(voice, h[0]["speak"], target_of(h[0]), work), heard)
        syllables = []
        for (c, phones, reads), verified in zip(heard, rendered):
            relative = "syllables/%s/%s.wav" % (language, c["id"])
            target = target_of(c)
            if verified:
                written.append(relative)
            elif os.path.exists(target):
                os.remove(target)
            syllables.append({"id": c["id"], "grapheme": c["grapheme"], "romanization": c["romanization"],
                              "row": c["row"], "column": c["column"], "expectedIpa": c["expectedIpa"],
                              "consonant": c["consonant"], "asset": "assets/" + relative,
                              "status": "verified" if verified else "pending", "espeak": "".join(phones)})
        languages[language] = {"character": "eSpeak NG", "persona": "espeak-" + voice,
                               "grid": {"rows": rows, "extraRows": [], "columns": columns},
                               "syllables": syllables}
    if only is not None:
        return
    relative = "syllables/manifest.json"
    path = os.path.join(out, relative)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(json.dumps({"source": "espeak-ng renders of single syllables (%s)" % provenance,
                            "license": licence, "languages": languages},
                           ensure_ascii=False, indent=1) + "\n")
    written.append(relative)
