"""The sources the content script cuts its sentences from, and which its fitness check reads
again to tell where a committed line came from: the Debian fortune databases per language,
their files read whole or left out, and their texts as the script reads them.
"""

import functools
import os
import re
import sys

FORTUNES = "/usr/share/games/fortunes"
# Per language: the Debian fortune databases (never the offensive "off" sections) or the
# bundled reading scripts, and the eSpeak NG voice.
PHRASE_SOURCES = {
    "cs-CZ": {"package": "fortunes-cs", "paths": ["cs"], "voice": "cs"},
    "de-DE": {"package": "fortunes-de", "paths": ["de"], "voice": "de"},
    "en-US": {"package": "fortunes-min", "paths": ["fortunes", "literature", "riddles"], "voice": "en-us",
              "scripts": "en-US"},
    "es-ES": {"package": "fortunes-es", "paths": ["es"], "voice": "es"},
    # The French reading scripts hold no sentence short enough yet: no bank until they do.
    "fr-FR": {"package": None, "paths": [], "voice": "fr-fr", "scripts": "fr-FR"},
    "it-IT": {"package": "fortunes-it", "paths": ["it"], "voice": "it"},
    "pl-PL": {"package": "fortunes-pl", "paths": ["pl"], "voice": "pl"},
    "pt-BR": {"package": "fortunes-br", "paths": ["brasil"], "voice": "pt-br"},
    "ru-RU": {"package": "fortunes-ru", "paths": ["ru"], "voice": "ru"},
    # The Slovak quotations the Czech package carries.
    "sk-SK": {"package": "fortunes-cs", "paths": ["cs/klasik-sk"], "voice": "sk"},
    # The regional variants read their language's phrases in their own voice; their placement
    # diagnostic is their language's.
    "de-AT": {"package": "fortunes-de", "paths": ["de"], "voice": "de", "diagnostic": False},
    "en-AU": {"package": "fortunes-min", "paths": ["fortunes", "literature", "riddles"], "voice": "en-gb",
              "scripts": "en-US", "diagnostic": False},
    "en-GB": {"package": "fortunes-min", "paths": ["fortunes", "literature", "riddles"], "voice": "en-gb",
              "scripts": "en-US", "diagnostic": False},
    "es-MX": {"package": "fortunes-es", "paths": ["es"], "voice": "es-419", "diagnostic": False},
}

# Per language: the fortune databases the generated scripts are cut from, and the voice.
SCRIPT_SOURCES = {
    "cs-CZ": {"package": "fortunes-cs", "paths": ["cs"], "voice": "cs", "prefix": "cs"},
    "de-DE": {"package": "fortunes-de", "paths": ["de"], "voice": "de", "prefix": "de"},
    "en-US": {"package": "fortunes-min", "paths": ["fortunes", "literature", "riddles"], "voice": "en-us",
              "prefix": "en"},
    "es-ES": {"package": "fortunes-es", "paths": ["es"], "voice": "es", "prefix": "es"},
    "it-IT": {"package": "fortunes-it", "paths": ["it"], "voice": "it", "prefix": "it"},
    "pl-PL": {"package": "fortunes-pl", "paths": ["pl"], "voice": "pl", "prefix": "pl"},
    "pt-BR": {"package": "fortunes-br", "paths": ["brasil"], "voice": "pt-br", "prefix": "pt"},
    "ru-RU": {"package": "fortunes-ru", "paths": ["ru"], "voice": "ru", "prefix": "ru"},
}

# Fortune files left out whole: what each is about is what no learner should read aloud, and no
# word list catches it (every first name with an insult or a sexual jibe; lowbrow, chauvinist and
# anti-male jokes, so named; jokes on sex and on virginity).
UNFIT_FORTUNE_FILES = {"pl/imiona", "pl/dowcipy-niskopoziomowe", "pl/dowcipy-szowinistyczne",
                       "pl/dowcipy-feministyczne", "ru/sex", "ru/d41"}


def fortune_files(paths):
    files = []
    for relative in paths:
        path = os.path.join(FORTUNES, relative)
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                full = os.path.join(path, name)
                if os.path.isfile(full) and not os.path.islink(full) and not name.endswith(".dat") \
                        and not name.endswith(".u8") and "%s/%s" % (relative, name) not in UNFIT_FORTUNE_FILES:
                    files.append(full)
        elif os.path.isfile(path):
            files.append(path)
        else:
            sys.exit("sources.py: %s is missing: install its fortune package" % path)
    return files


# Italian fortunes write an accented final vowel in ASCII, as the vowel and an apostrophe ("e'",
# "perche'", "piu'"); eSpeak NG reads "e'" as "e" (and), not "è" (is). The closed é of "perché"
# and its kin, the grave accent elsewhere; "po'" (un po') is a true apostrophe.
ITALIAN_ACCENT = re.compile(r"(?<!\w)([^\W\d_]*?)([aeiouAEIOU])'(?=$|[\s.,;:!?)\"])")
ITALIAN_CLOSED_E = ("ch", "né", "sé", "ne", "se", "tre")
GRAVE = {"a": "à", "e": "è", "i": "ì", "o": "ò", "u": "ù", "A": "À", "E": "È", "I": "Ì", "O": "Ò", "U": "Ù"}


def italian_accents(text):
    def accent(m):
        head, vowel = m.group(1), m.group(2)
        at = m.start()
        quoted = at > 0 and text[at - 1] == "'" and (at == 1 or not text[at - 2].isalpha())
        if (head + vowel).lower() == "po" or quoted:  # "un po'"; a word in 'quotes'
            return m.group(0)
        if vowel in "eE" and (head.lower().endswith("ch") or head.lower() in ("n", "s", "tr")):
            return head + ("é" if vowel == "e" else "É")
        return head + GRAVE[vowel]
    return ITALIAN_ACCENT.sub(accent, text)


def fortune_texts(paths, language=None):
    """The texts of the fortune files, one an entry, their lines joined by a blank."""
    return iter(_fortune_texts(tuple(paths), language == "it-IT"))


# A line of verse starts with a capital wherever the sentence goes on: an entry of this many
# lines or more, each starting so, is verse where a line goes on from the one before it in a
# word that is no name or noun (the fitness check asks the dictionary).
VERSE_LINES = 3
OPENING = "\"'«»„“”‘’([¡¿-–— "
# Per entry that may be verse, as the script reads it (one blank between its lines): its seams,
# where a line goes on the sentence of the one before it, as (the two words either side, the
# word the line goes on in). A sentence across a seam joins two lines of verse: "…w ramionach
# Całowałaś usta me.".
VERSE_CANDIDATES = {}


def verse_seams(lines):
    """The seams of an entry whose every line starts with a capital; none for one of fewer lines."""
    starts = [l.lstrip(OPENING) for l in lines]
    if len(lines) < VERSE_LINES or not all(w[:1].isupper() for w in starts):
        return ()
    seams = []
    for line, start in zip(lines, starts[1:]):
        if line[-1:].isalpha() or line.endswith(","):
            word = re.match(r"[^\W\d_]*", start).group(0)
            if word:
                seams.append((line.split()[-1] + " " + start.split()[0], word))
    return tuple(seams)


@functools.lru_cache(maxsize=None)
def _fortune_texts(paths, italian):
    texts = []
    for path in fortune_files(paths):
        with open(path, encoding="utf-8", errors="replace") as f:
            body = f.read()
        for entry in body.split("\n%\n"):
            # Attributions and indented verse are not phrases.
            lines = [l.strip() for l in entry.splitlines()
                     if l.strip() and not l.startswith((" ", "\t")) and not l.strip().startswith("--")]
            text = " ".join(lines)
            if italian:
                text = italian_accents(text)
            seams = verse_seams(lines)
            if seams:
                VERSE_CANDIDATES[" ".join(text.split())] = seams
            texts.append(text)
    return tuple(texts)
