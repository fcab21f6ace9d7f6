#!/usr/bin/python3
"""Writes a whisper.cpp ggml model with random weights and tiny dimensions.

The file follows whisper.cpp's loader: magic, hyper-parameters, mel filters,
vocabulary, then every tensor as (n_dims, name length, type, shape, name, data).
Matrices and convolution kernels are float16 (ftype 1, the type whisper.cpp's
convolution needs); embeddings, norms and biases are float32.
The vocabulary size is the multilingual one, so language detection works.

usage: make_tiny_whisper_model.py OUT [--state N] [--heads N] [--audio-layers N]
                                      [--text-layers N] [--seed N]
"""
import argparse
import struct

import numpy as np

GGML_MAGIC = 0x67676D6C
N_VOCAB = 51865          # multilingual vocabulary: special tokens start at 50257
N_TEXT_TOKENS = 50257    # ids below this are text; the loader names the rest itself
N_AUDIO_CTX = 1500       # 30 s windows of 3000 mel frames after the stride-2 convolution
N_TEXT_CTX = 64          # real models have 448; a short context bounds the decoding of random weights
N_MELS = 80
N_FFT_BINS = 201


def vocabulary():
    # The printable ASCII characters (the decoder's filters look up " " among them),
    # then short readable pieces, about a third starting with a space so words form.
    for c in range(32, 127):
        yield chr(c).encode("ascii")
    letters = "abcdefghijklmnopqrstuvwxyz"
    for i in range(N_TEXT_TOKENS - 95):
        piece = letters[i % 26] + letters[(i // 26) % 26]
        if i % 3 == 0:
            piece = " " + piece
        yield piece.encode("utf-8")


def tensors(rng, state, audio_layers, text_layers):
    s, f = state, 4 * state

    def t(name, *shape):  # shape in ggml order: ne0 first
        half = name.endswith(".weight") and len(shape) >= 2
        data = rng.standard_normal(int(np.prod(shape))) * 0.2
        return name, shape, data.astype("<f2" if half else "<f4")

    yield t("encoder.positional_embedding", s, N_AUDIO_CTX)
    yield t("encoder.conv1.weight", 3, N_MELS, s)
    yield t("encoder.conv1.bias", 1, s)
    yield t("encoder.conv2.weight", 3, s, s)
    yield t("encoder.conv2.bias", 1, s)
    yield t("encoder.ln_post.weight", s)
    yield t("encoder.ln_post.bias", s)
    blocks = [("encoder", i, False) for i in range(audio_layers)]
    blocks += [("decoder", i, True) for i in range(text_layers)]
    for system, i, cross in blocks:
        p = f"{system}.blocks.{i}."
        yield t(p + "mlp_ln.weight", s)
        yield t(p + "mlp_ln.bias", s)
        yield t(p + "mlp.0.weight", s, f)
        yield t(p + "mlp.0.bias", f)
        yield t(p + "mlp.2.weight", f, s)
        yield t(p + "mlp.2.bias", s)
        for attn in (["attn", "cross_attn"] if cross else ["attn"]):
            yield t(p + attn + "_ln.weight", s)
            yield t(p + attn + "_ln.bias", s)
            yield t(p + attn + ".query.weight", s, s)
            yield t(p + attn + ".query.bias", s)
            yield t(p + attn + ".key.weight", s, s)
            yield t(p + attn + ".value.weight", s, s)
            yield t(p + attn + ".value.bias", s)
            yield t(p + attn + ".out.weight", s, s)
            yield t(p + attn + ".out.bias", s)
        if system == "decoder" and i == 0:
            yield t("decoder.positional_embedding", s, N_TEXT_CTX)
            yield t("decoder.token_embedding.weight", s, N_VOCAB)
            yield t("decoder.ln.weight", s)
            yield t("decoder.ln.bias", s)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--state", type=int, default=8)
    ap.add_argument("--heads", type=int, default=1)
    ap.add_argument("--audio-layers", type=int, default=1)
    ap.add_argument("--text-layers", type=int, default=1)
    ap.add_argument("--seed", type=int, default=7)
    a = ap.parse_args()
    rng = np.random.default_rng(a.seed)

    with open(a.out, "wb") as out:
        out.write(struct.pack("<I", GGML_MAGIC))
        out.write(struct.pack("<11i", N_VOCAB, N_AUDIO_CTX, a.state, a.heads, a.audio_layers,
                              N_TEXT_CTX, a.state, a.heads, a.text_layers, N_MELS, 1))
        out.write(struct.pack("<2i", N_MELS, N_FFT_BINS))
        out.write(rng.uniform(0.0, 0.02, N_MELS * N_FFT_BINS).astype("<f4").tobytes())
        out.write(struct.pack("<i", N_TEXT_TOKENS))
        for piece in vocabulary():
            out.write(struct.pack("<I", len(piece)))
            out.write(piece)
        for name, shape, data in tensors(rng, a.state, a.audio_layers, a.text_layers):
            raw = name.encode("ascii")
            ttype = 1 if data.dtype.itemsize == 2 else 0
            out.write(struct.pack("<3i", len(shape), len(raw), ttype))
            out.write(struct.pack(f"<{len(shape)}i", *shape))
            out.write(raw)
            out.write(data.tobytes())


if __name__ == "__main__":
    main()
