#!/usr/bin/python3
# A phone-exact stand-in for phonemed --daemon: the phones of the take's plan (see
# phone_exact_plan.py) as the recogniser's best path, one frame per 20 ms of the request's
# audio. TV_PHONE_EXACT_PLACING says where the phones lie: "exact" (the default) on their own
# frames, each phone's last frame blank so that repeated phones stay apart; "spread" the phones
# the request holds spread evenly over all its frames, pauses and all; "peaky" one frame at the
# middle of each phone, the rest blank, as a CTC model places them; "trained" as a trained CTC
# model hears them (see trained_frames); "rough" as a model trained otherwise hears them (see
# rough_frames).
import os
import base64
import json
import math
import random
import struct
import sys
import zlib

sys.dont_write_bytecode = True  # nothing written beside the sources
import phone_exact_plan  # noqa: E402

plan = phone_exact_plan.load()
VOCAB = phone_exact_plan.vocabulary(plan)
ID = {token: i for i, token in enumerate(VOCAB)}
SPANS = phone_exact_plan.phone_spans(plan)
WORD_PHONES = phone_exact_plan.word_phones(plan)
FRAME_MS = 20
PLACING = os.environ.get("TV_PHONE_EXACT_PLACING", "exact")
SEED = int(os.environ.get("TV_PHONE_EXACT_SEED", "174"))
MARKERS = [token for token in VOCAB if token.startswith("<") and token != "<pad>"]
VOWELS = set("aeiouyæɐɑɒɔəɘɚɛɜɞɤɨɪɯɵøœɶʉʊʌʏ")

# The phone a trained model takes a share of a phone's frames for: its voicing, place or length
# partner. Only partners the vocabulary holds are used.
_PAIRS = [("t", "d"), ("p", "b"), ("k", "ɡ"), ("s", "z"), ("f", "v"), ("ʃ", "ʒ"), ("θ", "ð"), ("m", "n"),
          ("x", "χ"), ("ʂ", "ʐ"), ("ɕ", "ʑ"), ("i", "ɪ"), ("e", "ɛ"), ("o", "ɔ"), ("u", "ʊ"), ("a", "ɑ"),
          ("ə", "ɐ"), ("y", "ʏ"), ("ø", "œ"), ("l", "ɫ"), ("r", "ɾ"), ("ʁ", "χ"), ("ɨ", "ɪ")]
SIMILAR = {}
for one, other in _PAIRS:
    SIMILAR.setdefault(one, other)
    SIMILAR.setdefault(other, one)


def similar_to(phone):
    for candidate in (SIMILAR.get(phone), phone.replace("ː", ""), phone.replace("ʲ", ""),
                      SIMILAR.get(phone.replace("ː", "").replace("ʲ", ""))):
        if candidate and candidate != phone and candidate in ID:
            return candidate
    return None


def losable_vowel(phones, k):
    """Whether a trained model may lose the word's phone k: a short vowel (no length mark, no second
    vowel in its label as a diphthong has, none beside it as where the lexicon writes a long vowel
    or a diphthong as two labels), and not the one vowel a word of one syllable is built on."""
    def vowel(phone):
        return phone[0] in VOWELS

    phone, beside = phones[k], phones[max(k - 1, 0):k] + phones[k + 1:k + 2]
    return (vowel(phone) and "ː" not in phone and sum(c in VOWELS for c in phone) == 1
            and not any(vowel(p) for p in beside) and sum(vowel(p) for p in phones) >= 2)


def heard_within(first, end, frames):
    """The first frame of a phone's peak. The engine sends a long take in pieces, and a model
    hears a phone said in a piece within that piece: a peak that would fall late past the piece's
    end lies on its last frame, after the peak before (`end`). None when that peak holds it."""
    if first < frames:
        return first
    return frames - 1 if end < frames - 1 else None


def trained_frames(start_ms, frames):
    """Frame scores as a trained CTC phoneme model gives them: each phone a peak of one to
    three frames with soft shoulders and blank frames between, its centre a few frames off the
    phone's own, a share of some peaks given to a similar phone (one phone split over two
    labels), now and then a short vowel lost, and a marker the best path holds in a pause. Each
    word's phones are drawn from seeds of the word itself, so a word sounds alike in every take:
    whether a vowel is lost too, by the word's labels, never by how long this take says it. A lost
    vowel is heard under the blank only, on a frame between its neighbours' peaks."""
    noise = random.Random(SEED * 7919 + start_ms)
    rows = [[noise.random() for _ in VOCAB] for _ in range(frames)]
    for row in rows:
        row[0] = 6.0
    taken = [False] * frames
    end = -1  # the last frame of the previous peak
    traces = []  # (frame, label) of the lost vowels since the previous peak
    for word, k, phone, begin, end_ms in WORD_PHONES:
        centre = (begin + end_ms) / 2
        if not start_ms <= centre < start_ms + frames * FRAME_MS:
            continue
        rng = random.Random(zlib.crc32(("%d %s %d" % (SEED, word["word"], k)).encode()))
        at = int((centre - start_ms) // FRAME_MS) + rng.randint(-2, 2)
        width = rng.choice([1, 2, 2, 3])
        partner = similar_to(phone)
        split = partner is not None and rng.random() < 0.3 and k not in word.get("clear", [])
        # A phone said wrong is heard clearly, never lost.
        lost = (0 < k < len(word["phones"]) - 1 and losable_vowel(word["phones"], k)
                and k not in word.get("clear", []) and rng.random() < 0.15)
        if split:
            width = max(width, 2)
        first = heard_within(max(at - width // 2, end + 2, 0), end, frames)
        if first is None:
            continue
        v = ID[phone]
        if lost:
            traces.append((first, v))  # it takes no peak: the next phone may lie where it would
            continue
        for f, lost_v in traces:
            rows[min(f, first - 1)][lost_v] = 4.0  # heard under the blank only, before this peak
        traces = []
        last = min(first + width, frames)
        # The similar phone takes one frame of the peak, its first or its last.
        given = (first if rng.random() < 0.5 else last - 1) if split and last - first >= 2 else -1
        for f in range(first, last):
            own = f != given
            rows[f][v] = 9.0 if own else 7.5
            if split:
                rows[f][ID[partner]] = 4.0 if own else 9.0
            rows[f][0] = 4.0
            taken[f] = True
        for f in (first - 1, last):
            if 0 <= f < frames and not taken[f]:
                rows[f][v] = max(rows[f][v], 5.0)
                taken[f] = True
        end = last - 1
    for f, lost_v in traces:
        rows[f][lost_v] = 4.0
    for f in range(frames):
        if MARKERS and not taken[f] and noise.random() < 0.03:
            rows[f][ID[noise.choice(MARKERS)]] = 7.0
    return rows


def rough_frames(start_ms, frames):
    """Frame scores as another trained CTC model gives them: each phone a peak of one to three
    frames two to four frames late, a word's last phone and the next word's identical first one
    heard as one run of frames over both, now and then a short schwa or glottal stop between two
    words, and a quarter of the phones shared with a similar phone, the phone's own posterior 0.4 to
    0.6 of the two."""
    noise = random.Random(SEED * 7907 + start_ms)
    rows = [[noise.random() for _ in VOCAB] for _ in range(frames)]
    for row in rows:
        row[0] = 6.0
    end = -1  # the last frame of the previous peak
    previous = None  # (word, phone) of the previous phone
    fillers = [token for token in ("ə", "ʔ") if token in ID]

    def peak(first, last, v, partner=None, share=1.0):
        for f in range(max(first, 0), min(last, frames)):
            rows[f][v] = 9.0
            if partner is not None:
                # Of the two, the phone's own posterior is `share`.
                rows[f][ID[partner]] = 9.0 + math.log((1 - share) / share)
            rows[f][0] = 3.0

    for word, k, phone, begin, end_ms in WORD_PHONES:
        centre = (begin + end_ms) / 2
        if not start_ms <= centre < start_ms + frames * FRAME_MS:
            previous = None
            continue
        rng = random.Random(zlib.crc32(("rough %d %s %d" % (SEED, word["word"], k)).encode()))
        at = int((centre - start_ms) // FRAME_MS) + rng.randint(2, 4)
        width = rng.choice([1, 2, 3])
        v = ID[phone]
        starts_word = k == 0
        if starts_word and previous is not None:
            last_word, last_phone = previous
            gap_ms = word["start_ms"] - last_word["end_ms"]
            if 0 <= gap_ms < 300 and last_phone == phone:
                # Heard as one: the run of the word before goes on over this phone's frames.
                for f in range(end + 1, min(at + 1, frames)):
                    rows[f][v] = 9.0
                    rows[f][0] = 3.0
                end = max(end, min(at, frames - 1))
                previous = (word, phone)
                continue
            if 0 <= gap_ms < 300 and fillers and rng.random() < 0.4:
                middle = int((word["start_ms"] - gap_ms / 2 - start_ms) // FRAME_MS)
                if end + 2 <= middle < at - 2:
                    peak(middle, middle + 1, ID[rng.choice(fillers)])
                    end = middle
        first = heard_within(max(at - width // 2, end + 2, 0), end, frames)
        if first is None:
            continue
        partner = similar_to(phone)
        competing = partner is not None and rng.random() < 0.25 and k not in word.get("clear", [])
        peak(first, first + width, v, partner if competing else None, rng.uniform(0.4, 0.6))
        end = min(first + width, frames) - 1
        previous = (word, phone)
    return rows


def spread_ids(start_ms, frames):
    end_ms = start_ms + frames * FRAME_MS
    phones = [phone for phone, begin, end in SPANS if start_ms <= (begin + end) / 2 < end_ms]
    ids = [0] * frames
    if not phones:
        return ids
    share = frames / len(phones)
    for k, phone in enumerate(phones):
        first, last = int(k * share), max(int(k * share) + 1, int((k + 1) * share))
        # A phone of two frames or more ends on a blank, so that repeated phones stay apart.
        for f in range(first, min(frames, last - 1 if last - first >= 2 else last)):
            ids[f] = ID[phone]
    return ids


def peaky_ids(start_ms, frames):
    ids = [0] * frames
    for phone, begin, end in SPANS:
        f = int(((begin + end) / 2 - start_ms) // FRAME_MS)
        if 0 <= f < frames:
            ids[f] = ID[phone]
    return ids


def frame_ids(start_ms, frames):
    if PLACING == "spread":
        return spread_ids(start_ms, frames)
    if PLACING == "peaky":
        return peaky_ids(start_ms, frames)
    ids = []
    for f in range(frames):
        centre = start_ms + f * FRAME_MS + FRAME_MS / 2
        token = 0
        for phone, begin, end in SPANS:
            if begin <= centre < end:
                # The frame that holds the phone's end is blank.
                token = 0 if centre + FRAME_MS > end and end - begin >= 2 * FRAME_MS else ID[phone]
                break
        ids.append(token)
    return ids


print(json.dumps({"ready": True, "req_id": "__supervisor_ready__", "vocab": VOCAB, "blank_token_id": 0}),
      flush=True)
for line in sys.stdin:
    request = json.loads(line)
    n = int(request.get("n_samples", 0))
    frames = max(1, n // 320)
    raw = base64.b64decode(request.get("input_values_b64", ""))
    samples = struct.unpack("<%df" % (len(raw) // 4), raw)
    start = phone_exact_plan.locate_ms(plan, samples)
    if PLACING in ("trained", "rough"):
        placed = trained_frames if PLACING == "trained" else rough_frames
        rows = placed(start, frames) if start is not None else [[6.0] + [0.0] * (len(VOCAB) - 1)] * frames
        ids = [max(range(len(VOCAB)), key=row.__getitem__) for row in rows]
    else:
        ids = frame_ids(start, frames) if start is not None else [0] * frames
        rows = [[8.0 if v == i else 0.0 for v in range(len(VOCAB))] for i in ids]
    logits = b"".join(struct.pack("<" + "e" * len(VOCAB), *row) for row in rows)
    decoded = []
    previous = -1
    for i in ids:
        if i != previous and i != 0:
            decoded.append(VOCAB[i])
        previous = i
    print(json.dumps({
        "req_id": request["req_id"],
        "logits_b64": base64.b64encode(logits).decode(),
        "logits_shape": [frames, len(VOCAB)],
        "logits_dtype": "float16",
        "predicted_ids_b64": base64.b64encode(struct.pack("<%di" % frames, *ids)).decode(),
        "predicted_ids_dtype": "int32",
        "ipa": " ".join(decoded),
        "frame_rate": 50.0,
    }), flush=True)
