#!/usr/bin/python3
# A stand-in for phonemed --daemon: a small eSpeak-label vocabulary in the
# banner, then for every request one frame per 320 samples (20 ms at 16 kHz) of
# half-precision logits that favour blank. With TV_FAKE_PHONEMED_HEARS set (phones
# of the vocabulary apart by spaces), each stretch of speech in the request's
# audio is heard as those phones instead, spread over the stretch, so a spoken
# take has sounds to align as a recogniser's would and a silent one has none.
import base64
import json
import os
import struct
import sys

VOCAB = ["<pad>", "h", "ə", "l", "oʊ", "w", "ɜː", "d"]
HEARD = [VOCAB.index(p) for p in os.environ.get("TV_FAKE_PHONEMED_HEARS", "").split()]
FRAME = 320
VOICED_RMS = 0.01   # of full scale: above a quiet room's hiss, below any word said
WORD_GAP = 10       # silent frames that end a stretch of speech (200 ms)


def voiced_frames(samples, frames):
    voiced = []
    for f in range(frames):
        chunk = samples[f * FRAME:(f + 1) * FRAME]
        energy = sum(x * x for x in chunk) / len(chunk) if chunk else 0.0
        voiced.append(energy >= VOICED_RMS * VOICED_RMS)
    return voiced


def stretches(voiced):
    """The runs of speech, as (first, end) frames; short pauses inside one are kept in it."""
    runs, start, quiet = [], None, 0
    for f, v in enumerate(voiced + [False] * WORD_GAP):
        if v:
            start = f if start is None else start
            quiet = 0
        elif start is not None:
            quiet += 1
            if quiet >= WORD_GAP:
                runs.append((start, f - quiet + 1))
                start, quiet = None, 0
    return runs


def heard_ids(samples, frames):
    ids = [0] * frames
    if not HEARD:
        return ids
    for first, end in stretches(voiced_frames(samples, frames)):
        length = end - first
        if length < 2 * len(HEARD):
            continue
        for k, phone in enumerate(HEARD):
            a = first + length * k // len(HEARD)
            b = first + length * (k + 1) // len(HEARD)
            for f in range(a, b - 1):  # the frame that ends a phone is blank
                ids[f] = phone
    return ids


print(json.dumps({"ready": True, "req_id": "__supervisor_ready__", "vocab": VOCAB, "blank_token_id": 0}),
      flush=True)
for line in sys.stdin:
    request = json.loads(line)
    frames = max(1, int(request.get("n_samples", 0)) // FRAME)
    raw = base64.b64decode(request.get("input_values_b64", ""))
    samples = struct.unpack("<%df" % (len(raw) // 4), raw)
    ids = heard_ids(samples, frames)
    logits = b"".join(struct.pack("<" + "e" * len(VOCAB), *[8.0 if v == i else 0.0 for v in range(len(VOCAB))])
                      if i else struct.pack("<" + "e" * len(VOCAB), 5.0, *([0.0] * (len(VOCAB) - 1)))
                      for i in ids)
    decoded, previous = [], 0
    for i in ids:
        if i and i != previous:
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
