#!/usr/bin/env python3
"""Whether a line is fit to be read aloud by a learner: no listed word (slurs and vulgarity,
excluded/<language>.txt), none of the source lines read and refused whose fault no word carries
(an insult or innuendo in plain words, excluded/<language>.lines.txt), and written in its bank's
language (hunspell's dictionary of the language knows its words). The content script refuses
every unfit line it is offered; run alone, this checks every bank of an assets folder and names
each unfit line:

    scripts/content/fitness.py assets [--no-language]

Exit 0 when every line is fit, 1 when one is not, 2 when the folder cannot be read.
"""

import functools
import json
import os
import re
import subprocess
import sys
import unicodedata

EXCLUDED_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "excluded")

# The hunspell dictionary (Debian's hunspell-* packages) that tells whether a line is in its
# bank's language, by language subtag.
DICTIONARIES = {
    "cs": "cs_CZ", "de": "de_DE", "en": "en_US", "es": "es_ES", "fr": "fr", "it": "it_IT", "pl": "pl_PL",
    "pt": "pt_BR", "ru": "ru_RU", "sk": "sk_SK",
}
HUNSPELL_DIR = "/usr/share/hunspell"
# A line may hold one word the dictionary does not know (a name, a form it lacks), a longer
# text one in ten, never more than a fifth of its words.
UNKNOWN_WORDS = 1
UNKNOWN_PER_WORD = 0.1
UNKNOWN_SHARE = 0.2

LETTERS = re.compile(r"[^\W\d_]+", re.UNICODE)
# Scripts written without spaces between words: a listed part is looked for in the whole line.
UNSPACED = re.compile(r"[\u3040-\u30ff\u3400-\u9fff\uac00-\ud7af\uf900-\ufaff]")


def subtag(language):
    return language.split("-")[0].lower()


@functools.lru_cache(maxsize=None)
def excluded(language):
    """(words, stems, parts) listed for the language; none when no list is committed."""
    path = os.path.join(EXCLUDED_DIR, "%s.txt" % subtag(language))
    words, stems, parts = set(), [], []
    if not os.path.exists(path):
        return frozenset(), (), ()
    with open(path, encoding="utf-8") as f:
        for line in f:
            entry = unicodedata.normalize("NFC", line.strip()).lower()
            if not entry or entry.startswith("#"):
                continue
            if entry.startswith("*") and entry.endswith("*"):
                parts.append(entry.strip("*"))
            elif entry.endswith("*"):
                stems.append(entry[:-1])
            else:
                words.add(entry)
    return frozenset(words), tuple(stems), tuple(parts)


def flat_line(text):
    return " ".join(unicodedata.normalize("NFC", text).lower().split())


@functools.lru_cache(maxsize=None)
def excluded_lines(language):
    """The source lines refused whole, as flat_line gives them; none when no list is committed."""
    path = os.path.join(EXCLUDED_DIR, "%s.lines.txt" % subtag(language))
    if not os.path.exists(path):
        return ()
    with open(path, encoding="utf-8") as f:
        return tuple(sorted({flat_line(l) for l in f if l.strip() and not l.startswith("#")}))


def listed_line(text, language):
    """The refused source line the text holds (a passage holds its sentences), or None."""
    flat = flat_line(text)
    return next((line for line in excluded_lines(language) if line in flat), None)


def refused(text, language):
    """Why the text may not be read aloud, whatever its language: the listed word or refused
    line it holds; None when it holds neither."""
    word = listed_word(text, language)
    if word:
        return "listed word \"%s\"" % word
    line = listed_line(text, language)
    return "refused line \"%s\"" % line if line else None


def has_list(language):
    return os.path.exists(os.path.join(EXCLUDED_DIR, "%s.txt" % subtag(language)))


def script_of(c):
    return unicodedata.name(c, "").split(" ")[0]


def listed_word(text, language):
    """The first word of the text the language's list refuses, or one written in two scripts at
    once (a Latin "p" for a Cyrillic "р"); None when there is none."""
    words, stems, parts = excluded(language)
    flat = unicodedata.normalize("NFC", text).lower()
    for word in LETTERS.findall(flat):
        if len({script_of(c) for c in word if c.isalpha()}) > 1 and not UNSPACED.search(word):
            return word
    if UNSPACED.search(flat):
        for part in parts:
            if part in flat:
                return part
    for word in LETTERS.findall(flat):
        if word in words or word.startswith(stems) or any(p in word for p in parts):
            return word
    return None


def dictionary_for(language):
    name = DICTIONARIES.get(subtag(language))
    if not name or not os.path.exists(os.path.join(HUNSPELL_DIR, name + ".dic")):
        return None
    return os.path.join(HUNSPELL_DIR, name)


def unknown_words(language, lines):
    """Per line, the words hunspell's dictionary of the language does not know; None when the
    language has no dictionary here."""
    dictionary = dictionary_for(language)
    if dictionary is None or not lines:
        return None if dictionary is None else []
    tokenised = [LETTERS.findall(line) for line in lines]
    # Every word once, one a line: "-l" answers the ones it does not know (no suggestions made).
    vocabulary = sorted(set(w for words in tokenised for w in words))
    try:
        run = subprocess.run(["hunspell", "-d", dictionary, "-i", "UTF-8", "-l"], input="\n".join(vocabulary) + "\n",
                             capture_output=True, text=True, check=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    except (OSError, subprocess.CalledProcessError) as e:
        sys.stderr.write("fitness.py: hunspell failed: %s\n" % e)
        sys.exit(2)
    unknown = set(run.stdout.split())
    return [[w for w in words if w in unknown] for words in tokenised]


def foreign(unknown, words):
    allowed = max(UNKNOWN_WORDS, int(words * UNKNOWN_PER_WORD))
    return len(unknown) > allowed or len(unknown) > UNKNOWN_SHARE * words


def in_language(language, lines):
    """The lines in their bank's language, in their order: all of them where the language has
    no dictionary here."""
    unknown = unknown_words(language, lines)
    if unknown is None:
        return list(lines)
    return [l for l, u in zip(lines, unknown) if not foreign(u, len(LETTERS.findall(l)))]


# --------------------------------------------------------------------------------------
# The check of a whole assets folder

# Where a bank's learner-facing text is: the fields read aloud or shown as practice.
TEXT_KEYS = {"text", "body", "title", "word", "left", "right", "linked", "unlinked", "syllable", "kana", "hangul"}
# Banks whose lines are sentences (the language check applies); the others hold words of the
# language's own word lists.
SENTENCE_BANKS = re.compile(r"^(phrases|scripts|diagnostic)/")
LOCALE = re.compile(r"[./]([a-z]{2,3}-[A-Z]{2})[./]")


def texts_of(value, keys, key=None):
    if isinstance(value, dict):
        for k, v in value.items():
            yield from texts_of(v, keys, k)
    elif isinstance(value, list):
        for v in value:
            yield from texts_of(v, keys, key)
    elif isinstance(value, str) and key in keys:
        yield value


def check_files(root, relatives, check_language=True):
    """What is unfit in the banks at these paths under root, one line per fault: a listed word
    anywhere a learner reads, a sentence not in its bank's language (a title is the head of its
    body, and no line to read)."""
    problems = []
    for relative in sorted(relatives):
        found = LOCALE.search("/" + relative)
        if not relative.endswith(".json") or not found:
            continue
        language = found.group(1)
        try:
            with open(os.path.join(root, relative), encoding="utf-8") as f:
                bank = json.load(f)
        except (OSError, ValueError) as e:
            problems.append("%s: unreadable (%s)" % (relative, e))
            continue
        if not has_list(language):
            problems.append("%s: no excluded-word list for %s" % (relative, subtag(language)))
        for text in dict.fromkeys(texts_of(bank, TEXT_KEYS)):
            why = refused(text, language)
            if why:
                problems.append("%s: %s in \"%s\"" % (relative, why, text))
        if check_language and SENTENCE_BANKS.match(relative):
            lines = [t for t in dict.fromkeys(texts_of(bank, TEXT_KEYS - {"title"})) if len(LETTERS.findall(t)) >= 2]
            for line, unknown in zip(lines, unknown_words(language, lines) or []):
                if foreign(unknown, len(LETTERS.findall(line))):
                    problems.append("%s: not %s: \"%s\" (unknown: %s)" % (relative, language, line,
                                                                         ", ".join(unknown)))
    return problems


def check_folder(root, check_language=True):
    relatives = [os.path.relpath(os.path.join(folder, name), root)
                 for folder, _, files in os.walk(root) for name in files]
    return check_files(root, relatives, check_language)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 1 or not os.path.isdir(args[0]):
        sys.stderr.write("usage: fitness.py <assets folder> [--no-language]\n")
        return 2
    problems = check_folder(args[0], "--no-language" not in sys.argv)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
