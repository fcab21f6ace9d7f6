"""asrd, phonemed and engined on real models: openai/whisper-tiny converted to ggml, and
facebook/wav2vec2-base-960h exported to ONNX in fp32 and fp16, fetched from the model hub by
scripts/models/fetch-real-models (kept in the build cache: a second run fetches nothing).

wav2vec2-base-960h writes letters, not phones: it proves how phonemed loads and runs a real graph
(names, shapes, half precision, the 20 ms frame) and, as a second recogniser, where words are said;
it scores nothing. Where the hub cannot be reached the program says so on one line and ends with
77, which CTest reports as skipped.

    real_models_test.py <asrd> <phonemed> <engined> <onnxruntime library>
"""

import array
import base64
import difflib
import json
import os
import subprocess
import sys
import tempfile
import unicodedata
import unittest
import wave
from pathlib import Path

SKIPPED = 77
ASRD, PHONEMED, ENGINED, ORT_LIBRARY = sys.argv[1:5] if len(sys.argv) >= 5 else [None] * 4
SOURCE = Path(os.environ.get("TARVELLO_SOURCE_ROOT", Path(__file__).resolve().parents[3]))

# (voice, language tag, text): sentences the smallest Whisper hears nearly whole from eSpeak NG.
SPEECH = {
    "en": ("en-us", "en-US", "My name is Anna and I live in London."),
    "en2": ("en-us", "en-US", "I would like a cup of coffee, please."),
    "es": ("es", "es-ES", "Buenos días, ¿cómo estás?"),
    # Heard as two segments, the second's first word ("¡Como") passed by the alignment path in no time.
    "es2": ("es", "es-ES", "Buenos días, ¿cómo estás? Me llamo Ana."),
    "de": ("de", "de-DE", "Guten Morgen, wie geht es Ihnen?"),
}

models = None
folder = None


def run_fetch(*arguments, **extra_env):
    # The build cache of the user, not the test's own cache folder: a fresh build folder must
    # not fetch again.
    cache = os.environ.get("TARVELLO_BUILD_CACHE") or str(Path.home() / ".cache" / "tarvello-build")
    env = dict(os.environ, TARVELLO_BUILD_CACHE=cache, **extra_env)
    return subprocess.run(
        [str(SOURCE / "scripts" / "models" / "fetch-real-models"), *arguments],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
    )


def fetch():
    global models
    run = run_fetch()
    if run.returncode == 3:
        reason = run.stderr.strip().splitlines()[-1:] or ["no reason given"]
        print(f"real_models_test: SKIPPED: {reason[0].removeprefix('fetch-real-models: ')}", flush=True)
        return False
    sys.stderr.write(run.stderr)
    if run.returncode != 0:
        sys.exit(f"real_models_test: scripts/models/fetch-real-models failed ({run.returncode})")
    models = json.loads(run.stdout.strip().splitlines()[-1])
    return True


def words_of(text):
    """Lower-case words without punctuation or diacritics."""
    bare = "".join(c for c in unicodedata.normalize("NFD", text.lower()) if unicodedata.category(c) != "Mn")
    return ["".join(c for c in w if c.isalnum()) for w in bare.split() if any(c.isalnum() for c in w)]


def speech(key):
    """eSpeak NG's WAV of a sentence (its own rate, 22050 Hz) and the same resampled to 16 kHz."""
    voice, _, text = SPEECH[key]
    wav = folder / f"{key}.wav"
    if not wav.exists():
        subprocess.run(["espeak-ng", "-v", voice, "-s", "140", "-w", str(wav), text], check=True)
        subprocess.run(["sox", str(wav), "-r", "16000", "-c", "1", "-b", "16", str(folder / f"{key}.16k.wav")], check=True)
    return wav, folder / f"{key}.16k.wav"


def silence():
    """Three seconds of a quiet room: no words to hear."""
    wav = folder / "silence.wav"
    if not wav.exists():
        subprocess.run(["sox", "-n", "-r", "16000", "-c", "1", "-b", "16", str(wav), "synth", "3", "whitenoise", "vol", "0.01"], check=True)
    return wav


def normalised_samples(path):
    """16 kHz mono samples at zero mean and unit variance, as engined sends them to phonemed."""
    with wave.open(str(path)) as w:
        assert (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (16000, 1, 2)
        pcm = array.array("h", w.readframes(w.getnframes()))
    x = [v / 32768.0 for v in pcm]
    mean = sum(x) / len(x)
    deviation = (sum((v - mean) ** 2 for v in x) / len(x) + 1e-7) ** 0.5
    return array.array("f", [(v - mean) / deviation for v in x])


def child_env(**extra):
    env = dict(os.environ, QUINDLE_ONNXRUNTIME_LIBRARY=ORT_LIBRARY, TMPDIR=str(folder))
    env.pop("QUINDLE_ASR_VARIANT", None)
    env.update(extra)
    return env


class Daemon:
    """A sidecar in daemon mode: its status lines up to the ready line, then one reply a request."""

    def __init__(self, command, env):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
        self.stages = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise AssertionError(f"{command[0]} ended before its ready line")
            record = json.loads(line)
            if record.get("ready"):
                self.ready = record
                break
            self.stages.append(record["stage"])

    def ask(self, request):
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        status = self.process.wait(timeout=60)
        self.process.stdout.close()
        return status


def ctc_words(reply, vocab):
    """The words of a letter reading with the time of their first letter (s), from the frame ids."""
    ids = array.array("i", base64.b64decode(reply["predicted_ids_b64"]))
    tokens = {i: t for t, i in vocab.items()}
    words, current, previous = [], None, -1
    for frame, i in enumerate(ids):
        token = tokens[i]
        if token == "|":
            if current:
                words.append(current)
            current = None
        elif i != previous and token not in ("<pad>", "<s>", "</s>", "<unk>"):
            if current is None:
                current = ["", frame / reply["frame_rate"]]
            current[0] += token.lower()
        previous = i
    if current:
        words.append(current)
    return words


class Asrd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.daemon = Daemon(
            [ASRD, "--daemon", "tiny"], child_env(QUINDLE_LISNOR_MODEL_DIR=str(Path(models["whisper"]["model"]).parent))
        )
        cls.replies = {}
        for key, (_, tag, _) in SPEECH.items():
            wav, _ = speech(key)
            cls.replies[key] = cls.daemon.ask(
                {"req_id": key, "audio_path": str(wav), "language_code": tag, "detect_language": True}
            )

    @classmethod
    def tearDownClass(cls):
        assert cls.daemon.close() == 0

    def test_loads_in_three_stages(self):
        self.assertEqual(self.daemon.stages, ["loading", "optimizing", "ready"])

    def test_hears_most_words_of_each_language_with_times_in_order(self):
        for key, (_, _, text) in SPEECH.items():
            with self.subTest(key):
                reply = self.replies[key]
                self.assertNotIn("error", reply)
                said, heard = words_of(text), words_of(reply["text"])
                matched = sum(b.size for b in difflib.SequenceMatcher(None, said, heard).get_matching_blocks())
                self.assertGreaterEqual(matched / len(said), 0.7, reply["text"])
                self.assertEqual([w["word"] for w in reply["words"]], reply["text"].split())
                with wave.open(str(speech(key)[0])) as w:
                    duration = w.getnframes() / w.getframerate()
                previous_start = 0.0
                for w in reply["words"]:
                    self.assertIn("start_s", w, reply["words"])
                    self.assertLess(w["start_s"], w["end_s"], w)
                    self.assertGreaterEqual(w["start_s"], previous_start, w)
                    self.assertLessEqual(w["end_s"], duration + 0.05, w)
                    previous_start = w["start_s"]

    def test_guesses_english_and_spanish(self):
        for key, language in (("en", "en"), ("en2", "en"), ("es", "es")):
            with self.subTest(key):
                self.assertEqual(self.replies[key]["detected_language"], language)
                self.assertGreater(self.replies[key]["detected_language_prob"], 0.5)

    def test_finds_the_model_installed_where_the_app_keeps_speech_models(self):
        hub = folder / "hub"
        run = run_fetch("--install-whisper", HF_HUB_CACHE=str(hub))
        self.assertEqual(run.returncode, 0, run.stderr)
        installed = Path(json.loads(run.stdout)["whisper"]["installed"])
        self.assertEqual(
            installed,
            hub / "models--ggerganov--whisper.cpp/snapshots/runtime-download/openai_whisper-tiny/ggml-tiny.bin",
        )
        env = child_env(HF_HUB_CACHE=str(hub))
        env.pop("QUINDLE_LISNOR_MODEL_DIR", None)
        one_shot = subprocess.run([ASRD, str(speech("en")[0]), "tiny", "en"], env=env, stdout=subprocess.PIPE, text=True)
        self.assertEqual(one_shot.returncode, 0)
        self.assertEqual(json.loads(one_shot.stdout)["text"], self.replies["en"]["text"])

    def test_hears_no_words_in_a_quiet_room(self):
        # whisper.cpp writes "[BLANK_AUDIO]" there, which is no word of the learner's.
        reply = self.daemon.ask({"req_id": "quiet", "audio_path": str(silence()), "language_code": "en-US"})
        self.assertEqual((reply["text"], reply["words"]), ("", []))

    def test_word_times_agree_with_where_the_letter_recogniser_hears_the_words(self):
        # Two models, two ways of timing: whisper.cpp's alignment heads and the CTC frames of
        # wav2vec2. A word both hear alike starts at nearly the same time in each; read one token
        # off, every word was timed where the next one was said (some 0.3 s late).
        daemon = Daemon([PHONEMED, "--daemon"], child_env(QUINDLE_PHONEME_COREML_DIR=models["phoneme"]["fp32"]))
        vocab = json.loads((Path(models["phoneme"]["fp32"]) / "vocab.json").read_text())
        try:
            for key in ("en", "en2"):
                samples = normalised_samples(speech(key)[1])
                reply = daemon.ask({"req_id": key, "input_values_b64": base64.b64encode(samples.tobytes()).decode()})
                letters = ctc_words(reply, vocab)
                timed = [(words_of(w["word"])[0], w["start_s"]) for w in self.replies[key]["words"]]
                match = difflib.SequenceMatcher(None, [w for w, _ in timed], [w for w, _ in letters])
                gaps = [
                    abs(timed[b.a + k][1] - letters[b.b + k][1]) for b in match.get_matching_blocks() for k in range(b.size)
                ]
                with self.subTest(key):
                    self.assertGreaterEqual(len(gaps), 4, (timed, letters))
                    self.assertLessEqual(sorted(gaps)[len(gaps) // 2], 0.12, (timed, letters))
                    self.assertLessEqual(max(gaps), 0.25, (timed, letters))
        finally:
            self.assertEqual(daemon.close(), 0)


class Phonemed(unittest.TestCase):
    def run_bundle(self, precision):
        daemon = Daemon([PHONEMED, "--daemon"], child_env(QUINDLE_PHONEME_COREML_DIR=models["phoneme"][precision]))
        try:
            replies = {}
            for key in ("en", "en2"):
                samples = normalised_samples(speech(key)[1])
                replies[key] = (len(samples), daemon.ask(
                    {"req_id": key, "input_values_b64": base64.b64encode(samples.tobytes()).decode(), "n_samples": len(samples)}
                ))
            return daemon, replies
        finally:
            self.assertEqual(daemon.close(), 0)

    @classmethod
    def setUpClass(cls):
        cls.bundles = {}

    def bundle(self, precision):
        if precision not in self.bundles:
            self.bundles[precision] = self.run_bundle(precision)
        return self.bundles[precision]

    def test_loads_the_graph_and_describes_its_letters(self):
        for precision in ("fp32", "fp16"):
            with self.subTest(precision):
                daemon, _ = self.bundle(precision)
                self.assertEqual(daemon.stages, ["loading", "optimizing", "ready"])
                ready = daemon.ready
                self.assertEqual(ready["vocab_size"], 32)
                self.assertEqual((ready["vocab"][0], ready["blank_token_id"], ready["word_delimiter_token"]), ("<pad>", 0, "|"))
                self.assertEqual((ready["frame_stride"], ready["sample_rate"]), (320, 16000))
                self.assertEqual([w["label"] for w in ready["windows"]], ["flex"])

    def test_frames_come_every_20_ms_and_spell_what_was_said(self):
        for precision in ("fp32", "fp16"):
            daemon, replies = self.bundle(precision)
            for key, (count, reply) in replies.items():
                with self.subTest(f"{precision} {key}"):
                    self.assertNotIn("error", reply)
                    frames, vocab_size = reply["logits_shape"]
                    # The convolutions' count: one frame a 320 samples after the first 400.
                    self.assertEqual(frames, (count - 400) // 320 + 1)
                    self.assertEqual(vocab_size, 32)
                    self.assertAlmostEqual(reply["frame_rate"], frames / (count / 16000), places=9)
                    self.assertEqual(len(base64.b64decode(reply["logits_b64"])), 2 * frames * vocab_size)
                    self.assertEqual(len(base64.b64decode(reply["predicted_ids_b64"])), 4 * frames)
                    self.assertEqual(reply["padded_samples"], count)
                    # The greedy reading drops the word delimiters: the words are found in its letters.
                    said = words_of(SPEECH[key][2])
                    letters = reply["ipa"].replace(" ", "").lower()
                    self.assertGreaterEqual(sum(w in letters for w in said) / len(said), 0.6, reply["ipa"])

    def test_a_fixed_window_runs_the_real_graph_on_zeros_after_the_take(self):
        # The fixed-window layout on the same graph: the take fills the start of a 5 s window, the
        # rest is zeros, and the frames are cut back to those that hold the take.
        bundle = folder / "fixed-fp16"
        bundle.mkdir(exist_ok=True)
        source = Path(models["phoneme"]["fp16"])
        for name, target in (("model-5s.onnx", "model.onnx"), ("vocab.json", "vocab.json")):
            if not (bundle / name).exists():
                (bundle / name).symlink_to(source / target)
        (bundle / "manifest.json").write_text(json.dumps({"mode": "fixed-fp16", "windows": [
            {"label": "5s", "samples": 80000, "duration_s": 5.0, "mlmodelc": "model-5s.onnx", "mlpackage": "-"}]}))
        daemon = Daemon([PHONEMED, "--daemon"], child_env(QUINDLE_PHONEME_COREML_DIR=str(bundle)))
        try:
            self.assertEqual(daemon.ready["layout"], "fixed-fp16")
            samples = normalised_samples(speech("en")[1])
            reply = daemon.ask({"req_id": "fixed", "input_values_b64": base64.b64encode(samples.tobytes()).decode()})
            self.assertEqual((reply["window_label"], reply["padded_samples"]), ("5s", 80000))
            self.assertEqual(reply["logits_shape"], [(len(samples) + 319) // 320, 32])
            said = words_of(SPEECH["en"][2])
            letters = reply["ipa"].replace(" ", "").lower()
            self.assertGreaterEqual(sum(w in letters for w in said) / len(said), 0.6, reply["ipa"])
            too_long = array.array("f", [0.0]) * 80001
            refused = daemon.ask({"req_id": "long", "input_values_b64": base64.b64encode(too_long.tobytes()).decode()})
            self.assertEqual(refused["error"]["code"], "INFERENCE")
        finally:
            self.assertEqual(daemon.close(), 0)

    def test_half_precision_picks_the_same_letters(self):
        _, full = self.bundle("fp32")
        _, half = self.bundle("fp16")
        for key in full:
            with self.subTest(key):
                a = array.array("i", base64.b64decode(full[key][1]["predicted_ids_b64"]))
                b = array.array("i", base64.b64decode(half[key][1]["predicted_ids_b64"]))
                self.assertEqual(len(a), len(b))
                self.assertGreaterEqual(sum(x == y for x, y in zip(a, b)) / len(a), 0.97)


def engined_env():
    return child_env(
        QUINDLE_LISNOR_BINARY=ASRD,
        QUINDLE_PHONEMED_BINARY=PHONEMED,
        QUINDLE_LISNOR_MODEL_DIR=str(Path(models["whisper"]["model"]).parent),
        QUINDLE_PHONEME_COREML_DIR=models["phoneme"]["fp16"],
    )


class EnginedAnalyze(unittest.TestCase):
    def analyze(self, key, *options, tag=None):
        tag = tag or SPEECH[key][1]
        run = subprocess.run(
            [ENGINED, "--analyze", str(speech(key)[0]), "--no-grammar", "--asr-variant", "tiny", "--language-code", tag, *options],
            env=engined_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=240,
        )
        self.assertEqual(run.returncode, 0, run.stderr)
        return json.loads(run.stdout)

    def test_a_take_runs_both_real_recognisers(self):
        for key in ("en", "es"):
            with self.subTest(key):
                result = self.analyze(key, "--detect-language")
                said = words_of(SPEECH[key][2])
                heard = words_of(result["recognized_transcript"])
                matched = sum(b.size for b in difflib.SequenceMatcher(None, said, heard).get_matching_blocks())
                self.assertGreaterEqual(matched / len(said), 0.7, result["recognized_transcript"])
                trace = result["analysis_trace"]
                self.assertEqual(trace["asr"]["invalid_window_count"], 0, trace)
                self.assertEqual(trace["asr"]["non_monotonic_window_count"], 0, trace)
                self.assertEqual(trace["asr"]["out_of_duration_window_count"], 0, trace)
                self.assertAlmostEqual(result["phoneme_frame_rate_hz"], 50.0, delta=0.5)
                # The phoneme frames span the take.
                self.assertLessEqual(abs(trace["phoneme"]["inferred_duration_ms"] - trace["audio"]["prepared_duration_ms"]), 30)

    def test_a_take_in_another_language_than_the_learners_is_told_by_its_guess(self):
        # Spanish said where English was expected: heard as English, guessed as Spanish.
        result = self.analyze("es", "--detect-language", tag="en-US")
        debug = result["phoneme_debug"]
        self.assertEqual((debug["language_code"], debug["detected_language"]), ("en-US", "es"))
        self.assertGreater(debug["detected_language_prob"], 0.5)

    def test_a_take_of_silence_has_no_words_to_score(self):
        run = subprocess.run(
            [ENGINED, "--analyze", str(silence()), "--no-grammar", "--asr-variant", "tiny"],
            env=engined_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=240,
        )
        self.assertEqual(run.returncode, 0, run.stderr)
        result = json.loads(run.stdout)
        self.assertEqual((result["transcript"], result["expected_word_ipas"]), ("", []))

    def test_a_scripted_take_reads_the_letters_of_the_script(self):
        result = self.analyze("en", "--target-text", SPEECH["en"][2])
        self.assertEqual(result["transcript"], SPEECH["en"][2])
        self.assertEqual(len(result["expected_word_ipas"]), len(words_of(SPEECH["en"][2])))
        letters = result["actual_ipa"].replace(" ", "").lower()
        said = words_of(SPEECH["en"][2])
        self.assertGreaterEqual(sum(w in letters for w in said) / len(said), 0.7, result["actual_ipa"])


class EnginedStream(unittest.TestCase):
    def test_two_chunks_of_a_take_are_heard_and_the_scripted_one_kept_to_its_text(self):
        chunks = []
        for key, offset in (("en", 0), ("en2", 3000)):
            line = {"chunk_id": key, "audio_offset_ms": offset, "language_code": "en-US",
                    "audio_b64": base64.b64encode(speech(key)[0].read_bytes()).decode()}
            if key == "en2":
                line.update(target_text=SPEECH[key][2], is_final=True)
            chunks.append(json.dumps(line))
        run = subprocess.run(
            [ENGINED, "--stream", "--no-grammar", "--asr-variant", "tiny"], input="\n".join(chunks) + "\n",
            env=engined_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=240,
        )
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = [json.loads(line) for line in run.stdout.splitlines()]
        self.assertEqual([line for line in lines if "error" in line], [])
        results = {line["chunk_id"]: line for line in lines if "result" in line}
        self.assertEqual(sorted(results), ["en", "en2"])
        for key, line in results.items():
            with self.subTest(key):
                heard = line["result"]["recognized_transcript"]
                self.assertEqual(line["stable_word_count"], len(heard.split()))
                said = words_of(SPEECH[key][2])
                matched = sum(b.size for b in difflib.SequenceMatcher(None, said, words_of(heard)).get_matching_blocks())
                self.assertGreaterEqual(matched / len(said), 0.7, heard)
        self.assertEqual(results["en2"]["result"]["transcript"], SPEECH["en2"][2])
        self.assertEqual(lines[-1]["engine_state"]["phase"], "stopping")


def main():
    global folder
    if None in (ASRD, PHONEMED, ENGINED, ORT_LIBRARY):
        sys.exit(__doc__)
    if not fetch():
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="tv-real-models-") as scratch:
        folder = Path(scratch)
        outcome = unittest.main(argv=[sys.argv[0]], exit=False, verbosity=2).result
    return 0 if outcome.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
