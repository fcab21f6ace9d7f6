#!/usr/bin/env python3
"""Every text quoted for a locale stands in that locale's catalogue file exactly.

tests/fixtures/quoted.<locale>.json: key -> text of a fixed text or a message (placeholders
by parameter name). tests/fixtures/counted.json: locale -> key -> the forms of a counted
message, or the text of a message other code takes as a function value. A counted message
must define exactly the quoted forms: a form left over from an earlier translation would be
chosen for some counts.

Usage: quoted_fixtures_test.py CATALOGUE_DIR FIXTURE_DIR
"""

import json
import os
import re
import sys
import unittest

CATALOGUE, FIXTURES = sys.argv[1], sys.argv[2]


def read(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def quoted_locales():
    names = sorted(os.listdir(FIXTURES))
    return [m.group(1) for m in (re.fullmatch(r"quoted\.(\w+)\.json", n) for n in names) if m]


def fixtures():
    """(locale, key, quoted value) for every quoted text of every fixture file."""
    for locale in quoted_locales():
        for key, value in read(os.path.join(FIXTURES, f"quoted.{locale}.json")).items():
            yield locale, key, value
    for locale, texts in read(os.path.join(FIXTURES, "counted.json")).items():
        for key, value in texts.items():
            yield locale, key, value


class QuotedTexts(unittest.TestCase):
    def test_fixtures_exist_for_the_locales_that_quote_texts(self):
        self.assertTrue({"ko", "lt", "ru"} <= set(quoted_locales()))
        self.assertEqual(set(read(os.path.join(FIXTURES, "counted.json"))), {"ko", "lt", "nl", "pt", "ru", "tr", "zh"})

    def test_every_quoted_text_is_in_the_catalogue_verbatim(self):
        base = read(os.path.join(CATALOGUE, "en.json"))
        catalogues = {}
        for locale, key, want in fixtures():
            with self.subTest(locale=locale, key=key):
                if locale not in catalogues:
                    catalogues[locale] = read(os.path.join(CATALOGUE, f"{locale}.json"))
                self.assertIn(key, base, "not a key of the catalogue")
                self.assertEqual(catalogues[locale][key], want)
                # A message keeps its parameters: every placeholder names one.
                spec = base[key].get("params", "") if isinstance(base[key], dict) else ""
                names = {p.split(":")[0] for p in spec.split(",") if p}
                for text in want.values() if isinstance(want, dict) else [want]:
                    for inner in re.findall(r"\{([^{}@]*)\}", text):
                        self.assertIn(inner.split(":")[0], names | {"form"}, text)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
