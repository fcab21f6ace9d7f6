#!/usr/bin/python3
"""Writes the authored curriculum, assets/curriculum/scenarios.json, from the shipped training
manifest and the App's own sound inventory.

    scripts/content/curriculum.py --manifest assets/training_manifest.json \
        --reference-tool build/app/data/content/tv_content_reference --out assets

The manifest is made by scripts/content/generate.py from Debian packages (word lists and
espeak-ng); the reference tool names each sound of a drill language with its phonetic
description ("voiceless dental fricative"). A stage is defined here only by the phonetic
classes it trains; its lessons are every sound of those classes that the manifest serves
(in manifest order), so every lesson is one the App's strict loader accepts. Minimal-pair and
reading lessons join a stage only when the manifest ships such content for the language.
The same inputs give the same bytes.
"""

import argparse
import json
import os
import subprocess
import sys

SCHEMA_VERSION = 1
REVISION = 1
ECONOMY_VERSION = 1
REWARD_BUNDLE = "path-stage-standard-v1"
SERVED = ("production", "candidate")

# One default scenario per language; its stages in order, each with the title key the App
# shows and the phonetic classes (words of the sound's description) it trains.
SCENARIOS = [
    {
        "scenarioId": "en-core-v1",
        "language": "en-US",
        "stages": [
            ("en-u1", "curriculumUnitEnTh", [["dental", "fricative"]]),
            ("en-u2", "curriculumUnitEnRl", [["lateral"], ["english", "r"], ["rhotic"]]),
            # Monophthongs: the length and tenseness pairs of English vowels.
            ("en-u3", "curriculumUnitEnVowelLength", [["vowel", "!rhotic", "!schwa"]]),
            # The endings of plurals and past tenses: alveolar stops and fricatives.
            ("en-u4", "curriculumUnitEnEndings", [["alveolar", "plosive"], ["alveolar", "fricative"]]),
            # The reduced vowels of unstressed syllables.
            ("en-u5", "curriculumUnitEnRhythm", [["schwa"], ["unstressed"]]),
        ],
    },
    {
        "scenarioId": "fr-core-v1",
        "language": "fr-FR",
        "stages": [
            ("fr-u1", "curriculumUnitFrR", [["french", "r"]]),
            ("fr-u2", "curriculumUnitFrRounded", [["rounded", "vowel", "!nasal"]]),
            ("fr-u3", "curriculumUnitFrNasals", [["nasal", "vowel"]]),
            # The consonants that carry liaison: /z/ (les amis), /t/ (petit ami), /n/ (un ami).
            ("fr-u4", "curriculumUnitFrLiaison",
             [["voiced", "alveolar", "fricative"], ["voiceless", "alveolar", "plosive"], ["alveolar", "nasal"]]),
        ],
    },
]


def fail(message):
    sys.stderr.write("curriculum.py: " + message + "\n")
    sys.exit(1)


def description_words(description):
    return set(description.lower().replace("·", " ").replace("-", " ").split())


def matches(words, pattern):
    for term in pattern:
        if term.startswith("!"):
            if term[1:] in words:
                return False
        elif term not in words:
            return False
    return True


def hex_id(phonemes):
    return "-".join("".join("%x" % ord(c) for c in p) for p in phonemes)


def served_items(manifest, language):
    return [i for i in manifest["items"]
            if i.get("language", "").strip().lower() == language.lower() and i.get("status") in SERVED]


def lesson(stage_id, kind, policy, targets, skill):
    content = {"targetPhonemes": targets} if targets else {}
    return {"id": "%s-%s" % (stage_id, hex_id(targets) if targets else kind.lower()), "kind": kind,
            "evidencePolicyId": policy, "content": content, "skillTargetId": skill}


def build_stage(language, stage_id, title_key, classes, items, sounds):
    drill_order = []
    for item in items:
        if item["type"] == "drill":
            for p in item["targetPhonemes"]:
                if p not in drill_order:
                    drill_order.append(p)
    wanted = [p for p in drill_order
              if p in sounds and any(matches(description_words(sounds[p]), c) for c in classes)]
    if not wanted:
        fail("stage %s: the manifest serves none of its sounds" % stage_id)
    lessons = [lesson(stage_id, "sounds", "segment-production-v1", [p], "sound.%s.%s" % (language, p))
               for p in wanted]
    for item in items:
        pair = item["targetPhonemes"]
        if item["type"] == "minimal_pair" and len(set(pair)) == 2 and all(p in wanted for p in pair):
            lessons.append(lesson(stage_id, "minimalPairs", "contrast-production-v1", sorted(set(pair)),
                                  "contrast.%s.%s" % (language, hex_id(sorted(set(pair))))))
    if any(i["type"] == "reading_script" for i in items):
        lessons.append(lesson(stage_id, "checkpoint", "checkpoint-production-v1", [],
                              "checkpoint.%s.%s" % (language, stage_id)))
    return {"id": stage_id, "titleKey": title_key, "lessons": lessons,
            "milestone": {"id": stage_id + "-milestone", "rewardBundleId": REWARD_BUNDLE}}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--manifest", required=True, help="the shipped training_manifest.json")
    parser.add_argument("--reference-tool", required=True, help="tv_content_reference from the build")
    parser.add_argument("--out", required=True, help="the assets folder to write into")
    args = parser.parse_args()
    try:
        with open(args.manifest, encoding="utf-8") as f:
            manifest = json.load(f)
        reference = json.loads(subprocess.run([args.reference_tool], check=True, capture_output=True).stdout)
    except (OSError, ValueError, subprocess.CalledProcessError) as e:
        fail("cannot read the inputs: %s" % e)

    scenarios = []
    for scenario in SCENARIOS:
        language = scenario["language"]
        if language not in reference["languages"]:
            fail("the reference tool knows no sounds of %s" % language)
        sounds = {s["symbol"]: s["description"] for s in reference["languages"][language]["sounds"]}
        items = served_items(manifest, language)
        stages = [build_stage(language, sid, key, classes, items, sounds) for sid, key, classes in scenario["stages"]]
        scenarios.append({"schemaVersion": SCHEMA_VERSION, "scenarioId": scenario["scenarioId"], "language": language,
                          "default": True, "revision": REVISION, "economyVersion": ECONOMY_VERSION,
                          "stages": stages})

    path = os.path.join(args.out, "curriculum", "scenarios.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(json.dumps({"scenarios": scenarios}, ensure_ascii=False, indent=1) + "\n")
    lessons = sum(len(st["lessons"]) for sc in scenarios for st in sc["stages"])
    sys.stderr.write("curriculum.py: %d scenarios, %d lessons\n" % (len(scenarios), lessons))


if __name__ == "__main__":
    main()
