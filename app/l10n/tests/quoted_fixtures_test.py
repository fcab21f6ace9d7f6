#!/usr/bin/env python3
"""Every text quoted for a locale in tests/fixtures/quoted.<locale>.json is in that locale's
catalogue file exactly: a text for a fixed text or a message (placeholders by parameter
name), the forms of a counted message as an object. A counted message must define exactly the
quoted forms: a form left over from an earlier translation would be chosen for some counts.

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


def fixture_locales():
    names = sorted(os.listdir(FIXTURES))
    return [m.group(1) for m in (re.fullmatch(r"quoted\.(\w+)\.json", n) for n in names) if m]


class QuotedTexts(unittest.TestCase):
    def test_fixtures_exist_for_the_locales_that_quote_texts(self):
        self.assertTrue({"ko", "lt", "ru"} <= set(fixture_locales()))

    def test_every_quoted_text_is_in_the_catalogue_verbatim(self):
        base = read(os.path.join(CATALOGUE, "en.json"))
        for locale in fixture_locales():
            quoted = read(os.path.join(FIXTURES, f"quoted.{locale}.json"))
            catalogue = read(os.path.join(CATALOGUE, f"{locale}.json"))
            for key, want in quoted.items():
                with self.subTest(locale=locale, key=key):
                    self.assertIn(key, base, "not a key of the catalogue")
                    self.assertEqual(catalogue[key], want)
                    # A message keeps its parameters: every placeholder names one.
                    spec = base[key].get("params", "") if isinstance(base[key], dict) else ""
                    names = {p.split(":")[0] for p in spec.split(",") if p}
                    texts = want.values() if isinstance(want, dict) else [want]
                    for text in texts:
                        for inner in re.findall(r"\{([^{}@]*)\}", text):
                            self.assertIn(inner.split(":")[0], names | {"form"}, text)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
