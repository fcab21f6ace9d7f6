# The pairing counts a word said right that the engine under test scores under 75, or leaves
# unscored, where a previous engine scored the same word of the same take 75 or more; and only
# that: not a word said wrong, not one every engine scores low, not another seed's take.
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pair_engines  # noqa: E402


def record(scores, said_right, placing="trained", seed=3, take="Kate ate", index=0):
    return {"language": "en-US", "placing": placing, "seed": seed, "run": "stream", "index": index,
            "take": take, "case": "clean", "target": ["Kate", "ate", "cat"][:len(scores)],
            "scores": scores, "said_right": said_right}


def keyed(*records):
    return {pair_engines.key_of(r): r for r in records}


class PairTest(unittest.TestCase):
    def lost(self, new, previous):
        lost, _, _ = pair_engines.pair(keyed(*new), {name: keyed(*rs) for name, rs in previous.items()})
        return {placing: [(r["take"], r.get("seed"), k) for r, k, _ in found] for placing, found in lost.items()}

    def test_a_word_said_right_that_lost_its_score_is_counted(self):
        cases = [
            # (new scores, previous engines' scores, said right, counted word indexes)
            ([60, 90], {"a": [80, 90], "b": [50, 90]}, [0, 1], [0]),    # one previous engine is enough
            ([60, 90], {"a": [70, 90], "b": [74, 90]}, [0, 1], []),     # every engine low: no loss
            ([-1, 90], {"a": [75, 90], "b": [75, 90]}, [0, 1], [0]),    # unscored is no score of 75
            ([None, 90], {"a": [99, 90], "b": [99, 90]}, [0, 1], [0]),  # nor is a word not returned
            ([75, 10], {"a": [99, 99], "b": [99, 99]}, [0], []),        # 75 holds; word 1 said wrong
            ([60, 60], {"a": [None, 80], "b": [-1, 10]}, [0, 1], [1]),
        ]
        for new, previous, said_right, counted in cases:
            with self.subTest(new=new, previous=previous):
                lost = self.lost([record(new, said_right)],
                                 {name: [record(scores, said_right)] for name, scores in previous.items()})
                self.assertEqual([k for _, _, k in lost.get("trained", [])], counted)

    def test_only_the_same_take_at_the_same_placing_and_seed_is_paired(self):
        new = [record([60], [0], seed=3), record([60], [0], placing="rough", seed=3),
               record([60], [0], take="Kate ate cat", index=1)]
        previous = {"a": [record([90], [0], seed=4), record([90], [0], placing="rough", seed=3),
                          record([90], [0], take="Kate ate cat", index=1)]}
        self.assertEqual(self.lost(new, previous),
                         {"rough": [("Kate ate", 3, 0)], "trained": [("Kate ate cat", 3, 0)]})

    def test_the_report_names_each_word_lost_with_every_previous_score(self):
        out = io.StringIO()
        pair_engines.report("search", keyed(record([60, 99], [0, 1])),
                            {"5c": keyed(record([80, 99], [0, 1])), "97": keyed(record([-1, 40], [0, 1]))},
                            out=out)
        text = out.getvalue()
        self.assertIn("trained     1 of 2 words", text)
        self.assertIn('en-US seed 3 "Kate ate" clean: Kate 60 (5c 80, 97 unscored)', text)
        self.assertIn("all under 75: search 1, 5c 0, 97 2", text)


if __name__ == "__main__":
    unittest.main()
