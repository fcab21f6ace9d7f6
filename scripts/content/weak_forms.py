#!/usr/bin/python3
"""Writes the engine's weak forms of unstressed function words, each language's own as eSpeak NG
reads its sentences, into the "weak_forms" pattern of
native/enginepack/resources/calibration_compensation_patterns.json (an expected unstressed
reduction: a token written without stress is also said as its reduced form).

A reduction a -> b is taken where the engine's phonemisation of the language's Debian fortune
sentences writes one word unstressed in two forms, one with the token a and one with b in its
place (en "for" is "f ɔːɹ" before "Kate" and "f ɚ" before "the"), and a is a vowel (some word
stresses it) that stands unstressed in no word carrying a stress. Such a token is weak only in
the function words, so reducing it wherever it goes unstressed never touches a content word's
syllable, which eSpeak writes in full on purpose (en "ʌ" of "someone", "unusual"; the ə and ɪ of
"the" are each a content word's unstressed vowel too, so "the" gives none). Of two reductions of
one token the one written in more words, then more often, is kept. The rest of the file is left
as it is; the keys are the tokens as the engine compares them (stress and length marks stripped).
Languages without fortunes of their own (fr, nl) and regional variants are not read.

    scripts/content/weak_forms.py --engined build/native/enginepack/engined/engined [--check]

With --check it writes nothing and fails when the committed file differs from what it would write.
"""

import argparse
import collections
import itertools
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sources  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PATTERNS = os.path.join(ROOT, "native", "enginepack", "resources", "calibration_compensation_patterns.json")
PATTERN = "weak_forms"
STRESS = ("\u02c8", "\u02cc")
COMPARE_MARKS = STRESS + ("\u02d0", "\u02d1", "-")
WORD = re.compile(r"[^\W\d_]+(?:['\u2019][^\W\d_]+)*")
SENTENCE_END = re.compile(r"(?<=[.!?;:])\s+")
MOST_WORDS = 14


def stripped(token):
    return "".join(c for c in token if c not in COMPARE_MARKS)


def phonemised(engined, language, texts):
    """The engine's tokens of each text's words (one string a word), by text; none where the
    engine's words are not the text's."""
    lines = "".join(json.dumps({"id": str(i), "text": t, "language_code": language}, ensure_ascii=False) + "\n"
                    for i, t in enumerate(texts))
    run = subprocess.run([engined, "--espeak-jsonl"], input=lines, capture_output=True, text=True, check=True)
    out = {}
    for line in run.stdout.splitlines():
        answer = json.loads(line)
        text = texts[int(answer["id"])]
        tokens = answer.get("tokens") or []
        if len(tokens) == len(text.split()):
            out[text] = tokens
    return out


def sentences(language):
    source = sources.PHRASE_SOURCES[language]
    seen = set()
    for text in sources.fortune_texts(source["paths"], language):
        for sentence in SENTENCE_END.split(text):
            words = WORD.findall(sentence)
            line = " ".join(words)
            if 2 <= len(words) <= MOST_WORDS and line not in seen:
                seen.add(line)
                yield line


def reductions(engined, language):
    """The language's reductions of unstressed tokens, as {token: reduced}, stripped of marks."""
    texts = list(sentences(language))
    forms = collections.defaultdict(collections.Counter)  # unstressed forms of each word
    weakInStressed = set()  # tokens some word that carries a stress holds unstressed
    stressed = set()  # tokens some word stresses: the vowels
    for text, tokens in phonemised(engined, language, texts).items():
        for word, ipa in zip(text.lower().split(), tokens):
            phones = ipa.split()
            if any(mark in ipa for mark in STRESS):
                for phone in phones:
                    (stressed if any(mark in phone for mark in STRESS) else weakInStressed).add(stripped(phone))
            else:
                forms[word][tuple(stripped(p) for p in phones)] += 1
    found = collections.defaultdict(lambda: collections.defaultdict(lambda: [0, 0]))  # a -> b -> words, times
    for word, seen in forms.items():
        for full, form in itertools.permutations(seen, 2):
            apart = [(a, b) for a, b in zip(full, form) if a != b]
            if len(form) == len(full) and len(apart) == 1:
                tally = found[apart[0][0]][apart[0][1]]
                tally[0] += 1
                tally[1] += seen[form]
    out = {}
    for a, into in found.items():
        # Only a token said with a stress is weakened; a consonant never carries one.
        if a in weakInStressed or a not in stressed:
            continue
        out[a] = max(sorted(into), key=lambda b: tuple(into[b]))
    return out


def written(config):
    """The file as the project writes it: each pattern's members on a line of their own."""
    def flat(value):
        if isinstance(value, dict):
            return "{ " + ", ".join("%s: %s" % (json.dumps(k, ensure_ascii=False), flat(v))
                                    for k, v in value.items()) + " }"
        if isinstance(value, list):
            return "[" + ", ".join(flat(v) for v in value) + "]"
        return json.dumps(value, ensure_ascii=False)

    lines = ["{", '  "languages": {']
    languages = list(config["languages"].items())
    for i, (family, language) in enumerate(languages):
        lines += ['    %s: {' % json.dumps(family), '      "patterns": {']
        patterns = list(language["patterns"].items())
        for j, (name, pattern) in enumerate(patterns):
            lines.append('        %s: {' % json.dumps(name))
            members = list(pattern.items())
            lines += ['          %s: %s%s' % (json.dumps(k), flat(v), "," if m + 1 < len(members) else "")
                      for m, (k, v) in enumerate(members)]
            lines.append("        }" + ("," if j + 1 < len(patterns) else ""))
        lines += ["      }", "    }" + ("," if i + 1 < len(languages) else "")]
    lines.append("  }" + ("," if "protected_contrasts" in config else ""))
    if "protected_contrasts" in config:
        lines.append('  "protected_contrasts": {')
        contrasts = list(config["protected_contrasts"].items())
        lines += ['    %s: %s%s' % (json.dumps(k, ensure_ascii=False), flat(v), "," if c + 1 < len(contrasts) else "")
                  for c, (k, v) in enumerate(contrasts)]
        lines.append("  }")
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engined", required=True, help="the engined whose phonemisation is read")
    parser.add_argument("--check", action="store_true", help="fail when the committed file differs")
    args = parser.parse_args()
    with open(PATTERNS, encoding="utf-8") as f:
        committed = f.read()
    config = json.loads(committed)
    for language, source in sorted(sources.PHRASE_SOURCES.items()):
        if not source["paths"] or source.get("diagnostic") is False:
            continue  # no fortunes of its own, or a regional variant of a language read already
        family = language.split("-")[0].lower()
        patterns = config["languages"].setdefault(family, {"patterns": {}})["patterns"]
        patterns.pop(PATTERN, None)
        found = reductions(args.engined, language)
        if found:
            patterns[PATTERN] = {"expected_unstressed_reduction": dict(sorted(found.items()))}
        elif not patterns:
            del config["languages"][family]
    text = written(config)
    if args.check:
        if text != committed:
            sys.exit("weak_forms.py: %s is not what the script writes: run it" % PATTERNS)
        return
    with open(PATTERNS, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
