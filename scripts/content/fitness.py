#!/usr/bin/python3
"""Whether a line is fit to be read aloud by a learner: no listed word (slurs and vulgarity,
excluded/<language>.txt), none of the source lines read and refused whose fault no word carries
(an insult or innuendo in plain words, excluded/<language>.lines.txt), and written in its bank's
language (hunspell's dictionary of the language knows its words). A sentence besides is whole (it
ends at no abbreviation, abbreviations/<language>.txt, nor at a hyphenated word's first half),
spelt as the dictionary spells it today (and cut from no text written without its diacritics), no
saying about a group (excluded/RULE.md, excluded/<language>.groups.txt), no line about computers
and shells (excluded/<language>.topics.txt), no verse joined across its line breaks; a twister is
none of the lines read and heard as no twister (excluded/<language>.twisters.txt). The content
script refuses every unfit line it is offered; run alone, this checks every bank of an assets
folder and names each unfit line:

    scripts/content/fitness.py assets [--no-language]

Exit 0 when every line is fit, 1 when one is not, 2 when the folder cannot be read.
"""

import functools
import json
import os
import re
import subprocess
import sys
import threading
import unicodedata
from collections import Counter

import sources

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
def excluded(language, kind=""):
    """(words, stems, parts, words as written) listed for the language (in
    excluded/<language>.txt, or <language>.<kind>.txt); none when no list is committed. Two words
    in a row count as a word; a "^Word" is that word written so alone (the German noun "Alte", not
    the adjective "alte")."""
    path = os.path.join(EXCLUDED_DIR, "%s%s.txt" % (subtag(language), "." + kind if kind else ""))
    words, stems, parts, cased = set(), [], [], set()
    if not os.path.exists(path):
        return frozenset(), (), (), frozenset()
    with open(path, encoding="utf-8") as f:
        for line in f:
            entry = unicodedata.normalize("NFC", line.strip())
            if entry.startswith("^"):
                cased.add(entry[1:])
                continue
            entry = entry.lower()
            if not entry or entry.startswith("#"):
                continue
            if entry.startswith("*") and entry.endswith("*"):
                parts.append(entry.strip("*"))
            elif entry.endswith("*"):
                stems.append(entry[:-1])
            else:
                words.add(entry)
    return frozenset(words), tuple(stems), tuple(parts), frozenset(cased)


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


@functools.lru_cache(maxsize=None)
def read_no_twister(language):
    """The lines read aloud and heard as no tongue twister (excluded/<language>.twisters.txt)."""
    path = os.path.join(EXCLUDED_DIR, "%s.twisters.txt" % subtag(language))
    if not os.path.exists(path):
        return frozenset()
    with open(path, encoding="utf-8") as f:
        return frozenset(flat_line(l) for l in f if l.strip() and not l.startswith("#"))


def no_twister(text, language):
    """Whether a line the twister measure takes was read and heard as no tongue twister."""
    return flat_line(text) in read_no_twister(language)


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


def listed_word(text, language, kind=""):
    """The first word of the text the language's list refuses, or one written in two scripts at
    once (a Latin "p" for a Cyrillic "р"); None when there is none."""
    words, stems, parts, cased = excluded(language, kind)
    written = next((w for w in LETTERS.findall(unicodedata.normalize("NFC", text)) if w in cased), None)
    if written:
        return written
    flat = unicodedata.normalize("NFC", text).lower()
    for word in LETTERS.findall(flat):
        if len({script_of(c) for c in word if c.isalpha()}) > 1 and not UNSPACED.search(word):
            return word
    if UNSPACED.search(flat):
        for part in parts:
            if part in flat:
                return part
    tokens = re.findall(r"[^\W\d_]+(?:[-'’][^\W\d_]+)*", flat)
    for word in tokens + [" ".join(pair) for pair in zip(tokens, tokens[1:])]:
        if word in words or word.startswith(stems) or any(p in word for p in parts):
            return word
    for word in LETTERS.findall(flat):
        if word in words or word.startswith(stems) or any(p in word for p in parts):
            return word
    return None


def group_named(text, language):
    """The word of a sentence that names a group a saying may be at the expense of (women, men,
    mothers-in-law, old people, a nation, a faith: excluded/RULE.md), or None."""
    return listed_word(text, language, "groups")


def topic_named(text, language):
    """The word of a sentence that makes it a line about computers, software or shells, or one of
    the fortune files' joke series (excluded/<language>.topics.txt), or None."""
    return listed_word(text, language, "topics")


def sentence_fault(text, language, source=None, opening=True):
    """Why a sentence may not be read aloud (a listed word or refused line, a group it makes a
    saying of, a subject no learner reads aloud, verse joined across its line breaks, an end
    mid-sentence, or, where it opens its line, a first word that joins it to a sentence it lacks),
    or None; its language and spelling are checked by the batch. `source` is the text it was cut
    from, where known."""
    why = refused(text, language)
    if why:
        return why
    group = group_named(text, language)
    if group:
        return "a saying about \"%s\"" % group
    topic = topic_named(text, language)
    if topic:
        return "a line about \"%s\"" % topic
    if source and joins_verse(text, language, source):
        return "verse joined across its line breaks"
    cut = cut_short(text, language)
    if cut:
        return "cut short: %s" % cut
    joined = opening and continues(text, language)
    return "goes on a sentence it lacks: it opens on \"%s\"" % joined if joined else None


def dictionary_for(language):
    name = DICTIONARIES.get(subtag(language))
    if not name or not os.path.exists(os.path.join(HUNSPELL_DIR, name + ".dic")):
        return None
    return os.path.join(HUNSPELL_DIR, name)


# Per dictionary, word → whether it knows it: each word is put to hunspell once a run.
_KNOWN = {}
_KNOWN_LOCK = threading.Lock()


def known_words(language, words):
    """The words of the list the language's dictionary knows."""
    dictionary = dictionary_for(language)
    if dictionary is None:
        return set()
    with _KNOWN_LOCK:
        seen = _KNOWN.setdefault(dictionary, {})
        asked = sorted(set(w for w in words if w not in seen))
    # The content script asks from several threads: an answer is stored whole, once it is in.
    unknown = ask_hunspell(dictionary, asked) if asked else set()
    with _KNOWN_LOCK:
        seen.update((w, w not in unknown) for w in asked)
        return set(w for w in words if seen[w])


def ask_hunspell(dictionary, words):
    """The words the dictionary does not know."""
    # Every word once, one a line: "-l" answers the ones it does not know (no suggestions made).
    try:
        run = subprocess.run(["hunspell", "-d", dictionary, "-i", "UTF-8", "-l"], input="\n".join(words) + "\n",
                             capture_output=True, text=True, check=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    except (OSError, subprocess.CalledProcessError) as e:
        sys.stderr.write("fitness.py: hunspell failed: %s\n" % e)
        sys.exit(2)
    return set(words) & set(run.stdout.split())


def unknown_words(language, lines):
    """Per line, the words hunspell's dictionary of the language does not know; None when the
    language has no dictionary here."""
    dictionary = dictionary_for(language)
    if dictionary is None or not lines:
        return None if dictionary is None else []
    tokenised = [LETTERS.findall(line) for line in lines]
    vocabulary = set(w for words in tokenised for w in words)
    unknown = vocabulary - known_words(language, vocabulary)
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
# Whole sentences

HERE = os.path.dirname(os.path.abspath(__file__))
ABBREVIATIONS_DIR = os.path.join(HERE, "abbreviations")
OPENING = "\"'«»„“”‘’([¡¿"
CLOSING = "\"'«»“”’)]"


def dictionary_words(language):
    """The entries of the language's hunspell dictionary, as written (affixes unapplied)."""
    return _dictionary_words(subtag(language))


@functools.lru_cache(maxsize=None)
def _dictionary_words(language):
    dictionary = dictionary_for(language)
    if dictionary is None:
        return ()
    encoding = "utf-8"
    with open(dictionary + ".aff", "rb") as f:
        for raw in f:
            if raw.startswith(b"SET "):
                encoding = raw.split()[1].decode("ascii")
                break
    with open(dictionary + ".dic", "rb") as f:
        lines = f.read().decode(encoding, errors="replace").splitlines()[1:]
    return tuple(l.split("/")[0].strip() for l in lines if l.strip() and not l.startswith(("\t", "#")))


def abbreviations(language):
    """The language's abbreviations, each with its dot: those its hunspell dictionary carries
    (the German, Czech and Brazilian ones list theirs) and the list beside this script."""
    return _abbreviations(subtag(language))


@functools.lru_cache(maxsize=None)
def _abbreviations(language):
    found = {w for w in dictionary_words(language) if len(w) > 1 and w.endswith(".")}
    path = os.path.join(ABBREVIATIONS_DIR, "%s.txt" % subtag(language))
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                entry = unicodedata.normalize("NFC", line.strip())
                if entry and not entry.startswith("#"):
                    found.add(entry if entry.endswith(".") else entry + ".")
    return frozenset(found)


def is_abbreviation(token, language):
    """Whether a word with its dot is an abbreviation or an initial ("J."), not a sentence's end."""
    core = re.split(r"['’]", token.lstrip(OPENING).rstrip(CLOSING))[-1]  # "dell'O." ends at "O."
    if not core.endswith(".") or core.endswith(".."):
        return False
    known = abbreviations(language)
    if core in known or core[:1].lower() + core[1:] in known:
        return True
    letters = core[:-1]
    return len(letters) == 1 and letters.isalpha() and letters.isupper()


BREAK = re.compile(r"(?<=[.!?…])\s+")


def sentences(text, language):
    """The sentences of a text: it breaks after ".", "!" or "?" and a space, but not after an
    abbreviation or an initial, nor before a word in lower case (a sentence goes on there)."""
    flat = " ".join(text.split())
    pieces, start = [], 0
    for m in BREAK.finditer(flat):
        before = flat[:m.start()].rsplit(" ", 1)[-1]
        after = flat[m.end():].lstrip(OPENING + "-–— ")[:1]
        if after.islower() or is_abbreviation(before, language):
            continue
        pieces.append(flat[start:m.start()])
        start = m.end()
    pieces.append(flat[start:])
    return [p for p in pieces if p]


# The longest word a suspended first half is followed by: a conjunction ("und", "oder", "i").
SUSPENDED_BY = 4


# The words that join a sentence to the one before it: a line that opens on one goes on a line it
# lacks ("A Jasiu mówi", "Ma come, e le scale?"). Never "o", "a" where they are articles too.
CONTINUING = {
    "cs": ("a", "ale", "i", "ani", "nebo", "anebo", "jenže", "avšak", "pak"),
    "de": ("und", "aber", "oder", "denn", "sondern"),
    "en": ("and", "but", "or", "nor"),
    "es": ("y", "e", "pero", "ni", "mas"),
    "it": ("e", "ed", "ma", "però", "eppure", "quindi"),
    "pl": ("a", "ale", "i", "bo", "lecz", "oraz", "ani", "albo", "więc"),
    "pt": ("e", "mas", "nem", "porém"),
    "ru": ("и", "а", "но", "или", "да"),
    "sk": ("a", "ale", "i", "ani", "alebo", "lenže", "avšak"),
}


def continues(text, language):
    """The word a line opens on that joins it to a sentence before it, or None."""
    first = LETTERS.findall(text.lstrip(OPENING + "-–— "))[:1]
    return first[0] if first and first[0].lower() in CONTINUING.get(subtag(language), ()) else None


def cut_short(text, language):
    """Why the line stops mid-sentence (it ends at an abbreviation, an initial, or the first half
    of a hyphenated word whose second half was cut off); None when it ends whole."""
    words = text.split()
    if not words:
        return None
    if is_abbreviation(words[-1], language):
        return "ends at \"%s\"" % words[-1]
    for word in words[-2:]:
        half = word.rstrip(CLOSING + ".!?…,;:")
        if half.endswith("-") and half[:-1][-1:].isalpha():
            return "ends at the first half \"%s\"" % word
    # A first half that a conjunction follows stands for a compound ("Sonnen- und
    # Mondfinsternis"); one that another word follows is a word broken at the end of a line of
    # its source ("что- нибудь").
    for half, after in zip(words, words[1:]):
        if half.endswith("-") and half[:-1][-1:].isalpha() and len("".join(LETTERS.findall(after))) > SUSPENDED_BY:
            return "a word broken at \"%s %s\"" % (half, after)
    return None


# --------------------------------------------------------------------------------------
# Today's spelling

# Spellings a reform replaced, by language: old → new, tried where the dictionary lacks a word.
# The German reform of 1996 writes "ss" for "ß" after a short vowel ("daß" → "dass").
OLD_SPELLINGS = {"de": (("ß", "ss"),)}
# Words whose accent the norm of today dropped, by language: old → new, respelt in every line and
# never a word of its own. The Spanish academies' spelling of 2010 writes "solo" and the
# demonstrative pronouns ("este", "esos") without the accent they once had.
OUTDATED_WORDS = {"es": {"sólo": "solo", "éste": "este", "ésta": "esta", "éstos": "estos", "éstas": "estas",
                         "ése": "ese", "ésa": "esa", "ésos": "esos", "ésas": "esas", "aquél": "aquel",
                         "aquélla": "aquella", "aquéllos": "aquellos", "aquéllas": "aquellas"}}
# Since 1996 German capitalises an adjective used as a noun after a word of quantity ("nichts
# Besseres", "etwas Neues"); "anderes" may stay in lower case.
NOMINALISED = {"de": re.compile(r"(?<!\w)((?:[Nn]ichts|[Ee]twas|[Vv]iel|[Ww]enig|[Aa]llerlei|[Gg]enug)\s+)"
                                r"(?!(?:anderes|des|es|dies|dieses|jenes|jedes|alles|eines|keines|meines|deines|seines|ihres|"
                                r"unseres|eures|solches|welches|manches|mehres)\b)([a-zäöüß]+es)(?!\w)")}
# Languages whose writers sometimes leave the diacritics out of a whole text: there a line cut
# from a text that holds a word so written is refused too, as its other words ("jedna
# refleksje" for "jedną refleksję") may be words without them and yet wrong.
STRIPPED_TEXTS = ("cs", "de", "en", "es", "fr", "it", "pl", "pt", "sk")
# Languages that capitalise their nouns: there a capitalised word may be misspelt as any other.
CAPITALISED_NOUNS = ("de",)
# Words shorter than this are not tried for a slip of one letter: too many short words lie one
# letter apart, and a short unknown word is a name or an interjection more often than a slip.
TYPO_MIN_LETTERS = 5
# Variants of a word with the diacritics changed: beyond this many the word is not tried.
MAX_VARIANTS = 512


def base_letter(c):
    """The letter a letter with a diacritic is made from ("ą" → "a", "ł" → "l")."""
    decomposed = unicodedata.normalize("NFD", c)[0]
    if decomposed != c:
        return decomposed
    name = unicodedata.name(c, "")
    if " WITH " in name:
        try:
            return unicodedata.lookup(name.split(" WITH ")[0])
        except KeyError:
            return c
    return c


def spelling_letters(language):
    """(the dictionary's letters in lower case, letter → the letters that differ from it only
    in a diacritic): the letters from the dictionary's TRY line, which names them."""
    return _spelling_letters(subtag(language))


@functools.lru_cache(maxsize=None)
def _spelling_letters(language):
    dictionary = dictionary_for(language)
    letters = ""
    if dictionary:
        with open(dictionary + ".aff", "rb") as f:
            raw = f.read()
        encoding = re.search(rb"^SET\s+(\S+)", raw, re.M)
        text = raw.decode(encoding.group(1).decode("ascii") if encoding else "utf-8", errors="replace")
        found = re.search(r"^TRY\s+(\S+)", text, re.M)
        letters = "".join(dict.fromkeys(c for c in (found.group(1) if found else "").lower() if c.isalpha()))
    groups = {}
    for c in letters:
        groups.setdefault(base_letter(c), set()).update({c, base_letter(c)})
    return letters, {c: sorted(group - {c}) for group in groups.values() for c in group if len(group) > 1}


def with_case(variant, word):
    return variant[:1].upper() + variant[1:] if word[:1].isupper() else variant


def diacritic_variants(word, language, added=False):
    """The word with one or more of its letters given another diacritic or relieved of one; only
    given one where `added` (the word as one writes it without them)."""
    _, related = spelling_letters(language)
    lower = word.lower()
    options = [[c] + [r for r in related.get(c, []) if not added or base_letter(r) == c != r] for c in lower]
    total = 1
    for o in options:
        total *= len(o)
    if total == 1 or total > MAX_VARIANTS:
        return []
    variants = [""]
    for o in options:
        variants = [v + c for v in variants for c in o]
    # A spelling the norm dropped ("sólo") is no word the line stands for.
    outdated = OUTDATED_WORDS.get(subtag(language), {})
    return [with_case(v, word) for v in variants if v != lower and v not in outdated]


def slips(word, language):
    """The words one slip of a letter away: one letter left out, doubled in, swapped with the
    next or replaced by another of the language."""
    letters, _ = spelling_letters(language)
    w = word.lower()
    out = set()
    for i in range(len(w) + 1):
        if i < len(w):
            out.add(w[:i] + w[i + 1:])
            for c in letters:
                out.add(w[:i] + c + w[i + 1:])
        if i + 1 < len(w):
            out.add(w[:i] + w[i + 1] + w[i] + w[i + 2:])
        for c in letters:
            out.add(w[:i] + c + w[i:])
    out.discard(w)
    return [with_case(v, word) for v in out if len(v) > 1]


def old_spelling(word, language):
    for old, new in OLD_SPELLINGS.get(subtag(language), ()):
        if old in word:
            return word.replace(old, new)
    return None


def outdated_word(text, language):
    """The first word of the text written as the norm of today no longer writes it, or None."""
    outdated = OUTDATED_WORDS.get(subtag(language), {})
    return next((w for w in LETTERS.findall(unicodedata.normalize("NFC", text)) if w.lower() in outdated), None)


def respell_outdated(line, language):
    """The line with each word the norm of today writes otherwise so written (sampled before it
    is respelt: the respelt line takes the place the line had among the candidates)."""
    outdated = OUTDATED_WORDS.get(subtag(language))
    if not outdated or outdated_word(line, language) is None:
        return line
    return LETTERS.sub(lambda m: with_case(outdated[m.group(0).lower()], m.group(0))
                       if m.group(0).lower() in outdated else m.group(0), unicodedata.normalize("NFC", line))


def spelling(language, lines, contexts=None):
    """Per line, (today's spelling of the line where only a spelling reform changed it, or the
    line itself; why it is misspelt, or None): a word the dictionary lacks that it knows with
    other diacritics, or one letter away, or any it lacks in lower case; or, given the text each
    line was cut from (None where it is its own), a text that holds a word written without its
    diacritics. A capitalised word the dictionary lacks and knows in no near form is a name,
    which the language check counts. Lines of a language without a dictionary here are taken as they are."""
    if dictionary_for(language) is None:
        return [(line, None) for line in lines]
    faulty = misspelt_words(language, lines)
    nominalised = NOMINALISED.get(subtag(language))
    out = []
    for line, words in zip(lines, faulty):
        if nominalised:
            line = nominalised.sub(lambda m: m.group(1) + m.group(2)[0].upper() + m.group(2)[1:], line)
        why = next((what for w, (kind, what) in words.items() if kind != "respell"), None)
        misuse = None if why else context_misuse(language, line)
        if misuse:
            why = "\"%s\" is written \"%s\" here" % misuse
        for w, (kind, new) in words.items():
            if kind == "respell":
                line = re.sub(r"(?<!\w)%s(?!\w)" % re.escape(w), new, line)
        out.append((line, why))
    if contexts is None or subtag(language) not in STRIPPED_TEXTS:
        return out
    texts = sorted(set(c for c in contexts if c))
    stripped = {t: next((what for w, (kind, what) in words.items() if kind == "stripped"), None) or
                stripped_by_use(language, t)
                for t, words in zip(texts, misspelt_words(language, texts, near=False))}
    return [(line, why or (stripped.get(context) and "cut from a text without its diacritics: %s" % stripped[context]))
            for (line, why), context in zip(out, contexts)]


# A word the dictionary knows may still stand for another written without its diacritics ("ate"
# for "até", "tendencias" for "tendências"). In a text with no diacritic at all, a word the
# language's own texts write fewer times than this, and that other word more often (and at least
# twice), was written without. In a text with diacritics a word is another one's misspelling only
# where the words either side of it say so (context_misuse).
STRIPPED_BY_USE = 5


_VERSE = {}


def verse_seams(language):
    """Per fortune text of the language read as verse, the seams where a line goes on the sentence
    of the one before it in a word the dictionary knows in lower case (no name, no German noun)."""
    with _KNOWN_LOCK:
        if language in _VERSE:
            return _VERSE[language]
    texts = set(source_texts(language).values())  # reading them notes the texts that may be verse
    candidates = {t: seams for t, seams in sources.VERSE_CANDIDATES.items() if t in texts}
    known = known_words(language, [w.lower() for seams in candidates.values() for _, w in seams])
    found = {}
    for text, seams in candidates.items():
        kept = [seam for seam, w in seams if dictionary_for(language) is None or (w.lower() in known and not w.isupper())]
        if kept:
            found[text] = tuple(kept)
    with _KNOWN_LOCK:
        _VERSE[language] = found
    return found


def joins_verse(text, language, source):
    """Whether a sentence cut from `source` runs across a seam of its verse."""
    return any(seam in " ".join(text.split()) for seam in verse_seams(language).get(" ".join(source.split()), ()))


@functools.lru_cache(maxsize=None)
def word_use(language):
    """How often the language's fortune texts write each word (in lower case)."""
    return Counter(w.lower() for text in set(source_texts(language).values()) for w in LETTERS.findall(text))


def stripped_by_use(language, text):
    """Why a text reads as written without its diacritics by the words the language's texts use
    (its first such word and the form they write), or None."""
    use = word_use(language)
    words = list(dict.fromkeys(LETTERS.findall(text)))
    # A text that writes diacritics elsewhere is no text written without them: how often a bare
    # form is written says nothing of its own (Czech "zpracováni" and "nadšeni" are rarer than the
    # nouns "zpracování" and "nadšení", and right after "byli").
    if not all(base_letter(c) == c for w in words for c in w):
        return None
    variants = {w: diacritic_variants(w.lower(), language, True) for w in words}
    for w in words:
        lower = w.lower()
        best = max(variants[w], key=lambda v: (use[v], v), default=None)
        if best and use[lower] < STRIPPED_BY_USE and use[best] >= 2 and use[best] > use[lower]:
            return "\"%s\" is written \"%s\"" % (w, best)
    return None


# The words and marks a context is made of: sentence punctuation is a neighbour of its own (", że"
# is a clause, ", ze" seldom).
CONTEXT_TOKENS = re.compile(r"[^\W\d_]+|[,;:.!?¿¡]", re.UNICODE)
# A neighbour seen with neither word is replaced by its last letters: an ending tells a verb or a
# participle ("está herido", "está perdido") from a noun ("esta noche").
CONTEXT_ENDING = 3
# The times the other word must be seen beside the line's neighbours to stand in for the word.
CONTEXT_EVIDENCE = 2


def ending(token):
    return token[-CONTEXT_ENDING:] if token[:1].isalpha() else token


def context_tokens(text):
    return ["^"] + [t.lower() for t in CONTEXT_TOKENS.findall(text)] + ["$"]


@functools.lru_cache(maxsize=None)
def word_neighbours(language):
    """How often the language's fortune texts write each (word, word after it), and each with the
    ending of the other word in place of it."""
    pairs = Counter()
    for text in set(source_texts(language).values()):
        tokens = context_tokens(text)
        for a, b in zip(tokens, tokens[1:]):
            pairs[(a, b)] += 1
            pairs[(ending(a) + "~", b)] += 1
            pairs[(a, "~" + ending(b))] += 1
    return pairs


def context_misuse(language, line):
    """A word of the line that stands for another differing from it in its diacritics, where the
    words either side of it say so ("liczą, ze zrobi": ", że"; "viernes si, otro no": "sí,"):
    (word, the other word), or None. Each word is scored as the language's texts write it between
    those two neighbours (by the neighbour's ending where neither word is seen beside it), against
    how often it is written at all; the line's own use is left out of the counts. The other word
    must be written often and seen beside them, and score far higher."""
    if subtag(language) not in STRIPPED_TEXTS or dictionary_for(language) is None:
        return None
    pairs, use = word_neighbours(language), word_use(language)
    tokens = context_tokens(line)
    own = Counter()
    for a, b in zip(tokens, tokens[1:]):
        own.update([(a, b), (ending(a) + "~", b), (a, "~" + ending(b))])
    seen = lambda key: max(0, pairs[key] - own[key])
    for i in range(1, len(tokens) - 1):
        w, before, after = tokens[i], tokens[i - 1], tokens[i + 1]
        if not w[:1].isalpha():
            continue
        for v in diacritic_variants(w, language):
            if use[v] < STRIPPED_BY_USE:
                continue

            def evidence(x):
                left = seen((before, x)) if seen((before, w)) or seen((before, v)) else seen((ending(before) + "~", x))
                right = seen((x, after)) if seen((w, after)) or seen((v, after)) else seen((x, "~" + ending(after)))
                return left, right, max(1, use[x] - (1 if x == w else 0))

            (lw, rw, nw), (lv, rv, nv) = evidence(w), evidence(v)
            if lv + rv >= CONTEXT_EVIDENCE and \
                    (lv + 0.5) * (rv + 0.5) / nv >= STRIPPED_BY_USE * (lw + 0.5) * (rw + 0.5) / nw:
                return w, v
    return None


def misspelt_words(language, lines, near=True):
    """Per line, word → ("respell", today's spelling) / ("stripped" or "slip", why) for its words
    the dictionary lacks but knows in a near form (with a diacritic more only, unless `near`)."""
    unknown = unknown_words(language, lines) or []
    # Words next to an apostrophe are elisions ("dell'", "l'") the dictionary lists otherwise;
    # words in capitals are acronyms.
    # A capitalised word inside a sentence is a name, where only names are capitalised.
    names = subtag(language) not in CAPITALISED_NOUNS
    tried = set()
    for line, words in zip(lines, unknown):
        for w in words:
            if w.isupper() or re.search(r"['’]%s|%s['’]" % (re.escape(w), re.escape(w)), line):
                continue
            if names and w[:1].isupper() and re.search(r"[^\s%s]\s+%s(?!\w)" % (re.escape(OPENING), re.escape(w)),
                                                      line) and not re.search(r"[.!?…:]\s+[%s]*%s(?!\w)" % (
                                                          re.escape(OPENING + "-–— "), re.escape(w)), line):
                continue
            tried.add(w)
    respelt = {w: old_spelling(w, language) for w in tried}
    stripped = {w: diacritic_variants(w, language, True) for w in tried}
    changed = {w: diacritic_variants(w, language) if near else stripped[w] for w in tried}
    slipped = {w: slips(w, language) if near and len(w) >= TYPO_MIN_LETTERS else [] for w in tried}
    known = known_words(language, [v for v in respelt.values() if v] + [v for vs in changed.values() for v in vs] +
                        [v for vs in slipped.values() for v in vs])
    faults = {}
    for w in sorted(tried):
        if respelt[w] in known:
            faults[w] = ("respell", respelt[w])
        elif any(v in known for v in stripped[w]):
            faults[w] = ("stripped", "\"%s\" is written \"%s\"" % (w, min(v for v in stripped[w] if v in known)))
        elif any(v in known for v in changed[w]):
            faults[w] = ("slip", "\"%s\" is written \"%s\"" % (w, min(v for v in changed[w] if v in known)))
        elif any(v in known for v in slipped[w]):
            faults[w] = ("slip", "\"%s\" is misspelt (\"%s\")" % (w, min(v for v in slipped[w] if v in known)))
        elif near and w.islower() and len(w) > 1:
            # Not a name: a word the dictionary lacks in lower case is misspelt or foreign far
            # more often than a form the dictionary lacks.
            faults[w] = ("slip", "\"%s\" is no word of the dictionary" % w)
    return [{w: faults[w] for w in dict.fromkeys(words) if w in faults} for words in unknown]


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
            outdated = outdated_word(text, language)
            if outdated:
                problems.append("%s: not today's spelling: \"%s\" in \"%s\"" % (relative, outdated, text))
        for script in bank.get("scripts", []) if isinstance(bank, dict) else []:
            if isinstance(script, dict) and script.get("type") == "twister" and \
                    no_twister(script.get("body", ""), language):
                problems.append("%s: read as no tongue twister: \"%s\"" % (relative, script["body"]))
        if not SENTENCE_BANKS.match(relative):
            continue
        lines = [t for t in dict.fromkeys(texts_of(bank, TEXT_KEYS - {"title"})) if len(LETTERS.findall(t)) >= 2]
        said = [s for line in lines for s in sentences(line, language)]
        # A passage's later sentences go on its first one.
        openings = {sentences(line, language)[0] for line in lines if sentences(line, language)}
        contexts = source_texts(language)
        for sentence in said:
            why = sentence_fault(sentence, language, contexts.get(sentence), sentence in openings)
            if why and not why.startswith(("listed word", "refused line")):  # named above already
                problems.append("%s: %s in \"%s\"" % (relative, why, sentence))
        if not check_language:
            continue
        for line, unknown in zip(lines, unknown_words(language, lines) or []):
            if foreign(unknown, len(LETTERS.findall(line))):
                problems.append("%s: not %s: \"%s\" (unknown: %s)" % (relative, language, line,
                                                                     ", ".join(unknown)))
        for sentence, (spelt, why) in zip(said, spelling(language, said, [contexts.get(s) for s in said])):
            if why or spelt != sentence:
                problems.append("%s: %s in \"%s\"" % (relative, why or "not today's spelling", sentence))
    return problems


@functools.lru_cache(maxsize=None)
def source_texts(language):
    """Sentence → the fortune text it is a sentence of, for the languages whose sentences are cut
    from fortunes."""
    paths = sorted({p for table in (sources.PHRASE_SOURCES, sources.SCRIPT_SOURCES)
                    for lang, source in table.items() if subtag(lang) == subtag(language) for p in source["paths"]})
    found = {}
    for text in sources.fortune_texts(paths, language):
        flat = " ".join(text.split())
        for sentence in sentences(flat, language):
            found.setdefault(sentence, flat)
    return found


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
