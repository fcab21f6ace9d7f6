#!/usr/bin/python3
# A stand-in for phonemed --daemon: a small eSpeak-label vocabulary in the
# banner, then for every request one frame per 320 samples (20 ms at 16 kHz) of
# half-precision logits that favour blank, with predicted ids to match.
import base64
import json
import struct
import sys

VOCAB = ["<pad>", "h", "ə", "l", "oʊ", "w", "ɜː", "d"]

print(json.dumps({"ready": True, "req_id": "__supervisor_ready__", "vocab": VOCAB, "blank_token_id": 0}),
      flush=True)
for line in sys.stdin:
    request = json.loads(line)
    frames = max(1, int(request.get("n_samples", 0)) // 320)
    logits = b"".join(struct.pack("<" + "e" * len(VOCAB), 5.0, *([0.0] * (len(VOCAB) - 1)))
                      for _ in range(frames))
    ids = struct.pack("<" + "i" * frames, *([0] * frames))
    print(json.dumps({
        "req_id": request["req_id"],
        "logits_b64": base64.b64encode(logits).decode(),
        "logits_shape": [frames, len(VOCAB)],
        "logits_dtype": "float16",
        "predicted_ids_b64": base64.b64encode(ids).decode(),
        "predicted_ids_dtype": "int32",
        "ipa": "",
        "frame_rate": 50.0,
    }), flush=True)
