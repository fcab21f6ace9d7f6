#!/usr/bin/python3
"""Writes the App's practice content banks from field data in Debian packages.

Every file it writes is made from installed packages (word lists, hunspell dictionaries,
SCOWL size levels) and the real espeak-ng, deterministically: the same packages give the same
bytes. The build checks that the committed assets under assets/ equal this script's output.
Every line a learner reads passes fitness.py first (no listed word or refused line, the bank's own
language; a sentence whole, in today's spelling and no saying about a group), and a run that wrote
an unfit line anyway fails. Only lines a reader of the language read and kept ship (reading.py,
read/<locale>.<bank>.tsv): a refused one gives way to the next candidate, and a run that would
write a line nobody read fails, naming it.

    scripts/content/generate.py --reference-tool build/app/data/content/tv_content_reference \
        --catalogue-tool build/app/services/exercises/tv_content_catalogue --out assets

With --only en-US,fr-FR it writes the banks of those languages alone into an empty folder (the
files listing every language are left out): a sample of a whole run's bytes, quicker to check.
The renders and readings run side by side on the cores the process may use.

The reference tool is built from the App's own tables: it names, per drill language, the
characters the App's IPA check allows and the sounds of the language's inventory, so every
sentence written here passes the product's own check.

Written (paths under --out):
  drill_content.<lang>.json            sentences dense in one sound, per drilled sound
  sounds/manifest.json, sounds/<lang>/  one eSpeak NG render per drilled sound, 16 kHz mono WAV
  sounds/pinyin/                        one eSpeak NG Mandarin render per pinyin chart unit
  common_vocabulary/common_vocabulary.<locale>.json
                                        the most frequent SCOWL size level, with IPA
  minimal_pairs.<lang>.json            word pairs whose phones differ in one place, by contrast: of the
                                        drill words, or of a hunspell word list for the other languages
  onboarding_examples/                 one eSpeak NG render per word of those pairs, and its manifest
  pitch_accent/pitch_accent.ja-JP.json common nouns read alike that differ in their pitch accent:
                                        UniDic's accent types (kept in an extract, pitch_accent.py),
                                        EDICT's words and meanings
  training_manifest.json                one item per drill set, with its source's licence
  articulation/articulation_manifest.json
                                        draft rows only: nobody has certified a diagram yet
  phrases/phrases.<lang>.json           short whole sentences of the fortune databases and the
                                        bundled reading scripts, levelled, with IPA and a focus
  diagnostic/diagnostic.<lang>.json     the placement diagnostic: the fewest of those phrases that
                                        hold every sound the bank holds, as one reading script

  boundary/boundary.<lang>.json         sentences of the reading scripts and determiner + noun
                                        phrases of hunspell nouns with exactly one liaison site
                                        (the App's own finder), both readings' IPA from eSpeak NG
  scripts/scripts.<lang>.json           the hand-written reading scripts, then tongue twisters (short
                                        fortune sentences where one sound repeats, enough per sound
                                        for a session) and passages for the levels the hand-written
                                        scripts lack, with their sound hits
  minimal_pairs.<lang>.json (length)   for the length languages: word pairs that differ in one
                                        sound's length only (a doubled consonant, a long vowel letter)
  stress/stress.<lang>.json             words cut into syllables by the hyphenation patterns, with
                                        the syllable eSpeak NG stresses
  syllables/manifest.json, syllables/<lang>/
                                        the syllable grids: the kana chart, Hangul initials by vowels
                                        and consonant-vowel syllables, one eSpeak NG render each
  content_catalogue.json                per target language, the content needs the banks above fill, by
                                        the App's own resolution (tv_content_catalogue): what the App
                                        declares, so no path step is offered that opens nothing
  content_assets.qrc                    the Qt resource list of everything above
"""

import argparse
import array
import fnmatch
import functools
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import wave
from collections import Counter

import fitness
import reading
from sources import PHRASE_SOURCES, SCRIPT_SOURCES, fortune_texts
from parallel import parallel_map, scratch
from pinyin_clips import build_pinyin_clips
import syllables
import pitch_accent

FORMAT_VERSION = 1
SENTENCES_PER_SOUND = 4
WORDS_PER_SENTENCE = 3
CANDIDATE_WORDS = 6000  # words phonemised per drill language
STRESS = "ˈˌ"


# --------------------------------------------------------------------------------------
# Sources

DRILL_SOURCES = {
    "en-US": {"package": "wamerican", "path": "/usr/share/dict/american-english", "voice": "en-us"},
    "fr-FR": {"package": "wfrench", "path": "/usr/share/dict/french", "voice": "fr-fr",
              "common": {"package": "mythes-fr", "path": "/usr/share/mythes/th_fr_FR_v2.dat",
                         "upstream": "dictionaries/fr_FR/th_fr_FR_v2.dat"}},
    "nl-NL": {"package": "wdutch", "path": "/usr/share/dict/dutch", "voice": "nl"},
    "ru-RU": {"package": "hunspell-ru", "path": "/usr/share/hunspell/ru_RU.dic", "voice": "ru",
              "upstream": "dictionaries/ru_RU/ru_RU.dic",
              "common": {"package": "mythes-ru", "path": "/usr/share/mythes/th_ru_RU_v2.dat",
                         "upstream": "dictionaries/ru_RU/th_ru_RU_M_aot_and_v2.dat"}},
    "lt-LT": {"package": "hunspell-lt", "path": "/usr/share/hunspell/lt_LT.dic", "voice": "lt",
              "upstream": "dictionaries/lt_LT/lt_LT.dic"},
    # No thesaurus is packaged for these: the common words are those the language's fortunes use
    # most. Their drills are sentences alone (their word pairs and clips come from elsewhere).
    # "unfit": words a reader refused in the drill lines (slang, insults, killing, the body), which
    # the excluded lists do not hold as words never to give a learner anywhere.
    "de-DE": {"package": "wngerman", "path": "/usr/share/dict/ngerman", "voice": "de", "sentences_only": True,
              "fortunes": {"package": "fortunes-de", "paths": ["de"]},
              "unfit": ["blöd", "blöde", "doof", "dumm", "dumme", "erregt", "geil", "tötet"]},
    "es-ES": {"package": "hunspell-es", "path": "/usr/share/hunspell/es_ES.dic", "voice": "es",
              "sentences_only": True, "fortunes": {"package": "fortunes-es", "paths": ["es"]},
              "unfit": ["asaz", "baboso", "bobo", "caca", "chita", "enano", "jeta", "módem", "paja", "papo", "rabo",
                        "raza", "sayo", "sexo", "tonto"]},
    "it-IT": {"package": "witalian", "path": "/usr/share/dict/italian", "voice": "it", "sentences_only": True,
              "fortunes": {"package": "fortunes-it", "paths": ["it"]},
              "unfit": ["ammazza", "balle", "barbone", "cacca", "cancro", "nano", "pazzi", "pazzo", "puzza", "razza", "razze",
                        "sciocchi", "sciocco", "scemo", "sega", "tette"]},
    "pt-BR": {"package": "hunspell-pt-br", "path": "/usr/share/hunspell/pt_BR.dic", "voice": "pt-br",
              "sentences_only": True, "fortunes": {"package": "fortunes-br", "paths": ["brasil"]},
              "unfit": ["bêbado", "chupa", "cueca", "deus", "escroque", "hein", "laro", "macacos", "mamata", "mané",
                        "muambeiro", "rabo", "sensu", "sexos", "vendeiro"],
              # eSpeak NG's Brazilian voice sounds a schwa after an r before a consonant ("arma" as
              # "aɾəma") and "em", "en" as "eɪn": no Brazilian says either, so no such word is drilled.
              "misread": re.compile(r"ə|eɪ[nm]")},
}
# Of a language's fortunes, the words (as written in lower case) drilled where no thesaurus
# names the common ones: the most used, and none shorter than four letters (the pronouns and
# particles would fill every line).
FORTUNE_COMMON_WORDS = 4000

# Letters a drill word may be made of (lower case only: no names, abbreviations or
# compounds with apostrophes and hyphens).
WORD_PATTERNS = {
    "en-US": re.compile(r"^[a-z]{2,9}$"),
    "fr-FR": re.compile(r"^[a-zàâæçéèêëîïôœùûüÿ]{2,9}$"),
    "nl-NL": re.compile(r"^[a-zéëïöü]{2,9}$"),
    "ru-RU": re.compile(r"^[а-яё]{2,9}$"),
    "lt-LT": re.compile(r"^[aąbcčdeęėfghiįyjklmnoprsštuųūvzž]{2,9}$"),
    "de-DE": re.compile(r"^[a-zäöüß]{4,9}$"),
    "es-ES": re.compile(r"^[a-záéíóúñü]{4,9}$"),
    "it-IT": re.compile(r"^[a-zàèéìòù]{4,9}$"),
    "pt-BR": re.compile(r"^[a-záâãàçéêíóôõú]{4,9}$"),
}

# A drill word must hold a vowel letter: eSpeak spells out abbreviations such as "mm".
VOWEL_LETTERS = {
    "en-US": "aeiouy",
    "fr-FR": "aeiouyàâæéèêëîïôœùûüÿ",
    "nl-NL": "aeiouyéëïöü",
    "ru-RU": "аеёиоуыэюя",
    "lt-LT": "aąeęėiįyouųū",
    "de-DE": "aeiouyäöü",
    "es-ES": "aeiouáéíóúü",
    "it-IT": "aeiouàèéìòù",
    "pt-BR": "aeiouáâãàéêíóôõú",
}

# SCOWL size levels by locale: the common words of every English plus the locale's own.
SCOWL_DIR = "/usr/share/dict/scowl"
VOCABULARY_LOCALES = {
    "en-US": {"variant": "american", "voice": "en-us"},
    "en-GB": {"variant": "british", "voice": "en-gb"},
    "en-AU": {"variant": "australian", "voice": "en-gb"},
}
VOCABULARY_LEVEL = 10  # SCOWL's most common size level
DRILL_ENGLISH_LEVELS = (10, 20, 35)

# Packages whose copyright file is not machine-readable: the licence named, and a phrase of
# the file that must still be there (a changed licence stops the script).
FREEFORM_LICENCES = {
    "wamerican": ("SCOWL permissive licence", "Permission to use, copy, modify, distribute and sell"),
    "wbritish": ("SCOWL permissive licence", "Permission to use, copy, modify, distribute and sell"),
    "scowl": ("SCOWL permissive licence", "Permission to use, copy, modify, distribute and sell"),
    "wdutch": ("BSD or CC-BY-3.0 (OpenTaal)", "OpenTaal distributes its word list under"),
    "espeak-ng-data": ("GPL-3+", "either version 3 of the License"),
    "fortunes-min": ("BSD-3-clause (fortune-mod)", "This program falls under the BSD copyright"),
    "fortunes-it": ("public domain (fortunes-it)", "Consider this package freeware (public domain)"),
    "fortunes-br": ("GPL-2+ (fortunes-br)", "under the terms of the GNU General Public License"),
    "myspell-et": ("LGPL-2.1 (myspell-et)", "GNU Lesser General Public License as published by"),
    "edict": ("CC-BY-SA-3.0 (EDRDG)", "Attribution-ShareAlike Licence (V3.0)"),
}


def fail(message):
    sys.stderr.write("generate.py: " + message + "\n")
    sys.exit(1)


@functools.lru_cache(maxsize=None)
def package_version(package):
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], check=True,
                             capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        fail("package %s is not installed (scripts/bootstrap installs it)" % package)
    return out


def package_licence(package, upstream_path=None):
    path = "/usr/share/doc/%s/copyright" % package
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        fail("no copyright file for %s" % package)
    if text.startswith("Format:"):
        # Machine-readable: the last stanza whose Files: pattern matches the file wins.
        licence = None
        for stanza in re.split(r"\n\s*\n", text):
            files = re.search(r"^Files:(.*(?:\n[ \t].*)*)", stanza, re.M)
            name = re.search(r"^License:\s*(.+)$", stanza, re.M)
            if not files or not name:
                continue
            patterns = files.group(1).split()
            target = upstream_path or "anything"
            if any(fnmatch.fnmatchcase(target, p) for p in patterns):
                licence = name.group(1).strip()
        if licence:
            return licence
        fail("no licence stanza in %s" % path)
    if package not in FREEFORM_LICENCES:
        fail("licence of %s unknown (%s is not machine-readable)" % (package, path))
    name, phrase = FREEFORM_LICENCES[package]
    if phrase not in text:
        fail("the licence of %s changed (%s)" % (package, path))
    return name


def source_label(package):
    return "%s %s" % (package, package_version(package))


def read_lines(path, encoding="utf-8"):
    try:
        with open(path, encoding=encoding) as f:
            return [line.rstrip("\n") for line in f]
    except OSError:
        fail("cannot read %s (is its package installed?)" % path)


def hunspell_words(path):
    aff = path[:-4] + ".aff"
    encoding = "utf-8"
    for line in read_lines(aff, "latin-1"):
        if line.startswith("SET "):
            encoding = line.split()[1].lower().replace("iso8859", "iso8859-").replace("--", "-")
            break
    lines = read_lines(path, encoding)
    return [line.split("/")[0].strip() for line in lines[1:]]


def scowl_level(variant, level):
    words = set()
    for kind in ("english", variant):
        path = os.path.join(SCOWL_DIR, "%s-words.%d" % (kind, level))
        if os.path.exists(path):
            words.update(read_lines(path))
    return words


# --------------------------------------------------------------------------------------
# eSpeak NG

ESPEAK_BATCH = 64
# eSpeak NG synthesises the speech even when only its phonemes are wanted, so a reading costs
# what the audio's length costs. Its fastest plain rate reads the same phonemes in half the
# time of the default; above it (450 and up) the audio is time-stretched, which is slower again.
READING_RATE = "449"


def espeak(voice, words, mode):
    """One line of espeak-ng output per word: "--ipa" or "-x" (mnemonics), "_" between phones."""
    if not words:
        return []
    args = ["espeak-ng", "-q", "-s", READING_RATE, "-v", voice, mode, "--sep=_"]
    try:
        run = subprocess.run(args, input="\n".join(words) + "\n", capture_output=True, text=True, check=True)
    except (OSError, subprocess.CalledProcessError) as e:
        fail("espeak-ng failed: %s" % e)
    lines = [line.strip() for line in run.stdout.splitlines() if line.strip()]
    if len(lines) == len(words):
        return lines
    if len(words) == 1:
        return [lines[0] if lines else ""]
    # A word that eSpeak split or joined: small batches first, then halve until each answer
    # lines up with its word (halving a long list reads it again at every level).
    if len(words) > ESPEAK_BATCH:
        return [line for i in range(0, len(words), ESPEAK_BATCH) for line in
                espeak(voice, words[i:i + ESPEAK_BATCH], mode)]
    half = len(words) // 2
    return espeak(voice, words[:half], mode) + espeak(voice, words[half:], mode)


def phones_of(line):
    return [p for p in line.split("_") if p]


def bare(phone, marks):
    return "".join(c for c in phone if c not in marks)


# --------------------------------------------------------------------------------------
# Stress corpora

# Per language: the word list, the hyphenation patterns that cut its words into syllables,
# and the eSpeak NG voice that both tells the stressed syllable and speaks the word.
STRESS_SOURCES = {
    "de-DE": {"package": "wngerman", "path": "/usr/share/dict/ngerman", "hyphen": "hyphen-de",
              "patterns": "/usr/share/hyphen/hyph_de_DE.dic", "voice": "de", "letters": "a-zäöüß",
              "nouns": True},
    "en-US": {"package": "wamerican", "path": "/usr/share/dict/american-english", "hyphen": "hyphen-en-us",
              "patterns": "/usr/share/hyphen/hyph_en_US.dic", "voice": "en-us", "letters": "a-z"},
    "it-IT": {"package": "witalian", "path": "/usr/share/dict/italian", "hyphen": "hyphen-it",
              "patterns": "/usr/share/hyphen/hyph_it_IT.dic", "voice": "it", "letters": "a-zàèéìòù"},
    "nl-NL": {"package": "wdutch", "path": "/usr/share/dict/dutch", "hyphen": "hyphen-nl",
              "patterns": "/usr/share/hyphen/hyph_nl_NL.dic", "voice": "nl", "letters": "a-zéëïöü"},
    "ru-RU": {"package": "hunspell-ru", "path": "/usr/share/hunspell/ru_RU.dic", "hyphen": "hyphen-ru",
              "patterns": "/usr/share/hyphen/hyph_ru_RU.dic", "voice": "ru", "letters": "а-яё"},
}
STRESS_CANDIDATES = 3000  # words phonemised per language
STRESS_ENTRIES = 400
STRESS_LETTERS = (4, 10)
# The first letter of an eSpeak NG vowel phone (diphthongs start with one of these).
IPA_VOWELS = set("aeiouyæɑɐəɚɛɜɔøœʊʌɪʏɤɯɒɨɵɘɞɶʉ")
CYRILLIC_VOWELS = set("АаЕеЁёИиІіЇїОоУуЫыЭэЄєЮюЯя")
ACUTE_VOWELS = set("ÁáÉéÍíÓóÚúÝý")
GREEK_VOWELS = set("αεηιουωάέήίόύώϊϋΐΰ")


@functools.lru_cache(maxsize=None)
def latin_vowel_letter(c):
    # The App's own test of a Latin vowel letter (Latin-1 and Latin Extended-A vowels).
    u = ord(c.lower()) if c.isascii() else ord(c)
    ranges = ((0xC0, 0xC6), (0xC8, 0xCF), (0xD2, 0xD6), (0xD8, 0xDD), (0xE0, 0xE6), (0xE8, 0xEF),
              (0xF2, 0xF6), (0xF8, 0xFD), (0xFF, 0xFF), (0x100, 0x105), (0x112, 0x11B), (0x128, 0x131),
              (0x14C, 0x153), (0x168, 0x173), (0x176, 0x178))
    return chr(u) in "aeiouy" or any(a <= u <= b for a, b in ranges)


def vowel_nuclei(word):
    """How many vowel nuclei the App counts in a written word: a run of Latin vowel letters is
    one (an acute letter stands alone), every Cyrillic vowel letter is one."""
    count, in_run, previous_acute = 0, False, False
    for c in word:
        if c in CYRILLIC_VOWELS:
            count, in_run, previous_acute = count + 1, False, False
        elif latin_vowel_letter(c):
            acute = c in ACUTE_VOWELS
            if not in_run or acute or previous_acute:
                count += 1
            in_run, previous_acute = True, acute
        else:
            in_run, previous_acute = False, False
    return count


def hyphen_patterns(path):
    """Liang's patterns of a hyphen dictionary: letters → the digit after each position."""
    lines = read_lines(path, "latin-1")
    encoding = lines[0].strip().lower() if lines else "utf-8"
    patterns = {}
    for line in read_lines(path, encoding)[1:]:
        line = line.strip()
        # Keywords, comments and non-standard (replacing) patterns are no syllable breaks.
        if not line or line.startswith("%") or "/" in line or re.match(r"^[A-Z]+(\s|$)", line):
            continue
        letters, values = "", [0]
        for c in line:
            if c.isdigit():
                values[-1] = int(c)
            else:
                letters += c
                values.append(0)
        if letters:
            patterns[letters] = values
    return patterns


def hyphenate(word, patterns):
    """Every break the patterns allow, without the minimum lengths at either end."""
    padded = "." + word.lower() + "."
    points = [0] * (len(padded) + 1)
    for i in range(len(padded)):
        for j in range(i + 1, len(padded) + 1):
            values = patterns.get(padded[i:j])
            if values:
                for k, v in enumerate(values):
                    points[i + k] = max(points[i + k], v)
    pieces, start = [], 0
    for c in range(1, len(word)):
        if points[c + 1] % 2 == 1:
            pieces.append(word[start:c])
            start = c
    pieces.append(word[start:])
    return pieces


def espeak_stress(line):
    """(vowel count, index of the vowel after the primary stress mark) of one eSpeak NG line;
    None when the stress is not exactly one."""
    vowels, stressed, marks = 0, None, 0
    pending = False
    for phone in phones_of(line):
        if "ˈ" in phone:
            marks += phone.count("ˈ")
            pending = True
        core = bare(phone, STRESS + "ː")
        if core and core[0] in IPA_VOWELS:
            if pending and stressed is None:
                stressed = vowels
            pending = False
            vowels += 1
    if marks != 1 or stressed is None:
        return None
    return vowels, stressed


def build_stress_corpus(language, source):
    """Words of two or more syllables whose cut and eSpeak NG's stress agree: "reviewed"."""
    patterns = hyphen_patterns(source["patterns"])
    low, high = STRESS_LETTERS
    # German nouns are written with a capital; elsewhere a capital marks a name.
    head = "A-ZÄÖÜ" if source.get("nouns") else ""
    shape = re.compile(r"^[%s%s][%s]{%d,%d}$" % (source["letters"], head, source["letters"], low - 1, high - 1))
    if source["path"].endswith(".dic"):
        words = hunspell_words(source["path"])
    else:
        words = read_lines(source["path"])
    if language == "en-US":
        common = set()
        for level in DRILL_ENGLISH_LEVELS:
            common |= scowl_level("american", level)
        words = [w for w in words if w in common]
    words = sample([w for w in words if shape.match(w) and vowel_nuclei(w) >= 2], STRESS_CANDIDATES)
    provenance = "%s; %s; %s" % (source_label(source["package"]), source_label(source["hyphen"]),
                                 source_label("espeak-ng-data"))
    entries = []
    for word, line in zip(words, espeak(source["voice"], words, "--ipa")):
        stress = espeak_stress(line)
        syllables = hyphenate(word, patterns)
        if stress is None or len(syllables) < 2 or stress[0] != len(syllables):
            continue
        if vowel_nuclei(word) != len(syllables) or any(vowel_nuclei(s) != 1 for s in syllables):
            continue
        entries.append({"status": "reviewed", "word": word, "syllables": syllables, "stress": stress[1],
                        "homograph": False, "ttsSafe": True, "source": provenance})
    # Spread over the listed words too, so that listing one more changes one entry of the bank.
    entries = spread(entries, STRESS_ENTRIES, lambda e: fitness.listed_word(e["word"], language) is None)
    return {"version": FORMAT_VERSION, "language": language,
            "license": "%s; %s" % (package_licence(source["package"]), package_licence(source["hyphen"])),
            "entries": entries}


# --------------------------------------------------------------------------------------
# Length pairs

# Languages whose words differ in a short against a long sound, with a word list to find them in.
# "doubled": a consonant letter written twice is the long one (Italian geminates); "long": the
# written long vowel and its short counterpart, letter by letter.
LENGTH_SOURCES = {
    "it-IT": {"package": "witalian", "path": "/usr/share/dict/italian", "voice": "it",
              "letters": "a-zàèéìòù", "doubled": True},
    "cs-CZ": {"package": "hunspell-cs", "path": "/usr/share/hunspell/cs_CZ.dic", "voice": "cs",
              "letters": "a-záčďéěíňóřšťúůýž", "long": {"á": "a", "é": "e", "í": "i", "ó": "o", "ú": "u",
                                                        "ů": "u", "ý": "y"}, "upstream": "cs_CZ.dic"},
    "hu-HU": {"package": "hunspell-hu", "path": "/usr/share/hunspell/hu_HU.dic", "voice": "hu",
              "letters": "a-záéíóöőúüű", "long": {"í": "i", "ó": "o", "ő": "ö", "ú": "u", "ű": "ü"}},
    "sk-SK": {"package": "hunspell-sk", "path": "/usr/share/hunspell/sk_SK.dic", "voice": "sk",
              "letters": "a-záäčďéíĺľňóôŕšťúýž", "long": {"á": "a", "é": "e", "í": "i", "ó": "o", "ú": "u",
                                                          "ý": "y"}},
    "lv-LV": {"package": "hunspell-lv", "path": "/usr/share/hunspell/lv_LV.dic", "voice": "lv",
              "letters": "a-zāčēģīķļņšūž", "long": {"ā": "a", "ē": "e", "ī": "i", "ū": "u"}},
    "lt-LT": {"package": "hunspell-lt", "path": "/usr/share/hunspell/lt_LT.dic", "voice": "lt",
              "letters": "aąbcčdeęėfghiįyjklmnoprsštuųūvzž", "long": {"ū": "u", "y": "i", "ų": "u", "į": "i"},
              "upstream": "dictionaries/lt_LT/lt_LT.dic"},
    # Finnish writes every long sound, vowel or consonant, with its letter twice.
    "fi-FI": {"package": "dict-freedict-fin-eng", "path": "/usr/share/dictd/freedict-fin-eng.index", "voice": "fi",
              "letters": "a-zäöå", "doubled": True, "vowels": True, "upstream": "fin-eng/freedict-fin-eng.index"},
}
LENGTH_AFFRICATES = ("tɕ", "dʑ", "ts", "dz", "tʃ", "dʒ")


def length_phones(ipa):
    """The App's phones of an IPA text: stress marks, dots, blanks and hyphens skipped, "ː" joined
    to the phone before it, the affricates as one phone."""
    phones, i = [], 0
    while i < len(ipa):
        c = ipa[i]
        if c in "ˈˌ. -":
            i += 1
            continue
        if c == "ː":
            if phones and not phones[-1].endswith("ː"):
                phones[-1] += "ː"
            i += 1
            continue
        pair = ipa[i:i + 2]
        if pair in LENGTH_AFFRICATES:
            phones.append(pair)
            i += 2
        else:
            phones.append(c)
            i += 1
    return phones


def length_contrast(long_ipa, short_ipa):
    """The short phone when the two differ in exactly that phone against its long form."""
    a, b = length_phones(long_ipa), length_phones(short_ipa)
    if not a or len(a) != len(b):
        return None
    diff = [i for i in range(len(a)) if a[i] != b[i]]
    if len(diff) != 1 or a[diff[0]] != b[diff[0]] + "ː":
        return None
    return b[diff[0]]


def build_length_pairs(language, source, tool):
    """Word pairs whose written forms differ in one doubled letter and whose eSpeak NG forms
    differ only in that sound's length, grouped by the sound; only IPA the App's check allows."""
    try:
        listed = subprocess.run([tool, "--allowed", language], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        fail("the reference tool failed: %s" % e)
    allowed = set(line for line in listed.split("\n") if line)
    shape = re.compile(r"^[%s]{3,8}$" % source["letters"])
    words = set(w for w in list_words(source["path"]) if shape.match(w) and fitness.listed_word(w, language) is None)
    candidates = []
    long_letters = source.get("long", {})
    for word in sorted(words):
        for i in range(len(word)):
            if source.get("doubled") and i + 1 < len(word) and word[i] == word[i + 1] and \
                    (source.get("vowels") or not latin_vowel_letter(word[i])):
                single = word[:i] + word[i + 1:]
                if single in words:
                    candidates.append((single, word))
            if word[i] in long_letters:
                short = word[:i] + long_letters[word[i]] + word[i + 1:]
                if short in words:
                    candidates.append((short, word))
    flat = sorted(set(w for pair in candidates for w in pair))
    ipa = dict(zip(flat, (line.replace("_", "") for line in espeak(source["voice"], flat, "--ipa"))))
    by_sound = {}
    for short, long in candidates:
        sound = length_contrast(ipa.get(long, ""), ipa.get(short, ""))
        if sound and allowed_ipa(ipa[short], allowed) and allowed_ipa(ipa[long], allowed):
            by_sound.setdefault(sound, []).append((short, long))
    provenance = "%s; %s" % (source_label(source["package"]), source_label("espeak-ng-data"))
    sets = []
    for sound, pairs in sorted(by_sound.items(), key=lambda kv: (-len(kv[1]), kv[0])):
        chosen = sorted(pairs, key=lambda p: (len(p[0]), p[0]))[:PAIRS_PER_SET]
        if len(chosen) < 2 or len(sets) >= PAIR_SETS:
            continue
        sets.append({
            "id": "%s-length-%d" % (language.split("-")[0], len(sets) + 1),
            "axis": "/%s/ · /%sː/" % (sound, sound),
            "contrast": [sound, sound + "ː"],
            "level": "A1",
            "source": provenance,
            "license": package_licence(source["package"], source.get("upstream")),
            "status": "production",
            "kind": "length",
            "pairs": [{"left": a, "right": b, "leftIpa": ipa[a], "rightIpa": ipa[b]} for a, b in chosen],
        })
    return {"version": FORMAT_VERSION, "language": language, "sets": sets}


# --------------------------------------------------------------------------------------
# Phrase banks

PHRASES_PER_LANGUAGE = 160
PHRASE_WORDS = (3, 8)
PHRASE_LEVELS = ["A1", "A2", "B1", "B2", "C1"]
# A phrase of plain words: letters, inner apostrophes and hyphens, and sentence punctuation.
PHRASE_SHAPE = re.compile(r"^[^\W\d_][\w'’\-]*(?:[,;]?\s[\w'’\-]+)*[.!?]$", re.UNICODE)
WORD_RE = re.compile(r"[\w'’\-]+", re.UNICODE)


COMMITTED_ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
_COMMITTED_SCRIPTS = {}


def committed_scripts(language):
    """The committed scripts asset, read once: a run into assets/ rewrites it."""
    if language in _COMMITTED_SCRIPTS:
        return _COMMITTED_SCRIPTS[language]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "scripts",
                        "scripts.%s.json" % language)
    try:
        with open(path, encoding="utf-8") as f:
            _COMMITTED_SCRIPTS[language] = json.load(f)
    except FileNotFoundError:  # a language whose scripts are all generated
        _COMMITTED_SCRIPTS[language] = {"version": FORMAT_VERSION, "language": language, "scripts": []}
    return _COMMITTED_SCRIPTS[language]


def handwritten_scripts(language):
    """The scripts someone wrote by hand; what this script adds is made again on every run."""
    return [s for s in committed_scripts(language)["scripts"] if s.get("provenance") == "founder"]


def script_texts(language):
    for script in handwritten_scripts(language):
        if script.get("status") == "production" and script.get("type") != "diagnostic":
            yield script["body"]


def candidate_phrases(texts, language, lengths=PHRASE_WORDS):
    """(sentence, the text it was cut from) for the whole sentences of the texts that make a
    phrase: plain words, their number in `lengths`."""
    seen = set()
    for text in texts:
        flat = " ".join(text.split())
        for sentence in fitness.sentences(flat, language):
            words = WORD_RE.findall(sentence)
            if not (lengths[0] <= len(words) <= lengths[1]):
                continue
            # Digits and blanks to fill in ("w____") are no words to read aloud.
            if not PHRASE_SHAPE.match(sentence) or "\ufffd" in sentence or re.search(r"[\d_]", sentence):
                continue
            if not sentence[0].isupper() or sentence.isupper():
                continue
            key = sentence.lower()
            if key not in seen:
                seen.add(key)
                yield sentence, flat


def phrase_level(words, frequency):
    # Longer phrases and rarer words read as harder.
    rare = sum(1 for w in words if frequency[w.lower()] <= 2) / float(len(words))
    score = (len(words) - PHRASE_WORDS[0]) / float(PHRASE_WORDS[1] - PHRASE_WORDS[0]) + rare
    return PHRASE_LEVELS[min(len(PHRASE_LEVELS) - 1, int(score * 2.5))]


def build_phrases(language, source):
    texts = list(fortune_texts(source["paths"], language))
    if source.get("scripts"):
        texts += list(script_texts(source["scripts"]))
    frequency = Counter(w.lower() for t in texts for w in WORD_RE.findall(t))
    chosen = sample_fit(language, list(candidate_phrases(texts, language)), PHRASES_PER_LANGUAGE, "phrases")
    spoken = [re.sub(r"[,;.!?]", "", p) for p in chosen]
    lines = espeak(source["voice"], spoken, "--ipa")
    phones = [[bare(ph, STRESS) for w in line.split() for ph in phones_of(w)] for line in lines]
    overall = Counter(ph for row in phones for ph in row)
    total = float(sum(overall.values())) or 1.0
    phrases = []
    for i, (text, line, row) in enumerate(zip(chosen, lines, phones)):
        counts = Counter(row)
        # The sounds the phrase is densest in, against the language's own mix.
        dense = sorted((c / float(len(row)) / (overall[ph] / total), ph) for ph, c in counts.items()
                       if c >= 2 and ph.strip())
        dense = [ph for _, ph in sorted(dense, key=lambda d: (-d[0], d[1]))]
        words = WORD_RE.findall(text)
        phrases.append({
            "id": "%s-%03d" % (language.lower(), i + 1),
            "text": text,
            "ipa": " ".join(w.replace("_", "") for w in line.split()),
            "level": phrase_level(words, frequency),
            "focus": dense[0] if dense else "",
            "targetPhonemes": dense[:3],
            "status": "production",
        })
    origin = [source_label(source["package"])] if source["package"] else []
    if source.get("scripts"):
        origin.append("Tarvello reading scripts")
    return {"language": language, "source": ", ".join(origin), "phrases": phrases}


# --------------------------------------------------------------------------------------
# Placement diagnostic

DIAGNOSTIC_SENTENCES = 8


def build_diagnostic(language, source, bank):
    """The placement diagnostic's text: phrases of the bank chosen one by one, each the one
    that adds the most sounds not yet read (the shorter on a tie), until no phrase adds one
    or the text is long enough, then read in bank order."""
    # Read as one text: no numbers, and every letter in the script most of the bank is written in.
    script_of = lambda c: unicodedata.name(c, "").split(" ")[0]
    letters = Counter(script_of(c) for p in bank["phrases"] for c in p["text"] if c.isalpha())
    main_script = letters.most_common(1)[0][0] if letters else ""
    phrases = [p for p in bank["phrases"] if p["status"] == "production" and not any(c.isdigit() for c in p["text"])
               and all(script_of(c) == main_script for c in p["text"] if c.isalpha())]
    lines = espeak(source["voice"], [re.sub(r"[,;.!?]", "", p["text"]) for p in phrases], "--ipa")
    sounds = [set(bare(ph, STRESS) for w in line.split() for ph in phones_of(w)) - {""} for line in lines]
    covered, chosen = set(), []
    while len(chosen) < DIAGNOSTIC_SENTENCES:
        gains = [(len(sounds[i] - covered), -len(phrases[i]["text"]), -i) for i in range(len(phrases))
                 if i not in chosen]
        if not gains or max(gains)[0] == 0:
            break
        best = -max(gains)[2]
        chosen.append(best)
        covered |= sounds[best]
    texts = [phrases[i]["text"] for i in sorted(chosen)]
    words = sum(len(WORD_RE.findall(t)) for t in texts)
    return {"version": FORMAT_VERSION, "language": language, "scripts": [{
        "id": "%s-placement-diagnostic" % language.lower(),
        "title": "Placement diagnostic",
        "body": " ".join(texts),
        "type": "diagnostic",
        "summary": "Read it once: the result shows the sounds to work on first.",
        # About two and a half words a second, read with care.
        "duration_sec_target": max(20, int(round(words / 2.5))),
        "level": "A2",
        "source": bank["source"],
        # The phrases keep the terms of the databases they were taken from.
        "license": "as its sources",
        "status": "production",
        "provenance": "generated",
        "exercise_safe": False,
    }]}


# --------------------------------------------------------------------------------------
# Boundary banks: sentences with one word junction, where French links or must not link

BOUNDARY_SOURCES = {
    "fr-FR": {"package": "hunspell-fr-classical", "path": "/usr/share/hunspell/fr.dic", "voice": "fr-fr",
              "scripts": "fr-FR", "phenomenon": "liaison",
              "common": {"package": "mythes-fr", "path": "/usr/share/mythes/th_fr_FR_v2.dat"}},
}
BOUNDARY_DETERMINERS = ["les", "des", "mes", "ses", "nos", "vos", "ces", "aux", "un", "mon", "son", "deux"]
BOUNDARY_NOUNS = 20  # nouns sampled per determiner
# Phrases whose one junction is forbidden ("et" never links) or optional ("après", "pas"), per
# pattern and level: the session builder takes one of each kind where the level has them.
# Each pattern's nouns are those whose article leaves no other junction ("un" before a
# consonant, "une" before anything).
BOUNDARY_PATTERNS = [
    ("une {0} et une {1}", "fem", "fem"),
    ("un {0} et un {1}", "mas", "mas"),
    ("après un {0}", "mas", None),
    ("après une {0}", "fem", None),
    ("ce n'est pas un {0}", "mas", None),
]
BOUNDARY_PATTERN_NOUNS = 3  # phrases per pattern and level
BOUNDARY_SENTENCE_WORDS = (3, 12)
BOUNDARY_NOUN = re.compile(r"^[a-zàâæçéèêëîïôœùûüÿ]{3,10}$")
BOUNDARY_PUNCT = ",;:.!?«»\"()"
BOUNDARY_VOWELS = "aeiouyàâéèêëîïôœùûüh"


BOUNDARY_PLURAL = {"les", "des", "mes", "ses", "nos", "vos", "ces", "aux", "deux"}


def boundary_nouns(path):
    """The nouns of a hunspell dictionary whose entries carry a word class ("po:nom"): word →
    (gender, plural form or None). The plural is the "s" form the entry's flags allow, or the
    word itself for an invariable noun ending in s, x or z."""
    nouns = {}
    for line in read_lines(path)[1:]:
        fields = line.split()
        if not fields or "po:nom" not in fields:
            continue
        word, _, flags = fields[0].partition("/")
        if not BOUNDARY_NOUN.match(word):
            continue
        gender = "mas" if "is:mas" in fields else "fem" if "is:fem" in fields else "epi"
        plural = None
        if flags.startswith("S.") and not word.endswith(("s", "x", "z")):
            plural = word + "s"
        elif "is:inv" in fields and word.endswith(("s", "x", "z")):
            plural = word
        if word not in nouns or (plural and not nouns[word][1]):
            nouns[word] = (gender, plural)
    return nouns


def boundary_noun_phrase(determiner, noun, gender, plural):
    """The determiner and the noun in the form it agrees with, or None: a plural determiner
    takes the plural, "un" a masculine noun, "mon" and "son" a noun that starts with a vowel
    letter (as in "mon amie")."""
    if determiner in BOUNDARY_PLURAL:
        return "%s %s" % (determiner, plural) if plural else None
    if determiner == "un":
        return "un %s" % noun if gender in ("mas", "epi") else None
    if gender == "fem" and noun[0] == "h":
        return None
    return "%s %s" % (determiner, noun)


def boundary_level(noun):
    return PHRASE_LEVELS[min(3, max(0, len(noun) - 4) // 2)]


def thesaurus_noun_synonyms(path):
    """Per noun of a MyThes thesaurus, the nouns it offers as its synonyms, in its order."""
    lines = read_lines(path)
    synonyms, i = {}, 1  # the first line names the encoding
    while i < len(lines):
        head, _, senses = lines[i].rpartition("|")
        i += 1
        if not head or not senses.isdigit():
            continue
        for line in lines[i:i + int(senses)]:
            if line.startswith("(Nom)|"):
                synonyms.setdefault(head, []).extend(w for w in line.split("|")[1:] if w)
        i += int(senses)
    return synonyms


def boundary_read(text):
    """Whether a reader of French did not refuse the boundary phrase."""
    return reading.refused("fr-FR", "boundary", text) is None


def boundary_pattern_phrases(nouns, synonyms):
    """(text, level) of the forbidden and optional patterns: per pattern and level, nouns of the
    gender its articles agree with, sampled over the common nouns of that level; a pair of nouns
    is a noun and the first synonym the thesaurus gives it that agrees too ("une borne et une
    barrière")."""
    # "un" links before a vowel or h: its nouns start with a consonant letter.
    # Nouns the dictionary gives one gender only: an epicene entry is at times a noun of one
    # gender it does not tell ("agent").
    fits = lambda n, gender: n in nouns and nouns[n][0] == gender and \
        (gender == "fem" or n[0] not in BOUNDARY_VOWELS)
    for pattern, first, second in BOUNDARY_PATTERNS:
        for level in PHRASE_LEVELS:
            if second is None:
                for noun in sample_kept([n for n in nouns if boundary_level(n) == level and fits(n, first)],
                                        BOUNDARY_PATTERN_NOUNS, lambda n: boundary_read(pattern.format(n))):
                    yield pattern.format(noun), level
                continue
            pairs = {n: next((m for m in synonyms.get(n, []) if m != n and fits(m, second)), None)
                     for n in nouns if boundary_level(n) == level and fits(n, first)}
            for noun in sample_kept([n for n, m in pairs.items() if m], BOUNDARY_PATTERN_NOUNS,
                                    lambda n: boundary_read(pattern.format(n, pairs[n]))):
                yield pattern.format(noun, pairs[noun]), level
    # Nouns with an h, in the plural after "les": the liaison rule tells the aspirate h that
    # forbids the link from the mute one that takes it.
    for level in PHRASE_LEVELS:
        for noun in sample_kept([n for n, (_, plural) in nouns.items() if n[0] == "h" and plural and
                                 boundary_level(n) == level], BOUNDARY_PATTERN_NOUNS * 2,
                                lambda n: boundary_read("les %s" % nouns[n][1])):
            yield "les %s" % nouns[noun][1], level


def boundary_candidates(source):
    """(text, level) pairs: the reading scripts' short sentences, then determiner + noun
    phrases, then the forbidden and optional patterns."""
    seen = set()
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "scripts",
                        "scripts.%s.json" % source["scripts"])
    with open(path, encoding="utf-8") as f:
        scripts = json.load(f)["scripts"]
    for script in scripts:
        if script.get("status") != "production" or script.get("type") == "diagnostic":
            continue
        body = re.sub(r"\s+([?!:;»])", r"\1", " ".join(script["body"].split()))
        for sentence in fitness.sentences(body, "fr-FR"):
            words = sentence.split()
            if BOUNDARY_SENTENCE_WORDS[0] <= len(words) <= BOUNDARY_SENTENCE_WORDS[1] and sentence not in seen:
                seen.add(sentence)
                yield sentence, script.get("level", "B1")
    # Common nouns only: a rare one ("des intégrandes") is no phrase a learner says.
    common = thesaurus_common_words(source["common"]["path"])
    nouns = {n: v for n, v in boundary_nouns(source["path"]).items() if n in common}
    for determiner in BOUNDARY_DETERMINERS:
        agreeing = sorted(n for n, (gender, plural) in nouns.items() if n[0] in BOUNDARY_VOWELS and
                          boundary_noun_phrase(determiner, n, gender, plural))
        for noun in sample_kept(agreeing, BOUNDARY_NOUNS,
                                lambda n: boundary_read(boundary_noun_phrase(determiner, n, *nouns[n]))):
            yield boundary_noun_phrase(determiner, noun, *nouns[noun]), boundary_level(noun)
    yield from boundary_pattern_phrases(nouns, thesaurus_noun_synonyms(source["common"]["path"]))


def reference_lines(tool, mode, lines):
    """The reference tool's answer in `mode`, one line per line given."""
    if not lines:
        return []
    try:
        run = subprocess.run([tool, mode], input="\n".join(lines) + "\n", check=True,
                             capture_output=True, text=True)
    except (OSError, subprocess.CalledProcessError) as e:
        fail("the reference tool failed: %s" % e)
    answers = run.stdout.splitlines()
    if len(answers) != len(lines):
        fail("the reference tool answered %d of %d lines" % (len(answers), len(lines)))
    return answers


def liaison_sites(tool, sentences):
    """The product's liaison sites of each sentence (the reference tool's "--liaisons")."""
    return [json.loads(line) for line in reference_lines(tool, "--liaisons", sentences)]


def spaced_phones(line):
    return " ".join(bare(p, STRESS + "-") for w in line.split() for p in phones_of(w) if bare(p, STRESS + "-"))


def espeak_agrees(requirement, outcome, reading):
    """Whether eSpeak NG's reading of a sentence, as the App's judge hears it, says the junction
    as its requirement has it: linked where required, unlinked where forbidden, either where
    optional (but recognisably one of the two)."""
    linked = outcome == "made" or (outcome != "missed" and reading == "linked")
    if requirement == "required":
        return linked
    if requirement == "forbidden":
        return reading == "unlinked"
    return linked or reading == "unlinked"


def build_boundary(language, source, tool):
    candidates = [(text, level) for text, level in boundary_candidates(source)
                  if fitness.refused(text, language) is None and reading.refused(language, "boundary", text) is None]
    plain = [[w.strip(BOUNDARY_PUNCT) for w in text.split()] for text, _ in candidates]
    sites = liaison_sites(tool, [" ".join(words) for words in plain])
    chosen = []
    for (text, level), words, found in zip(candidates, plain, sites):
        if len(found) == 1 and all(words) and 0 <= found[0]["afterWord"] < len(words) - 1:
            chosen.append((text, level, words, found[0]))
    # Every word said alone; the linked reading puts the linking sound between the two words of
    # the junction, as the App's judge expects it (a word read with the sound in front of it,
    # "tune", is read in another language's voice at times).
    spoken = sorted({w.lower() for _, _, words, _ in chosen for w in words})
    ipa = dict(zip(spoken, espeak(source["voice"], spoken, "--ipa")))
    linked_texts = []
    for text, _, words, site in chosen:
        pieces = text.split()
        j = site["afterWord"] + 1
        linked_texts.append(" ".join(pieces[:j] + [site["sound"] + pieces[j]] + pieces[j + 1:]))
    # eSpeak NG's own reading of each sentence (it makes French liaisons where its rules do), and
    # of the linked reading the voice is handed.
    said = espeak(source["voice"], [" ".join(words) for _, _, words, _ in chosen], "--ipa")
    rendered = espeak(source["voice"], [t.rstrip(BOUNDARY_PUNCT) for t in linked_texts], "--ipa")
    readings = []
    for text, _, words, site in chosen:
        j = site["afterWord"] + 1
        unlinked = [spaced_phones(ipa[w.lower()]) for w in words]
        readings.append((" ".join(unlinked[:j] + [site["sound"]] + unlinked[j:]), " ".join(unlinked)))
    judged = reference_lines(tool, "--junctions", ["\t".join((site["sound"], spaced_phones(line), linked, unlinked))
                                                   for (_, _, _, site), line, (linked, unlinked)
                                                   in zip(chosen, said, readings)])
    items = []
    for i, ((text, level, words, site), linked_text, linked_render, (linked, unlinked), verdict) in enumerate(
            zip(chosen, linked_texts, rendered, readings, judged)):
        j = site["afterWord"] + 1
        # A word eSpeak NG read in another language's voice, marked "(en)", has no French IPA.
        if not unlinked or not linked or unlinked == linked or "(" in linked + unlinked + said[i]:
            continue
        # The junction as the rule has it must be how eSpeak NG says the sentence: where the two
        # differ (a word the rule does not know has an aspirate h), neither is taught.
        if not espeak_agrees(site["rule"], *verdict.split()):
            continue
        pieces = text.split()
        item = {
            "id": "%s-b%03d" % (language.lower(), i + 1),
            "text": text,
            "level": level,
            "ipaLinked": linked,
            "ipaUnlinked": unlinked,
            "boundary": {"afterWord": site["afterWord"], "consonant": site["sound"], "requirement": site["rule"]},
        }
        # The voice is handed a reading only where it renders the two differently.
        if spaced_phones(linked_render) != unlinked and "(" not in linked_render:
            item["hear"] = {"linked": linked_text,
                            "unlinked": " ".join(pieces[:j - 1] + [pieces[j - 1].rstrip(BOUNDARY_PUNCT) + ","] +
                                                 pieces[j:])}
        items.append(item)
    return {"language": language, "phenomenon": source["phenomenon"],
            "source": "%s, Tarvello reading scripts" % source_label(source["package"]),
            "license": package_licence(source["package"]), "items": items}


# --------------------------------------------------------------------------------------
# Reading scripts: tongue twisters and passages

TWISTERS_PER_SOUND = 8  # "Train a sound" asks for up to eight
TWISTER_MAX_WORDS = 12
TWISTER_CANDIDATES = 4000  # sentences read per language
# A twister plays two sounds of one kind against each other ("she sells sea shells": /ʃ/ and
# /s/; "Peter Piper picked": /p/ and /k/), each said at least TWISTER_MIN_REPEATS times and the
# two TWISTER_MIN_PAIR times together, in most of its words (TWISTER_MIN_WORDS of them at least) and far more often than
# the language's own mix of sounds says them. Its score is the share of its words holding one of
# the two times how much denser the two are in the line than in all the candidate lines. A line
# that merely says one common sound in each of its few words ("To jest struś.") is no twister.
TWISTER_MIN_REPEATS = 2
TWISTER_MIN_PAIR = 5
TWISTER_MIN_WORDS = 4
TWISTER_WORD_SHARE = 0.6
TWISTER_MIN_SCORE = 3.0
# What makes the two sounds heard against each other ("alternates" below).
TWISTER_MIN_PAIR_WORDS = 2
TWISTER_CONTENT_SHARE = 0.75
TWISTER_MINOR_SHARE = 0.4
TWISTER_MIN_TURNS = 3
TWISTER_TURN_SHARE = 0.5
# The kinds of consonant a twister plays against each other, by the IPA letter a phone starts
# with (a phone's marks, "ʲ" or "ː", keep it a sound of its own within its kind).
CONSONANT_KINDS = {
    "stop": "pbtdʈɖcɟkgqɢʔ",
    "fricative": "fvθðszʃʒʂʐɕʑçʝxɣχʁħʕhɦɸβ",
    "nasal": "mnɲŋɳɱ",
    "liquid": "lrɾɹɽʎɫɭʀ",
}
AFFRICATES = ("ts", "dz", "tʃ", "dʒ", "tʂ", "dʐ", "tɕ", "dʑ", "pf", "ʦ", "ʧ", "ʤ")
PASSAGES_PER_LEVEL = 2
PASSAGE_WORDS = (25, 70)
# Where the fortunes' passages of that length leave a level without one (the Brazilian ones hold
# a dozen, most of them jokes no learner reads aloud), the language's passages start shorter:
# two or three sentences of this many words and more.
PASSAGE_SHORT_WORDS = 12
READING_WORDS_PER_MINUTE = 165
# A twister repeats a consonant: a line whose most frequent sound is a vowel is no twister.
VOWEL_MARKS = set("aeiouyæɑɒɔəɛɜɪʊʌɐɚᵻøœɯɤɨʉ")


def is_consonant(phone):
    return not any(c in VOWEL_MARKS for c in phone)


def sound_hits(row):
    """Sound → count for the sounds a line says at least twice, most first."""
    counts = Counter(ph for ph in row if ph.strip())
    return {ph: c for ph, c in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0])) if c >= 2}


def word_rows(voice, texts):
    """Per text, the phones of each word eSpeak NG reads."""
    spoken = [re.sub(r"[,;.!?]", " ", t) for t in texts]
    lines = espeak(voice, spoken, "--ipa")
    return [[[bare(ph, STRESS) for ph in phones_of(w)] for w in line.split()] for line in lines]


def phone_rows(voice, texts):
    return [[ph for w in row for ph in w] for row in word_rows(voice, texts)]


def consonant_kind(phone):
    if phone.startswith(AFFRICATES):
        return "affricate"
    return next((kind for kind, letters in CONSONANT_KINDS.items() if phone[:1] in letters), None)


def twister_candidates(language, texts):
    """The fit sentences of a twister's length the twisters are chosen from."""
    return sample_fit(language, [p for p in candidate_phrases(texts, language, (PHRASE_WORDS[0], TWISTER_MAX_WORDS))
                                 if not re.search(r"\d", p[0])], TWISTER_CANDIDATES)


def twister_sounds(language, lines):
    """Per line, the sounds the line is a twister of, measured against the mix of the language's
    twister candidates (as the scripts bank is chosen)."""
    source = SCRIPT_SOURCES[language]
    mix = word_rows(source["voice"], twister_candidates(language, list(fortune_texts(source["paths"], language))))
    return [sorted(dense) for dense in twister_scores(word_rows(source["voice"], lines), mix)]


def alternates(row, a, b):
    """Whether a line plays the two sounds against each other, not only says them again: most of
    its words (of at least two phones) hold one of the two, the rarer one in at least
    TWISTER_MINOR_SHARE of those words, and the line's run of the two turns from one to the other
    at least every other time."""
    words = [w for w in row if len([ph for ph in w if ph.strip()]) >= 2]
    holding = [w for w in words if a in w or b in w]
    if not words or len(holding) < TWISTER_CONTENT_SHARE * len(words):
        return False
    minor = min(sum(1 for w in holding if a in w), sum(1 for w in holding if b in w))
    if minor < TWISTER_MIN_PAIR_WORDS or minor < TWISTER_MINOR_SHARE * len(holding):
        return False
    run = [ph for w in row for ph in w if ph in (a, b)]
    turns = sum(1 for x, y in zip(run, run[1:]) if x != y)
    return turns >= TWISTER_MIN_TURNS and turns >= TWISTER_TURN_SHARE * (len(run) - 1)


def twister_scores(rows, mix=None):
    """Per line, consonant → its twister score, for the consonants of the pairs of one kind the
    line plays against each other; the density is against the mix of `mix` (the rows
    themselves by default)."""
    overall = Counter(ph for row in (rows if mix is None else mix) for w in row for ph in w if ph.strip())
    total = float(sum(overall.values())) or 1.0
    scores = []
    for row in rows:
        flat = [ph for w in row for ph in w if ph.strip()]
        counts = Counter(flat)
        said = sorted(ph for ph, n in counts.items() if is_consonant(ph) and consonant_kind(ph) and
                      n >= TWISTER_MIN_REPEATS)
        dense = {}
        for i, a in enumerate(said):
            for b in said[i + 1:]:
                if consonant_kind(a) != consonant_kind(b) or counts[a] + counts[b] < TWISTER_MIN_PAIR:
                    continue
                words = sum(1 for w in row if a in w or b in w)
                share = words / float(len(row))
                score = share * ((counts[a] + counts[b]) / float(len(flat))) / ((overall[a] + overall[b]) / total)
                if words >= TWISTER_MIN_WORDS and share >= TWISTER_WORD_SHARE and score >= TWISTER_MIN_SCORE and \
                        alternates(row, a, b):
                    for sound in (a, b):
                        dense[sound] = max(dense.get(sound, 0.0), score)
        scores.append(dense)
    return scores


def passage_texts(texts, language, least=PASSAGE_WORDS[0]):
    """Whole fortunes of plain sentences, of a passage's length (`least` words or more)."""
    seen = set()
    for text in texts:
        flat = " ".join(text.split())
        sentences = fitness.sentences(flat, language)
        if len(sentences) < 2 or "\ufffd" in flat or re.search(r"[\d_]", flat):
            continue
        if not all(PHRASE_SHAPE.match(s) and s[0].isupper() and not s.isupper() for s in sentences):
            continue
        words = WORD_RE.findall(flat)
        if least <= len(words) <= PASSAGE_WORDS[1] and flat.lower() not in seen:
            seen.add(flat.lower())
            yield flat


def passage_difficulty(text, frequency):
    words = WORD_RE.findall(text)
    rare = sum(1 for w in words if frequency[w.lower()] <= 2) / float(len(words))
    mean = sum(len(w) for w in words) / float(len(words))
    return round(mean / 5.0 + rare + len(words) / float(PASSAGE_WORDS[1]) / 2.0, 6)


def script_entry(sid, title, body, kind, level, hits, source):
    return {
        "id": sid,
        "title": title,
        "body": body,
        "phoneme_hits": hits,
        "type": kind,
        "summary": "",
        "duration_sec_target": max(5, int(round(len(WORD_RE.findall(body)) * 60.0 / READING_WORDS_PER_MINUTE))),
        "level": level,
        "source": source_label(source["package"]),
        "license": package_licence(source["package"]),
        "status": "production",
        "provenance": "packaged",
        "attribution": "",
        "exercise_safe": True,
    }


def title_of(text, words=4):
    head = WORD_RE.findall(text)[:words]
    return " ".join(head) + ("…" if len(WORD_RE.findall(text)) > words else "")


def build_scripts(language, source):
    committed = committed_scripts(language)
    # A hand-written script is kept only while it holds no listed word or refused line, and its
    # reader kept it.
    scripts = [s for s in handwritten_scripts(language)
               if all(fitness.refused(s.get(k, ""), language) is None for k in ("title", "body")) and
               reading.refused(language, "scripts", s.get("body", "")) is None]
    texts = list(fortune_texts(source["paths"], language))
    frequency = Counter(w.lower() for t in texts for w in WORD_RE.findall(t))
    # Twisters: short sentences that play two sounds of one kind against each other.
    candidates = twister_candidates(language, texts)
    words_of = word_rows(source["voice"], candidates)
    rows = [[ph for w in row for ph in w] for row in words_of]
    # Per consonant, the lines with the highest twister score for it where it counts as the
    # line's sound (at least half the hits of the line's most repeated sound), until each has
    # enough for one session. A twister's hits are the sounds it is a twister of, so the App
    # offers it for those alone.
    by_sound = {}
    for text, row, dense in zip(candidates, rows, twister_scores(words_of)):
        hits = sound_hits(row)
        if not hits or not dense or fitness.no_twister(text, language) or reading.refused(language, "scripts", text):
            continue
        top = max(hits.values())
        threshold = min(top, max(2, (top + 1) // 2))
        own = {sound: n for sound, n in hits.items() if sound in dense and n >= threshold}
        for sound in own:
            by_sound.setdefault(sound, []).append((-dense[sound], text, own))
    picked = {}
    for sound in sorted(by_sound):
        have = sum(1 for hits in picked.values() if sound in hits and
                   hits[sound] >= min(max(hits.values()), max(2, (max(hits.values()) + 1) // 2)))
        for density, text, hits in sorted(by_sound[sound]):
            if have >= TWISTERS_PER_SOUND:
                break
            if text not in picked:
                picked[text] = hits
                have += 1
    dense = sorted((-max(h.values()) / float(len(WORD_RE.findall(t))), t, h) for t, h in picked.items())
    for i, (_, text, hits) in enumerate(dense):
        level = phrase_level(WORD_RE.findall(text), frequency)
        scripts.append(script_entry("%s.twister.%03d" % (source["prefix"], i + 1), title_of(text), text, "twister",
                                    level, hits, source))
    # Passages for the levels no hand-written reading text has.
    have = {s.get("level", "B2") for s in scripts if s.get("type", "reading") == "reading"}
    # Levels by difficulty rank: longer words and rarer words read as harder; each fifth one level.
    # The ranks are of every passage in the language, so a refused one leaves the others' levels.
    def levelled_passages(least):
        found = list(passage_texts(texts, language, least))
        spelt = fitness.spelling(language, found, found)
        fault = {line: why for line, why in spelt}
        cut_from = {line: text for (line, _), text in zip(spelt, found)}
        passages = sorted(fitness.in_language(language, [line for line, _ in spelt]),
                          key=lambda p: (passage_difficulty(p, frequency), p))
        # Each sentence is read in its own words too, as the check of the written bank reads it.
        said = [(p, s) for p in passages for s in fitness.sentences(p, language)]
        for (p, _), (_, why) in zip(said, fitness.spelling(language, [s for _, s in said], [cut_from[p] for p, _ in said])):
            fault[p] = fault[p] or why
        return [(PHRASE_LEVELS[i * len(PHRASE_LEVELS) // len(passages)], p) for i, p in enumerate(passages)
                if fault[p] is None and fitness.sentence_fault(p, language, cut_from[p]) is None and
                reading.refused(language, "scripts", p) is None]
    levelled = levelled_passages(PASSAGE_WORDS[0])
    if any(level not in have and level not in {l for l, _ in levelled} for level in PHRASE_LEVELS):
        levelled = levelled_passages(PASSAGE_SHORT_WORDS)
    chosen = []
    for level in PHRASE_LEVELS:
        if level not in have:
            chosen += [(level, fitness.respell_outdated(p, language)) for l, p in levelled
                       if l == level][:PASSAGES_PER_LEVEL]
    passage_rows = phone_rows(source["voice"], [p for _, p in chosen])
    # Numbered within their level: a level the sources fill with one passage leaves the next one's numbers.
    numbers = Counter()
    for (level, text), row in zip(chosen, passage_rows):
        hits = dict(list(sound_hits(row).items())[:4])
        numbers[level] += 1
        scripts.append(script_entry("%s.passage.%s.%d" % (source["prefix"], level.lower(), numbers[level]),
                                    title_of(text),
                                    text, "reading", level, hits, source))
    return {"version": committed.get("version", FORMAT_VERSION), "language": committed.get("language", language),
            "scripts": scripts}


# --------------------------------------------------------------------------------------
# Drill sentences

def sample(words, limit):
    words = sorted(set(words))
    if len(words) <= limit:
        return words
    step = len(words) / float(limit)
    return [words[int(i * step)] for i in range(limit)]


def spread(items, limit, kept):
    """`limit` of the items `kept` allows, in their order, spread evenly over all of them. The
    places are taken over every item, and one refused gives way to the next kept one after it:
    refusing one more item changes that one pick, not the whole sample."""
    keep = [kept(item) for item in items]
    if sum(keep) <= limit:
        return [item for item, ok in zip(items, keep) if ok]
    step = len(items) / float(limit)
    picked, at = [], 0
    for i in range(limit):
        j = max(int(i * step), at)
        while j < len(items) and not keep[j]:
            j += 1
        if j == len(items):
            break
        picked.append(j)
        at = j + 1
    # Refused items near the end leave picks over: the last kept items not yet taken make them up.
    taken = set(picked)
    rest = [j for j in range(len(items) - 1, -1, -1) if keep[j] and j not in taken]
    picked += rest[:limit - len(picked)]
    return [items[j] for j in sorted(picked)]


def sample_kept(items, limit, kept):
    """spread() over the distinct items, sorted."""
    return spread(sorted(set(items)), limit, kept)


def sample_fit(language, candidates, limit, bank=None):
    """`limit` of the sentences fit to read aloud, spread evenly over those in the bank's language
    (refused or not), each in today's spelling; of a bank a learner is given, none a reader
    refused. The candidates are (sentence, the text it was cut from) pairs."""
    spelt = fitness.spelling(language, [c[0] for c in candidates], [c[1] for c in candidates])
    fault, context = {}, {}
    for (line, why), (_, text) in zip(spelt, candidates):
        fault[line] = fault.get(line) or why
        context.setdefault(line, text)
    picked = sample_kept(fitness.in_language(language, list(fault)), limit,
                         lambda line: fault[line] is None and
                         fitness.sentence_fault(line, language, context[line]) is None and
                         (bank is None or reading.refused(language, bank, line) is None))
    respelt = [fitness.respell_outdated(line, language) for line in picked]
    return [spelt for line, spelt in zip(picked, respelt)
            if line == spelt or bank is None or reading.refused(language, bank, spelt) is None]


# Of a thesaurus, the words it offers most often as another word's synonym: a word with many
# senses and many near-synonyms is a common one (rare words are seldom offered), so these are
# the language's common words where no frequency list is packaged.
THESAURUS_COMMON_WORDS = 4000


def thesaurus_common_words(path, limit=THESAURUS_COMMON_WORDS):
    """The `limit` words a MyThes thesaurus offers most often as synonyms (ties alphabetical)."""
    lines = read_lines(path)
    offered = Counter()
    i = 1  # the first line names the encoding
    while i < len(lines):
        head = lines[i]
        i += 1
        if "|" not in head:
            continue
        try:
            senses = int(head.rsplit("|", 1)[1])
        except ValueError:
            continue
        for line in lines[i:i + senses]:
            offered.update(w for w in line.split("|")[1:] if w)
        i += senses
    return set(sorted(offered, key=lambda w: (-offered[w], w))[:limit])


def fortune_common_words(language, paths, pattern):
    used = Counter(w for t in fortune_texts(paths, language) for w in WORD_RE.findall(t) if pattern.match(w))
    return set(sorted(used, key=lambda w: (-used[w], w))[:FORTUNE_COMMON_WORDS])


def drill_words(language, source):
    pattern = WORD_PATTERNS[language]
    if source["path"].endswith(".dic"):
        words = hunspell_words(source["path"])
    else:
        words = read_lines(source["path"])
    vowels = set(VOWEL_LETTERS[language])
    words = [w for w in words if pattern.match(w) and vowels.intersection(w)]
    if language == "en-US":
        common = set()
        for level in DRILL_ENGLISH_LEVELS:
            common |= scowl_level("american", level)
        words = [w for w in words if w in common]
    elif "common" in source:
        common = thesaurus_common_words(source["common"]["path"])
        words = [w for w in words if w in common]
    elif "fortunes" in source:
        # The fortunes quote English, and their dictionaries take in its loans ("server", "show"):
        # a word English spells alike is left out; so are the words a reader refused.
        english = set(read_lines(DRILL_SOURCES["en-US"]["path"]))
        common = fortune_common_words(language, source["fortunes"]["paths"], pattern)
        unfit = set(source.get("unfit", ()))
        words = [w for w in words if w in common and w not in english and w not in unfit]
    # Sampled over the listed words too, so that listing one more changes one word of the drills. A
    # word a reader refused in the drill lines (read/<locale>.drill_words.tsv) goes as a listed one.
    return sample_kept(words, CANDIDATE_WORDS, lambda w: fitness.listed_word(w, language) is None and
                       fitness.outdated_word(w, language) is None and
                       reading.refused(language, "drill_words", w) is None)


def drill_provenance(source):
    labels = [source_label(source["package"])]
    licences = [package_licence(source["package"], source.get("upstream"))]
    for common in (source.get("common"), source.get("fortunes")):
        if common:
            labels.append(source_label(common["package"]))
            licences.append(package_licence(common["package"], common.get("upstream")))
    return "; ".join(labels + [source_label("espeak-ng-data")]), "; ".join(licences + [package_licence("espeak-ng-data")])


def allowed_ipa(text, allowed):
    for ch in text:
        if ch in allowed:
            continue
        if "A" <= ch <= "Z" or "a" <= ch <= "z":
            if ch.lower() in allowed:
                continue
        return False
    return bool(text.strip())


def canonical_phones(tool, language, phones):
    """The App's own table symbol for each eSpeak phone ("ɡ" is filed as "g", and so on)."""
    phones = sorted(set(phones))
    try:
        run = subprocess.run([tool, "--canonical", language], input="\n".join(phones) + "\n", check=True,
                             capture_output=True, text=True)
    except (OSError, subprocess.CalledProcessError) as e:
        fail("the reference tool failed: %s" % e)
    answers = run.stdout.split("\n")[:len(phones)]
    if len(answers) != len(phones):
        fail("the reference tool answered %d of %d phones" % (len(answers), len(phones)))
    return dict(zip(phones, answers))


class Phonemised:
    def __init__(self, word, ipa_line, mnemonic_line):
        self.word = word
        self.ipa = ipa_line.replace("_", "")
        self.tokens = phones_of(ipa_line)
        self.phones = [bare(p, STRESS) for p in self.tokens]
        mnemonics = [bare(p, "',%=") for p in phones_of(mnemonic_line)]
        self.mnemonics = mnemonics if len(mnemonics) == len(self.phones) else None
        self.uncertain = None  # the sound its standard reading leaves open (standard_readings)


def phonemise(voice, words):
    ipa, mnemonics = parallel_map(lambda mode: espeak(voice, words, mode), ("--ipa", "-x"))
    return [Phonemised(w, i, m) for w, i, m in zip(words, ipa, mnemonics)]


# --------------------------------------------------------------------------------------
# Drill words as the language's standard pronunciation reads them
#
# Where the spelling leaves a sound open, eSpeak NG's rules guess, and a drill word must hold its
# sound as a teacher of the language says it. German keeps a stem's vowel length through its
# inflections ("hört" of "hören" is long, "könnt" of "können" short) where eSpeak NG reads a
# vowel before two consonants short, and today's spelling writes "ß" after a long vowel alone
# ("stößt"); the few forms whose vowel is short where their stem's is long are listed.
GERMAN_LONG = {"ɪ": ("iː",), "ʏ": ("yː",), "ʊ": ("uː",), "ɛ": ("eː", "ɛː"), "œ": ("øː",), "ɔ": ("oː",),
               "a": ("aː",)}
GERMAN_BEFORE_SHARP_S = re.compile(r"(?:^|[^aeiouäöüy])[aeiouäöü]ß")
GERMAN_SHORT_FORMS = {"hast", "hat"}
# Only an inflected form takes its stem's length: "denn" is no form of "den".
GERMAN_INFLECTED = re.compile(r"(?:t|st|te|ten|tet|test|e|est|et)$")
# Italian writes neither the open nor the close stressed e and o: eSpeak NG reads one it does not
# know as close ("voglio", "esce" are open), so a word whose stressed vowel is one of those is no
# example of /e/ or /o/ (the unstressed ones are close in every word).
ITALIAN_UNMARKED_MID = {"e": "eé", "o": "oó"}
# eSpeak NG's Brazilian voice writes the unstressed final "e" as "y" ("dele" /ˈdelɪ/, no glide)
# and "lh" as "lj" (the palatal /ʎ/ of the standard).
BRAZILIAN_FINAL_E = "y"


def stressed_vowel(tokens, at):
    return next((i for i in range(at, len(tokens)) if not is_consonant(bare(tokens[i], STRESS))), None)


def stressed_index(tokens):
    """The place of the vowel the word's primary stress falls on, or None."""
    at = next((i for i, t in enumerate(tokens) if "ˈ" in t), None)
    return None if at is None else stressed_vowel(tokens, at)


def stressed_indices(tokens):
    """The places of the vowels a stress, primary or secondary, falls on, in order."""
    return [j for j in (stressed_vowel(tokens, i) for i, t in enumerate(tokens) if any(c in t for c in STRESS))
            if j is not None]


def hunspell_stems(dictionary, words):
    """Word → the stems hunspell's dictionary derives it from."""
    if not words:
        return {}
    try:
        run = subprocess.run(["hunspell", "-d", dictionary, "-i", "UTF-8", "-s"], input="\n".join(words) + "\n",
                             capture_output=True, text=True, check=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    except (OSError, subprocess.CalledProcessError) as e:
        fail("hunspell failed: %s" % e)
    stems = {}
    for line in run.stdout.splitlines():
        parts = line.split()
        if len(parts) == 2:
            stems.setdefault(parts[0], []).append(parts[1])
    return stems


def standard_readings(language, voice, entries):
    """Mends, in place, eSpeak NG's readings of the entries where the language's standard
    pronunciation differs (their tokens and phones, still eSpeak's own symbols)."""
    for e in entries:
        e.uncertain = None
    if language == "de-DE":
        stems = hunspell_stems(fitness.dictionary_for(language), sorted({e.word for e in entries}))
        asked = sorted({s.lower() for e in entries for s in stems.get(e.word, []) if s.lower() != e.word})
        stem_reading = dict(zip(asked, phonemise(voice, asked)))
        for e in entries:
            if e.word in GERMAN_SHORT_FORMS or not GERMAN_INFLECTED.search(e.word):
                continue
            readings = [stem_reading[s.lower()] for s in stems.get(e.word, [])
                        if s.lower() in stem_reading and s.endswith("n")]
            places = stressed_indices(e.tokens)
            # The stem's stressed vowels, place by place ("auslöst" of "auslösen": both of them).
            stem_vowels = [[r.phones[j] for j in stressed_indices(r.tokens)] for r in readings]
            for k, i in enumerate(places):
                short = e.phones[i]
                longs = GERMAN_LONG.get(short, ())
                long_vowel = next((v[k] for v in stem_vowels if len(v) == len(places) and v[k] in longs), None)
                if long_vowel is None and longs and i == stressed_index(e.tokens) and \
                        GERMAN_BEFORE_SHARP_S.search(e.word):
                    long_vowel = longs[-1] if "ä" in e.word else longs[0]
                if long_vowel:
                    e.tokens[i] = e.tokens[i].replace(short, long_vowel)
                    e.phones[i] = long_vowel
                    e.ipa = "".join(e.tokens)
                    e.mnemonics = None
    elif language == "it-IT":
        for e in entries:
            i = stressed_index(e.tokens)
            if i is not None and e.phones[i] in ITALIAN_UNMARKED_MID and \
                    not re.search("[àèéìòóù]", e.word):
                e.uncertain = e.phones[i]
    elif language == "pt-BR":
        for e in entries:
            tokens = [t.replace(BRAZILIAN_FINAL_E, "ɪ") if bare(t, STRESS) == BRAZILIAN_FINAL_E else t
                      for t in e.tokens]
            for _ in range(e.word.count("lh")):
                at = next((i for i in range(len(tokens) - 1)
                           if bare(tokens[i], STRESS) == "l" and bare(tokens[i + 1], STRESS) == "j"), None)
                if at is None:
                    break
                marks = "".join(c for c in tokens[at] + tokens[at + 1] if c in STRESS)
                tokens[at:at + 2] = [marks + "ʎ"]
            if tokens != e.tokens:
                e.tokens = tokens
                e.phones = [bare(t, STRESS) for t in tokens]
                e.ipa = "".join(tokens)
                e.mnemonics = None


def drill_count(entry, symbol):
    """How often a drill word says the sound, as its standard pronunciation has it: none where
    the sound stressed is one the spelling does not tell."""
    return 0 if entry.uncertain == symbol else entry.phones.count(symbol)


def read_drill_words(language, source, words, tool, reference):
    """The words as drill entries: standard readings in the App's notation, the phones the
    inventory's sounds; a word the App's check cannot write, or eSpeak NG misreads, is left out."""
    allowed = set(reference["allowed"])
    inventory = {s["symbol"] for s in reference["sounds"]}
    candidates = phonemise(source["voice"], words)
    standard_readings(language, source["voice"], candidates)
    canonical = canonical_phones(tool, language, [p for e in candidates for p in e.phones])
    entries = []
    misread = source.get("misread")
    for e in candidates:
        ipa = in_app_notation(e, canonical, allowed)
        if ipa and not (misread and misread.search(ipa)):
            e.ipa = ipa
            e.phones = [drill_symbol(p, canonical, inventory) for p in e.phones]
            entries.append(e)
    return entries


# A drill line holds its sound in most of its words.
DRILL_LINE_SHARE = 0.5


def drill_line_faults(root, tool, reference, languages=None):
    """Every line of the drill banks in `root` whose sound most of its words do not hold, read
    again word by word as build_drills reads them: "<file>: /<sound>/ <line>: <words without it>"."""
    faults = []
    for language in sorted(DRILL_SOURCES):
        relative = "drill_content.%s.json" % language
        path = os.path.join(root, relative)
        if (languages is not None and language not in languages) or not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            bank = json.load(f)
        lines = [(p["symbol"], s["text"]) for p in bank.get("phonemes", []) for s in p.get("sentences", [])]
        words = sorted({w.lower() for _, text in lines for w in text.split()})
        read = {e.word: e for e in read_drill_words(language, DRILL_SOURCES[language], words, tool,
                                                    reference["languages"][language])}
        for symbol, text in lines:
            lacking = [w for w in text.split() if w.lower() not in read or not drill_count(read[w.lower()], symbol)]
            if len(lacking) >= (1.0 - DRILL_LINE_SHARE) * len(text.split()):
                faults.append("%s: /%s/ %s: %s" % (relative, symbol, text, " ".join(lacking)))
    return faults


def in_app_notation(entry, canonical, allowed):
    """The word's IPA with each eSpeak phone the App's check refuses written as the App's own
    symbol for it (en-US "ɜː" as "ɝ"); none when a phone has no allowed spelling, or when eSpeak
    read the word in another language, spelled it out or split it."""
    if not entry.phones or any(c in entry.ipa for c in "( -"):
        return None
    out = []
    for token, phone in zip(entry.tokens, entry.phones):
        marks = "".join(c for c in token if c in STRESS)
        spelling = phone if allowed_ipa(phone, allowed) else canonical.get(phone, "")
        if not spelling or not allowed_ipa(spelling, allowed):
            return None
        out.append(marks + spelling)
    return "".join(out)


def drill_symbol(phone, canonical, inventory):
    """The inventory sound an eSpeak phone drills: the App's symbol for it, or that symbol
    without its length mark when only the short one is in the inventory (en-US "ɑː" is /ɑ/)."""
    symbol = canonical.get(phone, phone)
    if symbol not in inventory and symbol.endswith("ː") and symbol[:-1] in inventory:
        return symbol[:-1]
    return symbol


def drill_training_items(language, catalog, provenance, licence):
    """One training item per drilled sound of a drill catalogue."""
    return [{
        "id": "drill.%s.%s" % (language, phoneme["symbol"]),
        "language": language,
        "level": "A1",
        "source": provenance,
        "license": licence,
        "type": "drill",
        "targetPhonemes": [phoneme["symbol"]],
        "status": "candidate",
    } for phoneme in catalog["phonemes"]]


def build_drills(language, source, reference, tool):
    entries = read_drill_words(language, source, drill_words(language, source), tool, reference)
    provenance, licence = drill_provenance(source)
    phonemes, mnemonic_votes = [], {}
    for sound in reference["sounds"]:
        symbol = sound["symbol"]
        scored = []
        for e in entries:
            count = drill_count(e, symbol)
            if count:
                scored.append((-count / len(e.phones), -count, len(e.word), e.word, e))
        scored.sort(key=lambda s: s[:4])
        # The densest words, three a sentence; a group that reads as a refused line drops its
        # first word and takes the next one in.
        ranked = [s[4] for s in scored]
        groups, at = [], 0
        while len(groups) < SENTENCES_PER_SOUND and at + WORDS_PER_SENTENCE <= len(ranked):
            group = ranked[at:at + WORDS_PER_SENTENCE]
            text = " ".join(e.word for e in group)
            if fitness.refused(text, language) or reading.refused(language, "drill_content", text[0].upper() + text[1:]):
                at += 1
                continue
            groups.append((text, group))
            at += WORDS_PER_SENTENCE
        if not groups:
            continue
        sentences = []
        for text, group in groups:
            sentences.append({
                "text": text[0].upper() + text[1:],
                "ipa": " ".join(e.ipa for e in group),
                "targetPhonemes": [symbol],
                "source": provenance,
                "status": "generated",
            })
        phonemes.append({
            "symbol": symbol,
            "family": sound["family"],
            "hint": sound["description"] or symbol,
            "source": provenance,
            "license": licence,
            "status": "generated",
            "sentences": sentences,
        })
        votes = Counter()
        for e in entries:
            if e.mnemonics:
                for phone, mnemonic in zip(e.phones, e.mnemonics):
                    if phone == symbol and mnemonic:
                        votes[mnemonic] += 1
        if votes:
            mnemonic_votes[symbol] = sorted(votes.items(), key=lambda kv: (-kv[1], kv[0]))[0][0]
    catalog = {"version": FORMAT_VERSION, "language": language, "phonemes": phonemes}
    return catalog, mnemonic_votes, provenance, licence, entries


# --------------------------------------------------------------------------------------
# Sound clips

def clip_name(symbol):
    return "-".join("%04x" % ord(c) for c in symbol) + ".wav"


PAD_SECONDS = 0.02
MIN_SOUND_SECONDS = 0.09
MAX_SOUND_SECONDS = 0.3
MIN_PEAK = 0.3


def clip_level(path):
    """(seconds of sound between the pads, peak from 0 to 1) of a 16-bit mono WAV."""
    with wave.open(path) as w:
        frames = array.array("h", w.readframes(w.getnframes()))
        rate = w.getframerate()
    if sys.byteorder == "big":
        frames.byteswap()
    peak = max(max(frames), -min(frames)) / 32768.0 if frames else 0.0
    return len(frames) / float(rate) - 2 * PAD_SECONDS, peak


def render_clip(voice, mnemonic, target, work):
    """Renders the phone alone, slowly; a phone eSpeak cannot sound alone (a voiced stop, a
    brief nasal) is rendered before a schwa, as teachers say it ("buh")."""
    raw = scratch(work, "raw.wav")
    for text in ("[[%s]]" % mnemonic, "[[%s@]]" % mnemonic):
        try:
            subprocess.run(["espeak-ng", "-s", "80", "-v", voice, "-w", raw, text], check=True, capture_output=True)
            # Loudness to -3 dBFS, silence trimmed at both ends, at most MAX_SOUND_SECONDS with
            # soft edges, 16 kHz, short pads; no dither and fixed seeds so the bytes repeat.
            subprocess.run(["sox", "-R", "-D", "-V1", raw, "-b", "16", "-c", "1", target, "gain", "-n", "-3",
                            "silence", "1", "0.005", "1%", "reverse", "silence", "1", "0.005", "1%", "reverse",
                            "trim", "0", str(MAX_SOUND_SECONDS), "fade", "h", "0.005", "-0", "0.04",
                            "rate", "-v", "16k", "pad", str(PAD_SECONDS), str(PAD_SECONDS)],
                           check=True, capture_output=True)
        except (OSError, subprocess.CalledProcessError) as e:
            fail("rendering %s failed: %s" % (text, e))
        seconds, peak = clip_level(target)
        if seconds >= MIN_SOUND_SECONDS and peak >= MIN_PEAK:
            return text
    return None


# --------------------------------------------------------------------------------------
# Minimal pairs and their example clips

PAIR_SETS = 8        # contrasts per language, the most paired first
PAIR_VOWEL_SETS = 3  # ... of which vowel contrasts, where the words have them
PAIRS_PER_SET = 4


def build_minimal_pairs(language, entries, provenance, licence):
    """Words whose eSpeak phones differ in exactly one place, grouped by the two phones."""
    by_frame = {}
    for e in sorted(entries, key=lambda e: e.word):
        # eSpeak's own phones, length marks kept: the drill symbols fold "ɑː" into "ɑ".
        raw = [bare(t, STRESS) for t in e.tokens]
        for i in range(len(raw)):
            # A phone the drill files under another sound ("ɪɹ" as /ɪ/) is not that sound: the
            # pair would name a contrast its words do not have.
            if bare(raw[i], "ː") != bare(e.phones[i], "ː"):
                continue
            frame = tuple(raw[:i]) + ("*",) + tuple(raw[i + 1:])
            by_frame.setdefault(frame, []).append((e.phones[i], e))
    contrasts = {}
    for frame, words in by_frame.items():
        for a in range(len(words)):
            for b in range(a + 1, len(words)):
                (pa, ea), (pb, eb) = words[a], words[b]
                if pa == pb or ea.word == eb.word:
                    continue
                if (pa, ea.word) > (pb, eb.word):
                    (pa, ea), (pb, eb) = (pb, eb), (pa, ea)
                contrasts.setdefault((pa, pb), []).append((ea, eb))
    ranked = sorted(contrasts.items(), key=lambda kv: (-len(kv[1]), kv[0]))
    # Consonant swaps are the most frequent in any word list; the vowel contrasts a learner hears
    # hardest would never make the cut, so the most paired of them come first.
    vowels = [kv for kv in ranked if not is_consonant(kv[0][0]) and not is_consonant(kv[0][1]) and
              bare(kv[0][0], "ː") != bare(kv[0][1], "ː")]
    ranked = vowels[:PAIR_VOWEL_SETS] + [kv for kv in ranked if kv not in vowels[:PAIR_VOWEL_SETS]]
    sets, used = [], set()
    for (pa, pb), pairs in ranked:
        if len(sets) >= PAIR_SETS:
            break
        chosen = []
        for ea, eb in sorted(pairs, key=lambda p: (len(p[0].word), p[0].word, p[1].word)):
            if ea.word in used or eb.word in used or len(chosen) >= PAIRS_PER_SET:
                continue
            chosen.append({"left": ea.word, "right": eb.word, "leftIpa": ea.ipa, "rightIpa": eb.ipa})
            used.update((ea.word, eb.word))
        if len(chosen) < 2:
            continue
        length = pb == pa + "ː" or pa == pb + "ː"
        sets.append({
            "id": "%s-%d" % (language.split("-")[0], len(sets) + 1),
            # What the learner reads as the set's title: the two sounds it opposes.
            "axis": "/%s/ · /%s/" % (pa, pb),
            "contrast": [pa, pb],
            "level": "A1",
            "source": provenance,
            "license": licence,
            "status": "production",
            "kind": "length" if length else "segment",
            "pairs": chosen,
        })
    return {"version": FORMAT_VERSION, "language": language, "sets": sets}


# Languages without drill sentences whose minimal pairs come from a word list alone: the
# package, the list, the eSpeak NG voice and the letters of a plain lower-case word. No example
# clips are rendered for these: the App speaks their words with its own voice.
PAIR_SOURCES = {
    "cs-CZ": {"package": "hunspell-cs", "path": "/usr/share/hunspell/cs_CZ.dic", "voice": "cs",
              "letters": "a-záčďéěíňóřšťúůýž", "upstream": "cs_CZ.dic"},
    "da-DK": {"package": "hunspell-da", "path": "/usr/share/hunspell/da_DK.dic", "voice": "da",
              "letters": "a-zæøå"},
    "de-DE": {"package": "wngerman", "path": "/usr/share/dict/ngerman", "voice": "de", "letters": "a-zäöüß"},
    "el-GR": {"package": "hunspell-el", "path": "/usr/share/hunspell/el_GR.dic", "voice": "el",
              "letters": "α-ωάέήίόύώϊϋΐΰ"},
    "es-ES": {"package": "hunspell-es", "path": "/usr/share/hunspell/es_ES.dic", "voice": "es",
              "letters": "a-záéíóúñü"},
    # No Finnish word list is packaged; the headwords of the Finnish–English dictionary are one.
    "fi-FI": {"package": "dict-freedict-fin-eng", "path": "/usr/share/dictd/freedict-fin-eng.index", "voice": "fi",
              "letters": "a-zäöå", "upstream": "fin-eng/freedict-fin-eng.index"},
    "et-EE": {"package": "myspell-et", "path": "/usr/share/hunspell/et_EE.dic", "voice": "et",
              "letters": "a-zäöõüšž"},
    "hr-HR": {"package": "hunspell-hr", "path": "/usr/share/hunspell/hr_HR.dic", "voice": "hr",
              "letters": "a-zčćđšž"},
    "hu-HU": {"package": "hunspell-hu", "path": "/usr/share/hunspell/hu_HU.dic", "voice": "hu",
              "letters": "a-záéíóöőúüű"},
    "it-IT": {"package": "witalian", "path": "/usr/share/dict/italian", "voice": "it", "letters": "a-zàèéìòù"},
    "lv-LV": {"package": "hunspell-lv", "path": "/usr/share/hunspell/lv_LV.dic", "voice": "lv",
              "letters": "a-zāčēģīķļņšūž"},
    "nb-NO": {"package": "hunspell-no", "path": "/usr/share/hunspell/nb_NO.dic", "voice": "nb",
              "letters": "a-zæøå"},
    "pl-PL": {"package": "hunspell-pl", "path": "/usr/share/hunspell/pl_PL.dic", "voice": "pl",
              "letters": "a-ząćęłńóśźż"},
    "pt-BR": {"package": "hunspell-pt-br", "path": "/usr/share/hunspell/pt_BR.dic", "voice": "pt-br",
              "letters": "a-záâãàçéêíóôõú"},
    "pt-PT": {"package": "hunspell-pt-pt", "path": "/usr/share/hunspell/pt_PT.dic", "voice": "pt",
              "letters": "a-záâãàçéêíóôõú"},
    "ro-RO": {"package": "hunspell-ro", "path": "/usr/share/hunspell/ro_RO.dic", "voice": "ro",
              "letters": "a-zăâîșț"},
    "sk-SK": {"package": "hunspell-sk", "path": "/usr/share/hunspell/sk_SK.dic", "voice": "sk",
              "letters": "a-záäčďéíĺľňóôŕšťúýž"},
    "sl-SI": {"package": "hunspell-sl", "path": "/usr/share/hunspell/sl_SI.dic", "voice": "sl",
              "letters": "a-zčšž"},
    "sv-SE": {"package": "hunspell-sv", "path": "/usr/share/hunspell/sv_SE.dic", "voice": "sv",
              "letters": "a-zåäö"},
    # hunspell-tr's dictionary holds many words no Turkish reader knows ("kakaç", "başsı"): its
    # pairs are of the words the English–Turkish dictionary's Turkish definitions use most.
    "tr-TR": {"package": "hunspell-tr", "path": "/usr/share/hunspell/tr_TR.dic", "voice": "tr",
              "letters": "a-zçğıöşü",
              "common": {"package": "dict-freedict-eng-tur", "path": "/usr/share/dictd/freedict-eng-tur.dict.dz",
                         "upstream": "eng-tur/eng-tur.tei"}},
    "uk-UA": {"package": "hunspell-uk", "path": "/usr/share/hunspell/uk_UA.dic", "voice": "uk",
              "letters": "а-щьюяєіїґ"},
}
PAIR_CANDIDATES = 4000  # words phonemised per pair language


def list_words(path):
    if path.endswith(".index"):
        # A dictd index: the headword, then the entry's offset and length, tab-separated; the
        # "00database…" rows describe the dictionary.
        return [line.split("\t")[0] for line in read_lines(path) if line and not line.startswith("00database")]
    return hunspell_words(path) if path.endswith(".dic") else read_lines(path)


# Of a dictionary into the language, the words its definitions use most: the common ones.
DEFINITION_COMMON_WORDS = 4000


def definition_common_words(path, letters, limit=DEFINITION_COMMON_WORDS):
    """The `limit` words a dictd dictionary's definitions use most (its numbered lines), in lower
    case, the labels in brackets ("(bot.)", "(argo)") left out (ties alphabetical)."""
    import gzip
    with gzip.open(path, "rt", encoding="utf-8") as f:
        text = f.read()
    used = Counter()
    word = re.compile(r"[%s]+" % letters)
    for line in text.split("\n"):
        if re.match(r"^\d+\. ", line):
            used.update(word.findall(re.sub(r"\([^()]*\)", " ", line[line.index(" "):].lower())))
    return set(sorted(used, key=lambda w: (-used[w], w))[:limit])


def allowed_characters(tool, language):
    try:
        listed = subprocess.run([tool, "--allowed", language], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        fail("the reference tool failed: %s" % e)
    return set(line for line in listed.split("\n") if line)


def build_word_pairs(language, source, tool):
    """Minimal pairs of plain lower-case words of the list, read by eSpeak NG, whose IPA the
    App's check allows; they differ in exactly one of eSpeak's own phones."""
    # Short words: the most of them have a partner one sound away.
    shape = re.compile(r"^[%s]{3,6}$" % source["letters"])
    listed = [w for w in list_words(source["path"]) if shape.match(w)]
    if "common" in source:
        common = definition_common_words(source["common"]["path"], source["letters"])
        listed = [w for w in listed if w in common]
    words = [w for w in sample(listed, PAIR_CANDIDATES)
             if (vowel_nuclei(w) >= 1 or any(c in GREEK_VOWELS for c in w)) and
             fitness.listed_word(w, language) is None and fitness.outdated_word(w, language) is None]
    allowed = allowed_characters(tool, language)
    entries = []
    for word, line in zip(words, espeak(source["voice"], words, "--ipa")):
        e = Phonemised(word, line, "")
        if e.phones and not any(c in e.ipa for c in "( -") and allowed_ipa(e.ipa, allowed):
            entries.append(e)
    labels = [source_label(source["package"])]
    licences = [package_licence(source["package"], source.get("upstream"))]
    if "common" in source:
        labels.append(source_label(source["common"]["package"]))
        licences.append(package_licence(source["common"]["package"], source["common"].get("upstream")))
    provenance = "; ".join(labels + [source_label("espeak-ng-data")])
    licence = "; ".join(licences + [package_licence("espeak-ng-data")])
    pairs = build_minimal_pairs(language, entries, provenance, licence)
    # A pair is of two words of the language's list, each a reader knows.
    known = set(words)
    strangers = sorted({w for s in pairs["sets"] for p in s["pairs"] for w in (p["left"], p["right"])} - known)
    if strangers:
        fail("%s pairs hold words not in the word list: %s" % (language, ", ".join(strangers)))
    return pairs


def render_example(voice, word, target, work):
    raw = scratch(work, "example.wav")
    try:
        subprocess.run(["espeak-ng", "-v", voice, "-w", raw, word], check=True, capture_output=True)
        subprocess.run(["sox", "-R", "-D", "-V1", raw, "-b", "16", "-c", "1", target, "gain", "-n", "-3",
                        "rate", "-v", "16k"], check=True, capture_output=True)
        seconds, peak = clip_level(target)
        return seconds > 0.1 and peak >= MIN_PEAK
    except (OSError, subprocess.CalledProcessError, wave.Error):
        return False


def render_examples(language, voice, pairs, out, work, examples, written):
    """One clip per word of the sets; a pair is listed as unavailable when a render fails."""
    clips, missing = {}, {}
    words = sorted({w for s in pairs["sets"] for pair in s["pairs"] for w in (pair["left"], pair["right"])})
    if words:
        os.makedirs(os.path.join(out, "onboarding_examples", language), exist_ok=True)
    target_of = lambda word: os.path.join(out, "onboarding_examples/%s/%s.wav" % (language, word))
    audible = dict(zip(words, parallel_map(lambda w: render_example(voice, w, target_of(w), work), words)))
    for s in pairs["sets"]:
        for position, pair in enumerate(s["pairs"]):
            ok = True
            for word in (pair["left"], pair["right"]):
                if word in clips:
                    continue
                relative = "onboarding_examples/%s/%s.wav" % (language, word)
                target = target_of(word)
                if audible[word]:
                    clips[word] = {"file": "%s/%s.wav" % (language, word)}
                    written.append(relative)
                else:
                    if os.path.exists(target):
                        os.remove(target)
                    ok = False
            if not ok:
                missing["%s#%d" % (s["id"], position)] = True
    if clips:
        examples["entries"][language] = dict(sorted(clips.items()))
    if missing:
        examples["unavailablePairs"][language] = missing


# --------------------------------------------------------------------------------------
# Common vocabulary

def build_vocabulary(locale, spec):
    words = sorted((w for w in scowl_level(spec["variant"], VOCABULARY_LEVEL) if re.match(r"^[a-z]{2,}$", w) and
                    fitness.listed_word(w, locale) is None), key=lambda w: (len(w), w))
    ipa = espeak(spec["voice"], words, "--ipa")
    rows = []
    for word, line in zip(words, ipa):
        text = line.replace("_", "")
        if not text or "(" in text or " " in text:
            continue
        rows.append({"word": word, "ipa": text, "frequencyCount": 0, "sourceRank": len(rows) + 1})
    return {
        "language": locale,
        "selection": {
            "source": source_label("scowl") + "; " + source_label("espeak-ng-data"),
            "license": package_licence("scowl") + "; " + package_licence("espeak-ng-data"),
            "sizeLevel": VOCABULARY_LEVEL,
            "order": "shorter words first, then alphabetical, within the size level; no counts (frequencyCount 0)",
            "sourceRankLimit": len(rows),
        },
        "words": rows,
    }


# --------------------------------------------------------------------------------------
# Articulation rows (draft)

MANNERS = [("plosive", "stop"), ("stop", "stop"), ("affricate", "affricate"), ("fricative", "fricative"),
           ("sibilant", "fricative"), ("nasal", "nasal"), ("lateral", "lateral"), ("trill", "trill"),
           ("tap", "tap"), ("flap", "tap"), ("approximant", "approximant"), ("glide", "approximant"),
           ("diphthong", "diphthong"), ("vowel", "vowel")]


def articulation_row(language, sound):
    description = sound["description"].lower()
    manner = next((m for word, m in MANNERS if word in description), None)
    if manner is None:
        return None
    words = description.split()
    voicing = "voiceless" if "voiceless" in words else "voiced"
    place_words = [w for w in words if w not in ("voiced", "voiceless", "vowel", "diphthong") and
                   not any(w.startswith(k) for k, _ in MANNERS)]
    return {
        "key": "%s.%s" % (language, sound["symbol"]),
        "review": {"status": "draft", "reviewer": None, "reviewed_at": None},
        "diagram_spec_key": None,
        "sources": [],
        "language": language,
        "dialect": language,
        "is_default_variant": True,
        "ipa": sound["symbol"],
        "ipa_aliases": [],
        "category": {"manner": manner, "voicing": voicing, "place": " ".join(place_words) or manner},
        "cues": [],
        "audit_note": "generated from the App's phoneme description; awaiting review",
    }


# --------------------------------------------------------------------------------------
# Output

def dump(value):
    return json.dumps(value, ensure_ascii=False, indent=1, sort_keys=False) + "\n"


def dump_vocabulary(bundle):
    # One word a line keeps the large lists small and their changes readable.
    head = {k: v for k, v in bundle.items() if k != "words"}
    lines = [json.dumps(w, ensure_ascii=False, separators=(",", ":")) for w in bundle["words"]]
    text = dump(head).rstrip()
    return text[:-1].rstrip() + ',\n "words": [\n' + ",\n".join(lines) + "\n ]\n}\n"


def write(out, relative, text, written):
    path = os.path.join(out, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    written.append(relative)


OWNED_DIRS = ("sounds", "common_vocabulary", "articulation", "onboarding_examples", "pitch_accent", "phrases",
              "diagnostic", "boundary", "stress")


def build_pitch_accent(unidic_root):
    # UniDic is a 1 GB package: the bank is built from its committed extract, which is checked
    # against the lexicon wherever the lexicon is installed.
    try:
        candidates = pitch_accent.edict_candidates()
        if pitch_accent.lexicon_present(unidic_root):
            derived = pitch_accent.derive_extract(unidic_root, candidates)
            with open(pitch_accent.EXTRACT, encoding="utf-8") as f:
                if f.read() != derived:
                    fail("%s is not what UniDic under %s gives: run scripts/content/pitch_accent.py --unidic %s"
                         % (os.path.relpath(pitch_accent.EXTRACT), unidic_root, unidic_root))
        unidic, accents = pitch_accent.read_extract()
    except (pitch_accent.PitchAccentError, OSError) as e:
        fail("pitch accent: %s" % e)
    sources = {"edict": source_label("edict"), "edict_licence": package_licence("edict"),
               "unidic_licence": "BSD-3-clause or LGPL-2.1 or GPL-2+"}
    return pitch_accent.build_bank(candidates, unidic, accents, FORMAT_VERSION, sources)


def owned_files(out):
    owned = []
    for name in sorted(os.listdir(out)) if os.path.isdir(out) else []:
        if re.match(r"^(drill_content|minimal_pairs)\..+\.json$", name) or \
                name in ("training_manifest.json", "content_assets.qrc", "content_catalogue.json"):
            owned.append(name)
    for language in sorted(SCRIPT_SOURCES):
        relative = "scripts/scripts.%s.json" % language
        if os.path.isfile(os.path.join(out, relative)):
            owned.append(relative)
    for d in OWNED_DIRS:
        for root, _, files in os.walk(os.path.join(out, d)):
            for f in files:
                owned.append(os.path.relpath(os.path.join(root, f), out))
    return sorted(owned)


def reference_tables(tool):
    try:
        return json.loads(subprocess.run([tool], check=True, capture_output=True).stdout)
    except (OSError, subprocess.CalledProcessError, ValueError) as e:
        fail("the reference tool failed: %s" % e)


def check_drills(root, tool):
    if not os.path.isdir(root):
        sys.stderr.write("generate.py: no folder %s\n" % root)
        sys.exit(2)
    os.environ["LC_ALL"] = "C.UTF-8"
    faults = drill_line_faults(root, tool, reference_tables(tool))
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", help="the assets folder to write into")
    parser.add_argument("--reference-tool", required=True, help="tv_content_reference from the build")
    parser.add_argument("--catalogue-tool", help="tv_content_catalogue from the build")
    parser.add_argument("--check-drills", metavar="FOLDER",
                        help="write nothing: name every line of FOLDER's drill banks whose sound most of its "
                             "words do not hold (exit 1 when there is one)")
    parser.add_argument("--only", metavar="LANG,...",
                        help="write only the banks of these languages, into an empty folder: a sample whose "
                             "files equal a whole run's (the lists over every language are left out)")
    parser.add_argument("--unidic", default="/", metavar="ROOT",
                        help="where unidic-mecab is installed or unpacked (default /): when its lexicon is there, "
                             "the pitch-accent extract is derived again and must equal the committed one")
    args = parser.parse_args()
    if args.check_drills is not None:
        check_drills(args.check_drills, args.reference_tool)
        return
    if not args.out or not args.catalogue_tool:
        parser.error("--out and --catalogue-tool are needed to write the banks")
    only = set(filter(None, (args.only or "").split(","))) if args.only is not None else None
    if only is not None and not only:
        fail("--only names no language")
    known = set(DRILL_SOURCES) | set(VOCABULARY_LOCALES) | set(PHRASE_SOURCES) | set(BOUNDARY_SOURCES) | \
        set(SCRIPT_SOURCES) | set(PAIR_SOURCES) | set(LENGTH_SOURCES) | set(STRESS_SOURCES) | \
        set(syllables.STARTER_SOURCES) | {"ja-JP", "ko-KR"}
    if only and only - known:
        fail("--only: no bank is written for %s" % ", ".join(sorted(only - known)))
    whole = only is None

    def wanted(language):
        return whole or language in only
    os.environ["LC_ALL"] = "C.UTF-8"
    for tool in ("espeak-ng", "sox", "dpkg-query"):
        if shutil.which(tool) is None:
            fail("%s is not installed" % tool)
    reference = reference_tables(args.reference_tool)

    out = os.path.abspath(args.out)
    if not whole and os.path.isdir(out) and os.listdir(out):
        fail("--only writes a sample, not a whole asset folder: %s is not empty" % out)
    for language in set(SCRIPT_SOURCES) | {s["scripts"] for s in PHRASE_SOURCES.values() if s.get("scripts")}:
        committed_scripts(language)
    for relative in owned_files(out):
        os.remove(os.path.join(out, relative))
    for d in OWNED_DIRS:
        shutil.rmtree(os.path.join(out, d), ignore_errors=True)
    written = []
    sounds, pool, late_pool, training, articulation, drill_pairs = [], {}, {}, [], [], {}
    examples = {"entries": {}, "unrenderable": {}, "unavailablePairs": {}}
    with tempfile.TemporaryDirectory() as work:
        drill_languages = sorted(filter(wanted, DRILL_SOURCES))
        drills = parallel_map(lambda language: build_drills(language, DRILL_SOURCES[language],
                                                            reference["languages"][language], args.reference_tool),
                              drill_languages)
        for language, drilled in zip(drill_languages, drills):
            source = DRILL_SOURCES[language]
            lang_ref = reference["languages"][language]
            catalog, mnemonics, provenance, licence, entries = drilled
            write(out, "drill_content.%s.json" % language, dump(catalog), written)
        # Read again as written: every line holds its sound in most of its words.
        faults = drill_line_faults(out, args.reference_tool, reference, set(drill_languages))
        if faults:
            fail("drill lines that do not hold their sound were written:\n  " + "\n  ".join(faults))
        for language, drilled in zip(drill_languages, drills):
            source = DRILL_SOURCES[language]
            lang_ref = reference["languages"][language]
            catalog, mnemonics, provenance, licence, entries = drilled
            sentences_only = source.get("sentences_only")
            # Every drilled sound gets its clip, so its chip plays it; the shared pool keeps the
            # languages with pairs first and takes a sentences-only language's clip only for a
            # sound none of them has.
            voiced = [p["symbol"] for p in catalog["phonemes"] if p["symbol"] in mnemonics]
            if voiced:
                os.makedirs(os.path.join(out, "sounds", language), exist_ok=True)
            clip_path = lambda symbol: os.path.join(out, "sounds/%s/%s" % (language, clip_name(symbol)))
            renders = dict(zip(voiced, parallel_map(
                lambda symbol: render_clip(source["voice"], mnemonics[symbol], clip_path(symbol), work), voiced)))
            for symbol in voiced:
                relative = "sounds/%s/%s" % (language, clip_name(symbol))
                rendered = renders[symbol]
                if rendered:
                    written.append(relative)
                    sounds.append({"phoneme": symbol, "l2": language, "asset": "assets/" + relative,
                                   "espeak": rendered})
                    (late_pool if sentences_only else pool).setdefault(symbol, "assets/" + relative)
                else:
                    os.remove(clip_path(symbol))
            training += drill_training_items(language, catalog, provenance, licence)
            if sentences_only:
                continue
            pairs = build_minimal_pairs(language, entries, provenance, licence)
            drill_pairs[language] = pairs["sets"]
            render_examples(language, source["voice"], pairs, out, work, examples, written)
            by_symbol = {s["symbol"]: s for s in lang_ref["sounds"]}
            for phoneme in catalog["phonemes"]:
                row = articulation_row(language, by_symbol[phoneme["symbol"]])
                if row:
                    articulation.append(row)
        for symbol, asset in late_pool.items():
            pool.setdefault(symbol, asset)
        pinyin = build_pinyin_clips(out, args.reference_tool, work, written, clip_level, fail) if whole else []

    if whole:
        write(out, "sounds/manifest.json", dump({
            "quality": "approved",
            "source": "espeak-ng renders of single phonemes (%s)" % source_label("espeak-ng-data"),
            "license": package_licence("espeak-ng-data"),
            "sounds": sounds,
            "ipa": [{"phoneme": p, "asset": a} for p, a in sorted(pool.items())],
            "pinyin": pinyin,
        }), written)
    locales = sorted(filter(wanted, VOCABULARY_LOCALES))
    for locale, bundle in zip(locales, parallel_map(lambda l: build_vocabulary(l, VOCABULARY_LOCALES[l]), locales)):
        write(out, "common_vocabulary/common_vocabulary.%s.json" % locale, dump_vocabulary(bundle), written)
    if whole:
        write(out, "onboarding_examples/manifest.json", dump(examples), written)
    if wanted("ja-JP"):
        write(out, "pitch_accent/pitch_accent.ja-JP.json", dump(build_pitch_accent(args.unidic)), written)
    def phrase_bank(language):
        bank = build_phrases(language, PHRASE_SOURCES[language])
        diagnostic = None
        if bank["phrases"] and PHRASE_SOURCES[language].get("diagnostic", True):
            diagnostic = build_diagnostic(language, PHRASE_SOURCES[language], bank)
        return bank, diagnostic
    phrase_languages = sorted(filter(wanted, PHRASE_SOURCES))
    for language, (bank, diagnostic) in zip(phrase_languages, parallel_map(phrase_bank, phrase_languages)):
        if bank["phrases"]:  # a language without a source ships no bank
            write(out, "phrases/phrases.%s.json" % language, dump(bank), written)
            if diagnostic:
                write(out, "diagnostic/diagnostic.%s.json" % language, dump(diagnostic), written)

    for language in sorted(filter(wanted, BOUNDARY_SOURCES)):
        write(out, "boundary/boundary.%s.json" % language,
              dump(build_boundary(language, BOUNDARY_SOURCES[language], args.reference_tool)), written)
    # The scripts are compiled in with the prosody assets, not this resource list.
    script_languages = sorted(filter(wanted, SCRIPT_SOURCES))
    scripts = parallel_map(lambda language: build_scripts(language, SCRIPT_SOURCES[language]), script_languages)
    script_files = []
    for language, bundle in zip(script_languages, scripts):
        write(out, "scripts/scripts.%s.json" % language, dump(bundle), script_files)
    # Word pairs of the languages without drill sentences, with their length sets in one file.
    def pair_sets(language):
        sets = list(drill_pairs.get(language, []))
        if language in PAIR_SOURCES:
            sets += build_word_pairs(language, PAIR_SOURCES[language], args.reference_tool)["sets"]
        if language in LENGTH_SOURCES:
            sets += build_length_pairs(language, LENGTH_SOURCES[language], args.reference_tool)["sets"]
        return sets
    # eSpeak NG runs in processes of its own: the languages are read side by side.
    pair_languages = sorted(filter(wanted, set(drill_pairs) | set(PAIR_SOURCES) | set(LENGTH_SOURCES)))
    built = parallel_map(pair_sets, pair_languages)
    for language, sets in zip(pair_languages, built):
        if sets:  # a language without pairs ships no pair file
            write(out, "minimal_pairs.%s.json" % language,
                  dump({"version": FORMAT_VERSION, "language": language, "sets": sets}), written)
    stress_languages = sorted(filter(wanted, STRESS_SOURCES))
    for language, corpus in zip(stress_languages,
                                parallel_map(lambda l: build_stress_corpus(l, STRESS_SOURCES[l]), stress_languages)):
        write(out, "stress/stress.%s.json" % language, dump(corpus), written)
    if whole:
        write(out, "training_manifest.json", dump({"version": FORMAT_VERSION, "items": training}), written)
        write(out, "articulation/articulation_manifest.json", dump({"entries": articulation}), written)

    with tempfile.TemporaryDirectory() as work:
        syllables.build(out, work, written, args.reference_tool, espeak, source_label("espeak-ng-data"),
                        package_licence("espeak-ng-data"), None if whole else only)

    # Every line was offered through the checks above; this is the last word on what was written.
    unfit = fitness.check_files(out, written + script_files)
    if unfit:
        fail("unfit content was written:\n  " + "\n  ".join(unfit))
    # A line nobody read is no line to give a learner: it is read, and kept or refused, first.
    try:
        unread = reading.check_files(out, written + script_files)
    except reading.ReadError as e:
        fail(str(e))
    if unread:
        fail("lines nobody read were written (scripts/content/reading.py unread %s lists them as rows to judge):\n  %s"
             % (out, "\n  ".join(unread)))

    if not whole:
        total = sum(os.path.getsize(os.path.join(out, f)) for f in written)
        sys.stderr.write("generate.py: a sample of %d files, %d bytes\n" % (len(written), total))
        return

    # What the banks just written hold per language, by the App's own resolution: the catalogue
    # the App declares, so nothing is declared that does not ship.
    try:
        # Banks this script does not write (the hand-written scripts) are read where they are committed.
        listed = subprocess.run([args.catalogue_tool, out, COMMITTED_ASSETS], check=True, capture_output=True).stdout
        catalogue = json.loads(listed)
    except (OSError, subprocess.CalledProcessError, ValueError) as e:
        fail("the catalogue tool failed: %s" % e)
    write(out, "content_catalogue.json", dump(catalogue), written)

    files = sorted(written)
    qrc = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '  <qresource prefix="/assets">']
    qrc += ["    <file>%s</file>" % f for f in files]
    qrc += ["  </qresource>", "</RCC>", ""]
    write(out, "content_assets.qrc", "\n".join(qrc), written)
    total = sum(os.path.getsize(os.path.join(out, f)) for f in written)
    sys.stderr.write("generate.py: %d files, %d bytes\n" % (len(written), total))


if __name__ == "__main__":
    main()
