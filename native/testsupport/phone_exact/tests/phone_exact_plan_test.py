# The stand-ins place every request the engine sends inside the take, whatever its length: a
# whole take, a middle chunk, and a last piece shorter than the 250 ms the fine match uses. The
# trained stand-in says a word alike in every take, however long the take says it.
import base64
import json
import os
import struct
import subprocess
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


class TrainedLostVowelTest(unittest.TestCase):
    """A trained model that loses a short vowel of a word loses it in every take of the word, and
    hears it faintly under the blank between its neighbours, never under one of their peaks."""

    WORDS = [  # (name, word, phones, the inner vowel, phones said wrong, whether it may be lost)
        ("Abend", "Abend", ["aː", "b", "ə", "n", "t"], "ə", [], True),
        ("Abend said wrong", "Abend", ["aː", "b", "ə", "n", "t"], "ə", [2], False),  # heard clearly
        ("gern", "gern", ["ɡ", "ɛ", "ɾ", "n"], "ɛ", [], False),  # the one vowel of its word
        ("Liebe", "Liebe", ["l", "iː", "b", "ə"], "iː", [], False),  # a long vowel
        ("Kleider", "Kleider", ["k", "l", "aɪ", "d", "ɐ"], "aɪ", [], False),  # a diphthong
        ("heute", "heute", ["h", "ɔ", "ø", "t", "ə"], "ɔ", [], False),  # a diphthong as two labels
    ]
    LENGTHS_MS = [240, 303, 367, 441, 562]  # 48 to 140 ms a phone, starting at every 20 ms offset

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        words, at = [], 400
        cls.takes = {}  # each name's words in the take
        for name, word, phones, _, clear, _ in cls.WORDS:
            for length in cls.LENGTHS_MS:
                words.append({"word": word, "ipa": " ".join(phones), "start_ms": at, "end_ms": at + length,
                              "clear": clear})
                cls.takes.setdefault(name, []).append(words[-1])
                at += length + 613
        samples = take(at / 1000, seed=11)
        pcm = os.path.join(cls.dir.name, "take.pcm")
        samples.tofile(pcm)
        cls.plan_path = os.path.join(cls.dir.name, "plan.json")
        with open(cls.plan_path, "w", encoding="utf-8") as f:
            json.dump({"pcm_path": pcm, "words": words}, f)
        cls.request = json.dumps({
            "req_id": "take",
            "n_samples": len(samples),
            "input_values_b64": base64.b64encode(struct.pack("<%df" % len(samples), *samples)).decode(),
        }) + "\n"

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def frames_at(self, seed):
        """The trained stand-in's frame scores of the whole take at `seed`, and its labels."""
        standin = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "phone_exact_phonemed.py")
        env = dict(os.environ, TV_PHONE_EXACT_PLAN=self.plan_path, TV_PHONE_EXACT_PLACING="trained",
                   TV_PHONE_EXACT_SEED=str(seed))
        out = subprocess.run([sys.executable, standin], input=self.request, env=env, capture_output=True,
                             text=True, check=True).stdout.splitlines()
        vocab = json.loads(out[0])["vocab"]
        reply = json.loads(out[1])
        frames, labels = reply["logits_shape"]
        rows = numpy.frombuffer(base64.b64decode(reply["logits_b64"]), dtype="<f2").reshape(frames, labels)
        return rows, vocab

    def test_a_word_loses_the_same_vowels_in_takes_of_every_length(self):
        losing = set()
        for seed in range(1, 31):
            rows, vocab = self.frames_at(seed)
            for name, _, phones, vowel, _, _ in self.WORDS:
                lost_in = []
                for take_word in self.takes[name]:
                    length = take_word["end_ms"] - take_word["start_ms"]
                    with self.subTest(seed=seed, word=name, length=length):
                        # Peaks fall up to a few frames off, and late where a fast word crowds them.
                        stretch = rows[take_word["start_ms"] // 20 - 3:take_word["end_ms"] // 20 + 12]
                        tops = [vocab[i] for i in stretch.argmax(axis=1)]
                        self.assertLessEqual(set(phones) - {vowel}, set(tops))
                        lost_in.append(vowel not in tops)
                        if lost_in[-1]:
                            traced = [f for f, row in enumerate(stretch) if row[vocab.index(vowel)] > 2.0]
                            self.assertTrue(traced, "a lost vowel leaves a trace")
                            self.assertEqual({tops[f] for f in traced}, {"<pad>"},
                                             "a lost vowel is heard under the blank only")
                self.assertEqual(len(set(lost_in)), 1, (seed, name, lost_in))
                if lost_in[0]:
                    losing.add(name)
        self.assertEqual(losing, {name for name, _, _, _, _, may_lose in self.WORDS if may_lose})

if __name__ == "__main__":
    unittest.main()
