#!/usr/bin/python3
"""The catalogue generator refuses every malformed catalogue with the file and key named.

Each case edits one line of a copy of the real catalogue, runs the generator and checks
its exit status and message. Usage: generator_test.py GENERATOR CATALOGUE_DIR
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR, CATALOGUE = sys.argv[1], sys.argv[2]


def entry_line(text, key):
    prefix = json.dumps(key, ensure_ascii=False) + ": "
    for i, line in enumerate(text.split("\n")):
        if line.startswith(prefix):
            return i
    raise KeyError(key)


class Catalogue:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tv-l10n-")
        self.src = os.path.join(self.dir, "catalogue")
        shutil.copytree(CATALOGUE, self.src)
        self.out = os.path.join(self.dir, "out")

    def edit(self, locale, key, new_line):
        """Replaces (or with None removes) the line of `key` in a locale file."""
        path = os.path.join(self.src, f"{locale}.json")
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        i = entry_line("\n".join(lines), key)
        if new_line is None:
            del lines[i]
            if lines[i - 1].endswith(",") and lines[i].strip() == "}":
                lines[i - 1] = lines[i - 1][:-1]
        else:
            lines[i] = new_line + ("," if lines[i].endswith(",") else "")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))

    def run(self, *extra):
        return subprocess.run([sys.executable, GENERATOR, "--catalogue", self.src, "--out", self.out,
                               "--define", "supportEmail=help@example.test", "--define", "siteOrigin=https://example.test",
                               *extra], capture_output=True, text=True)

    def close(self):
        shutil.rmtree(self.dir)


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.cat = Catalogue()

    def tearDown(self):
        self.cat.close()

    def expect_failure(self, *fragments, extra=()):
        result = self.cat.run(*extra)
        self.assertNotEqual(result.returncode, 0, result.stdout)
        for fragment in fragments:
            self.assertIn(fragment, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.cat.out, "l10n", "catalogue_data.cpp")),
                         "a refused catalogue writes no output")

    def leave_untranslated(self, locale, key, complete=False):
        self.cat.edit(locale, "@@complete", f'"@@complete": {"true" if complete else "false"}')
        self.cat.edit(locale, key, f'"{key}": null')

    def test_the_real_catalogue_compiles_and_reports_untranslated_keys(self):
        self.leave_untranslated("ru", "navHome")
        result = self.cat.run()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("catalogue ru:", result.stdout)
        self.assertIn("untranslated", result.stdout)
        with open(os.path.join(self.cat.out, "l10n", "untranslated.txt"), encoding="utf-8") as f:
            report = f.read()
        self.assertRegex(report, r"(?m)^ru: \d+ of \d+ keys untranslated \(English used\): .*\bnavHome\b")
        # The untranslated text is the English one in the compiled data.
        with open(os.path.join(self.cat.out, "l10n", "catalogue_data.cpp"), encoding="utf-8") as f:
            data = f.read()
        with open(os.path.join(self.cat.src, "en.json"), encoding="utf-8") as f:
            english = json.load(f)["navHome"]
        ru = data[data.index("kTexts_ru[]") : data.index("kMessages_ru[]")]
        self.assertIn('"' + english + '"', ru)

    def test_unchanged_catalogue_rewrites_nothing(self):
        self.assertEqual(self.cat.run().returncode, 0)
        out = os.path.join(self.cat.out, "l10n", "catalogue_data.cpp")
        os.utime(out, (1, 1))
        self.assertEqual(self.cat.run().returncode, 0)
        self.assertEqual(os.stat(out).st_mtime, 1)

    def test_refusals_name_the_file_and_key(self):
        cases = [
            ("a key removed from one locale", "de", "navHome", None, ["de.json", "\"navHome\"", "missing from locale \"de\""]),
            ("a key removed from the base", "en", "navHome", None, ["de.json", "\"navHome\"", "unknown key"]),
            ("a placeholder naming no parameter", "fr", "homeXpNextMilestone",
             '"homeXpNextMilestone": "Palier : {points} XP"', ["fr.json", "\"homeXpNextMilestone\"", "{points}"]),
            ("a compact text parameter", "en", "homeErrorBody",
             '"homeErrorBody": {"params": "error:text", "text": "x {error:compact}"}', ["only an int parameter"]),
            ("an unknown format", "en", "homeXpNextMilestone",
             '"homeXpNextMilestone": {"params": "xp:int", "text": "{xp:grouped}"}', ["unknown format"]),
            ("a stray brace", "it", "homeStartNow", '"homeStartNow": "Inizia {ora →"', ["it.json", "unbalanced brace"]),
            ("plural forms for a plain key", "es", "homeStartNow", '"homeStartNow": {"one": "x", "other": "y"}',
             ["es.json", "\"homeStartNow\"", "one text"]),
            ("a counted message given one text", "ja", "errorsNSounds", '"errorsNSounds": "{count} 音"',
             ["ja.json", "counted message"]),
            ("a counted message without other", "ru", "errorsNSounds", '"errorsNSounds": {"one": "{count} звук"}',
             ["ru.json", "\"other\""]),
            ("an unknown plural form", "lt", "errorsNSounds", '"errorsNSounds": {"several": "x", "other": "y"}',
             ["unknown plural form"]),
            ("{form} outside a counted message", "de", "homeStartNow", '"homeStartNow": "{form}"', ["{form}"]),
            ("an untranslated base text", "en", "homeStartNow", '"homeStartNow": null', ["en.json", "\"homeStartNow\""]),
            ("a build setting that does not exist", "en", "homeStartNow", '"homeStartNow": "{@nowhere}"', ["build setting"]),
            ("a plural parameter that is text", "en", "homeClarityJourney",
             '"homeClarityJourney": {"params": "change:text,weeks:int", "plural": "change", "other": "{change}"}',
             ["plural parameter"]),
            ("a parameter named like a keyword", "en", "homeErrorBody",
             '"homeErrorBody": {"params": "delete:text", "text": "{delete}"}', ["not a usable identifier"]),
            ("a key listed twice", "de", "homeStartNow", '"homeStartNow": "a",\n"homeStartNow": "b"', ["listed twice"]),
        ]
        for what, locale, key, line, fragments in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                self.cat.edit(locale, key, line)
                self.expect_failure(*fragments)

    def test_a_complete_locale_may_not_leave_a_text_untranslated(self):
        self.leave_untranslated("ru", "navHome", complete=True)
        self.expect_failure("ru.json", "marked complete")

    def test_strict_run_fails_on_any_untranslated_text(self):
        self.leave_untranslated("ko", "navHome")
        self.expect_failure("has no", extra=["--strict"])

    def test_a_missing_locale_file_fails(self):
        os.remove(os.path.join(self.cat.src, "tr.json"))
        self.expect_failure("tr.json", "missing")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
