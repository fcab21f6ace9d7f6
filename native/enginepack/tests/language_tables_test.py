#!/usr/bin/python3
"""The three language tables are written apart: the engine's, the App's registry and the
recognition sidecar's. They may differ in what only one side needs (eSpeak voice variants,
display names, extra aliases), but a language both know must mean the same thing to both.

Usage: language_tables_test.py <source root>
"""
import json
import sys
import unittest
from pathlib import Path

ROOT = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).resolve().parents[3])


def load(relative):
    return json.loads((ROOT / relative).read_text(encoding="utf-8"))


ENGINE = load("native/enginepack/resources/languages.json")
APP = load("app/data/assets/languages.json")
ASRD = load("native/asrd/resources/languages.json")


def by_canonical(table):
    return {entry["canonical"]: entry for entry in table["languages"]}


def alias_map(table):
    names = {}
    for entry in table["languages"]:
        for name in [entry["canonical"], *entry.get("aliases", [])]:
            names.setdefault(name.lower(), set()).add(entry["canonical"])
    return names


def asrd_code(tag):
    # The sidecar's own rule: its table by canonical or alias, else the primary subtag.
    name = tag.strip().lower().replace("_", "-")
    for entry in ASRD["languages"]:
        if entry["canonical"].lower() == name or name in entry["aliases"]:
            return entry["asr"]
    return name.split("-")[0] or ASRD["fallback"]["asr"]


class LanguageTablesAgree(unittest.TestCase):
    def test_engine_and_app_list_the_same_languages(self):
        self.assertEqual(sorted(by_canonical(ENGINE)), sorted(by_canonical(APP)))

    def test_shared_fields_agree(self):
        engine, app = by_canonical(ENGINE), by_canonical(APP)
        for canonical in sorted(engine.keys() & app.keys()):
            for field in ("family", "asr", "defaultAccent"):
                with self.subTest(language=canonical, field=field):
                    self.assertEqual(engine[canonical].get(field), app[canonical].get(field))

    def test_no_name_means_two_languages(self):
        for label, table in (("engine", ENGINE), ("app", APP)):
            for name, canonicals in alias_map(table).items():
                with self.subTest(table=label, name=name):
                    self.assertEqual(len(canonicals), 1, f"{name} names {sorted(canonicals)}")
        engine, app = alias_map(ENGINE), alias_map(APP)
        for name in sorted(engine.keys() & app.keys()):
            with self.subTest(name=name):
                self.assertEqual(engine[name], app[name])

    def test_recogniser_hears_the_engines_language(self):
        for entry in ENGINE["languages"]:
            with self.subTest(language=entry["canonical"]):
                self.assertEqual(asrd_code(entry["canonical"]), entry["asr"])
                self.assertEqual(asrd_code(entry["asr"]), entry["asr"])


if __name__ == "__main__":
    unittest.main(verbosity=1)
