"""Writes the four graphs of a small Supertonic-shaped model for the Supertonic tests.

Usage: make_supertonic_models.py OUT_DIR   (writes OUT_DIR/<name>.onnx for every graph below)

The graphs fit a configuration of base_chunk_size 4, chunk_compress_factor 2 and latent_dim 3
(frames of 8 samples, 6 latent channels):
  duration_predictor       "text_ids" [1, N] int64, "style_dp" [1, 8, 16], "text_mask" [1, 1, N]
                           -> "duration" [1] = N * mean(style_dp) seconds, so the style file sets the pace
                           and the length of the audio counts the ids the model received.
  text_encoder             "text_ids", "style_ttl" [1, 50, 256], "text_mask" -> "text_emb" [1, 1, N], the ids.
  vector_estimator         "noisy_latent" [1, C, L], "text_emb", "style_ttl", "latent_mask" [1, 1, L],
                           "text_mask", "current_step" [1], "total_step" [1]
                           -> "denoised_latent" = (noisy_latent * 0.5 + 0.1) * latent_mask; after eight steps
                           the latent is about 0.2 plus the starting noise / 256.
  vector_estimator_short   as vector_estimator without the last frame (a damaged model).
  vocoder                  "latent" [1, C, L] -> "wav_tts" [1, 8 L]: each frame's channel mean, 8 times.
Inputs a graph does not need enter with weight 0, so every input is used.
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13  # accepted by every ONNX Runtime this project loads
IR_VERSION = 7
FRAME = 8
FLOAT = TensorProto.FLOAT


def const(name, values, dtype):
    return numpy_helper.from_array(np.array(values, dtype=dtype), name)


def value(name, elem, shape):
    return helper.make_tensor_value_info(name, elem, shape)


def zero_of(names):
    """Nodes summing the means of `names` times 0 into "unused"."""
    nodes, terms = [], []
    for name in names:
        nodes.append(helper.make_node("ReduceMean", [name], [name + "_mean"], keepdims=0))
        terms.append(name + "_mean")
    nodes.append(helper.make_node("Sum", terms, ["unused_sum"]))
    nodes.append(helper.make_node("Mul", ["unused_sum", "c_zero"], ["unused"]))
    return nodes


def save(nodes, name, inputs, outputs, inits, path):
    if any("c_zero" in node.input for node in nodes):
        inits = inits + [const("c_zero", 0.0, np.float32)]
    graph = helper.make_graph(nodes, name, inputs, outputs, inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)])
    model.ir_version = IR_VERSION
    onnx.checker.check_model(model)
    onnx.save(model, path)


def text_inputs(style, dims):
    return [value("text_ids", TensorProto.INT64, [1, "N"]), value(style, FLOAT, dims),
            value("text_mask", FLOAT, [1, 1, "N"])]


def duration_predictor(path):
    nodes = [helper.make_node("Cast", ["text_ids"], ["ids_f"], to=FLOAT)] + zero_of(["ids_f"]) + [
        helper.make_node("ReduceSum", ["text_mask"], ["count"], keepdims=0),
        helper.make_node("ReduceMean", ["style_dp"], ["per_id"], keepdims=0),
        helper.make_node("Mul", ["count", "per_id"], ["seconds"]),
        helper.make_node("Add", ["seconds", "unused"], ["total"]),
        helper.make_node("Reshape", ["total", "c_one"], ["duration"]),
    ]
    save(nodes, "duration_predictor", text_inputs("style_dp", [1, 8, 16]), [value("duration", FLOAT, [1])],
         [const("c_one", [1], np.int64)], path)


def text_encoder(path):
    nodes = [helper.make_node("Cast", ["text_ids"], ["ids_f"], to=FLOAT)] + zero_of(["style_ttl"]) + [
        helper.make_node("Unsqueeze", ["ids_f", "c_axis1"], ["ids_3d"]),
        helper.make_node("Mul", ["ids_3d", "text_mask"], ["masked"]),
        helper.make_node("Add", ["masked", "unused"], ["text_emb"]),
    ]
    save(nodes, "text_encoder", text_inputs("style_ttl", [1, 50, 256]), [value("text_emb", FLOAT, [1, 1, "N"])],
         [const("c_axis1", [1], np.int64)], path)


def vector_estimator(path, short):
    inputs = [value("noisy_latent", FLOAT, [1, "C", "L"]), value("text_emb", FLOAT, [1, 1, "N"]),
              value("style_ttl", FLOAT, [1, 50, 256]), value("latent_mask", FLOAT, [1, 1, "L"]),
              value("text_mask", FLOAT, [1, 1, "N"]), value("current_step", FLOAT, [1]),
              value("total_step", FLOAT, [1])]
    nodes = zero_of(["text_emb", "style_ttl", "text_mask", "current_step", "total_step"]) + [
        helper.make_node("Mul", ["noisy_latent", "c_half"], ["halved"]),
        helper.make_node("Add", ["halved", "c_pull"], ["pulled"]),
        helper.make_node("Mul", ["pulled", "latent_mask"], ["masked"]),
        helper.make_node("Add", ["masked", "unused"], ["stepped"]),
    ]
    inits = [const("c_half", [0.5], np.float32), const("c_pull", [0.1], np.float32)]
    if short:
        nodes.append(helper.make_node("Slice", ["stepped", "c_start", "c_end", "c_axes"], ["denoised_latent"]))
        inits += [const("c_start", [0], np.int64), const("c_end", [-1], np.int64), const("c_axes", [2], np.int64)]
    else:
        nodes.append(helper.make_node("Identity", ["stepped"], ["denoised_latent"]))
    save(nodes, "vector_estimator", inputs, [value("denoised_latent", FLOAT, [1, "C", "L"])], inits, path)


def vocoder(path):
    nodes = [
        helper.make_node("ReduceMean", ["latent"], ["frames"], axes=[1], keepdims=0),
        helper.make_node("Unsqueeze", ["frames", "c_axis2"], ["column"]),
        helper.make_node("Tile", ["column", "c_repeats"], ["tiled"]),
        helper.make_node("Reshape", ["tiled", "c_shape"], ["wav_tts"]),
    ]
    inits = [const("c_axis2", [2], np.int64), const("c_repeats", [1, 1, FRAME], np.int64),
             const("c_shape", [1, -1], np.int64)]
    save(nodes, "vocoder", [value("latent", FLOAT, [1, "C", "L"])], [value("wav_tts", FLOAT, [1, "S"])], inits,
         path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    duration_predictor(os.path.join(out, "duration_predictor.onnx"))
    text_encoder(os.path.join(out, "text_encoder.onnx"))
    vector_estimator(os.path.join(out, "vector_estimator.onnx"), short=False)
    vector_estimator(os.path.join(out, "vector_estimator_short.onnx"), short=True)
    vocoder(os.path.join(out, "vocoder.onnx"))


if __name__ == "__main__":
    main()
