#!/usr/bin/python3
# A phone-exact stand-in for phonemed --daemon: the phones of the take's plan (see
# phone_exact_plan.py) as the recogniser's best path, one frame per 20 ms of the request's
# audio. TV_PHONE_EXACT_PLACING says where the phones lie: "exact" (the default) on their own
# frames, each phone's last frame blank so that repeated phones stay apart; "spread" the phones
# the request holds spread evenly over all its frames, pauses and all; "peaky" one frame at the
# middle of each phone, the rest blank, as a CTC model places them.
import os
import base64
import json
import struct
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
import phone_exact_plan  # noqa: E402

plan = phone_exact_plan.load()
VOCAB = phone_exact_plan.vocabulary(plan)
ID = {token: i for i, token in enumerate(VOCAB)}
SPANS = phone_exact_plan.phone_spans(plan)
FRAME_MS = 20
PLACING = os.environ.get("TV_PHONE_EXACT_PLACING", "exact")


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
    ids = frame_ids(start, frames) if start is not None else [0] * frames
    logits = b"".join(struct.pack("<" + "e" * len(VOCAB), *[8.0 if v == i else 0.0 for v in range(len(VOCAB))])
                      for i in ids)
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
