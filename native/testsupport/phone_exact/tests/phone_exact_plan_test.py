# The stand-ins place every request the engine sends inside the take, whatever its length: a
# whole take, a middle chunk, and a last piece shorter than the 250 ms the fine match uses.
import json
import os
import sys
import tempfile
import unittest

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import phone_exact_plan  # noqa: E402


def take(seconds, seed=7):
    """Bursts of noise between pauses, as speech is loud and quiet in turn."""
    rng = numpy.random.default_rng(seed)
    n = int(seconds * 16000)
    # A loudness that never repeats, as speech's does not, held for 20 ms at a time.
    loudness = 0.2 + numpy.repeat(rng.random(n // 320 + 1), 320)[:n]
    return (rng.standard_normal(n) * 3000 * loudness).clip(-32000, 32000).astype(numpy.int16)


class LocateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.samples = take(6.0)
        pcm = os.path.join(cls.dir.name, "take.pcm")
        cls.samples.tofile(pcm)
        plan_path = os.path.join(cls.dir.name, "plan.json")
        with open(plan_path, "w", encoding="utf-8") as f:
            json.dump({"pcm_path": pcm, "words": []}, f)
        os.environ["TV_PHONE_EXACT_PLAN"] = plan_path
        cls.plan = phone_exact_plan.load()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_requests_of_every_length_are_found_where_they_lie(self):
        cases = [  # (start ms, length ms)
            (0, 6000),  # the whole take
            (1200, 2000),  # a chunk from the middle
            (4000, 660),  # a short chunk
            (5805, 195),  # the take's last piece, shorter than the fine match's 250 ms
            (2500, 120),  # a piece of a hop or two
        ]
        for start_ms, length_ms in cases:
            with self.subTest(start_ms=start_ms, length_ms=length_ms):
                piece = self.samples[start_ms * 16:(start_ms + length_ms) * 16]
                found = phone_exact_plan.locate_ms(self.plan, piece * 0.5)  # any scale
                self.assertIsNotNone(found)
                self.assertLessEqual(abs(found - start_ms), 10)

    def test_silence_is_nowhere(self):
        self.assertIsNone(phone_exact_plan.locate_ms(self.plan, numpy.zeros(3200)))


if __name__ == "__main__":
    unittest.main()
