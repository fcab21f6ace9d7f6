#!/usr/bin/python3
# Sets the word scores of engines under test beside those of previous engines on the same takes
# (the word-alignment table's records, one folder an engine, see pair_engines) and reports, per
# placing, each word said right that an engine under test scores under 75, or leaves unscored,
# where a previous engine scored it 75 or more.
#
#   pair_engines.py FOLDER --new NAME... --previous NAME...
import argparse
import collections
import glob
import json
import os
import sys

GOOD = 75
PLACINGS = ["exact", "spread", "peaky", "trained", "rough"]


def key_of(record):
    """One take of one run: the same case of the table at the same placing and seed."""
    return (record["language"], record["placing"], record.get("seed"), record["run"], record["index"],
            record["take"])


def load(folder):
    """Every record an engine's runs wrote, by take."""
    records = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.jsonl"))):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.strip():
                    record = json.loads(line)
                    records[key_of(record)] = record
    return records


def good(score):
    return score is not None and score >= GOOD


def pair(new, previous):
    """Per placing: the words said right that `new` scores under 75 where one of `previous` (a
    name → records map) scored 75 or more, as (record, word index, the previous scores by name);
    how many words said right it was set beside; and, per engine, how many of those score under 75."""
    lost = collections.defaultdict(list)
    compared = collections.Counter()
    under = collections.defaultdict(collections.Counter)
    for key, record in sorted(new.items(), key=lambda item: str(item[0])):
        theirs = {name: records[key] for name, records in previous.items() if key in records}
        if len(theirs) < len(previous):
            continue  # a take some previous engine did not score: nothing to set it beside
        placing = record["placing"]
        for k in record["said_right"]:
            compared[placing] += 1
            before = {name: other["scores"][k] for name, other in theirs.items()}
            under[placing]["new"] += not good(record["scores"][k])
            for name, score in before.items():
                under[placing][name] += not good(score)
            if not good(record["scores"][k]) and any(good(score) for score in before.values()):
                lost[placing].append((record, k, before))
    return lost, compared, under


def missing(new, previous):
    """How many takes of `new` some previous engine has no record of."""
    return sum(1 for key in new if any(key not in records for records in previous.values()))


def report(name, new, previous, out=sys.stdout):
    lost, compared, under = pair(new, previous)
    names = ", ".join(previous)
    print("%s against %s: words said right under %d where a previous engine gave %d or more"
          % (name, names, GOOD, GOOD), file=out)
    for placing in [p for p in PLACINGS if compared[p]] + sorted(set(compared) - set(PLACINGS)):
        seeds = {record.get("seed") for record in new.values() if record["placing"] == placing}
        counts = ", ".join("%s %d" % (engine, under[placing][engine]) for engine in previous)
        print("  %-8s %4d of %d words (%d seeds; all under %d: %s %d, %s)"
              % (placing, len(lost[placing]), compared[placing], len(seeds), GOOD, name,
                 under[placing]["new"], counts), file=out)
        for record, k, before in lost[placing]:
            score = record["scores"][k]
            theirs = ", ".join("%s %s" % (engine, "unscored" if s is None or s < 0 else s)
                               for engine, s in before.items())
            print("      %s%s \"%s\" %s: %s %s (%s)"
                  % (record["language"], "" if record.get("seed") is None else " seed %d" % record["seed"],
                     record["take"], record["case"], record["target"][k],
                     "unscored" if score is None or score < 0 else score, theirs), file=out)
    gaps = missing(new, previous)
    if gaps:
        print("  %d takes not set beside: a previous engine gave no result" % gaps, file=out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--new", nargs="+", required=True)
    parser.add_argument("--previous", nargs="+", required=True)
    args = parser.parse_args()
    previous = {name: load(os.path.join(args.folder, name)) for name in args.previous}
    for name in args.new:
        report(name, load(os.path.join(args.folder, name)), previous)


if __name__ == "__main__":
    main()
