"""Writes small speech models of the Piper and Kokoro shapes for the synthesis tests.

Usage: make_synthesis_models.py OUT_DIR   (writes OUT_DIR/<name>.onnx for every model below)

Every model turns each token id t into a block of constant samples (id * 0.01 + 0.02) * g, so a test
reads the ids back from the middle of each block:
  piper        inputs "input" [1, N] int64, "input_lengths" [1] int64, "scales" [3] float; g = scales[1]
               (the length scale), blocks of 400 samples, output "output" [1, 1, 400 N].
  piper_sid    as piper, with an int64 input "sid" [1] whose value is added to every sample.
  piper_empty  as piper, but the output holds no samples.
  kokoro       inputs "input_ids" [1, T] int64, "style" [1, 256] float, "speed" [1] float; the mean of the
               style row is added before g = speed; blocks of 480 samples, output "waveform" [1, 480 T].
  kokoro_named as kokoro with the inputs "tokens", "ref_s" and "rate".
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13  # accepted by every ONNX Runtime this project loads
IR_VERSION = 7


def const(name, values, dtype):
    return numpy_helper.from_array(np.array(values, dtype=dtype), name)


def blocks(ids, gain, block, out_shape, extra_nodes=(), extra_term=None):
    """Nodes from int64 ids [1, N] to blocks of (id * 0.01 + 0.02 [+ extra]) * gain."""
    nodes = [
        helper.make_node("Cast", [ids], ["idf"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["idf", "c_step"], ["scaled"]),
        helper.make_node("Add", ["scaled", "c_floor"], ["level"]),
    ]
    nodes += list(extra_nodes)
    source = "level"
    if extra_term is not None:
        nodes.append(helper.make_node("Add", ["level", extra_term], ["level2"]))
        source = "level2"
    nodes += [
        helper.make_node("Mul", [source, gain], ["gained"]),
        helper.make_node("Unsqueeze", ["gained", "c_axis2"], ["column"]),
        helper.make_node("Tile", ["column", "c_repeats"], ["tiled"]),
        helper.make_node("Reshape", ["tiled", "c_shape"], ["audio"]),
    ]
    inits = [const("c_step", [0.01], np.float32), const("c_floor", [0.02], np.float32),
             const("c_axis2", [2], np.int64), const("c_repeats", [1, 1, block], np.int64),
             const("c_shape", out_shape, np.int64)]
    return nodes, inits


def save(graph, path):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)])
    model.ir_version = IR_VERSION
    onnx.checker.check_model(model)
    onnx.save(model, path)


def piper(kind):
    inputs = [helper.make_tensor_value_info("input", TensorProto.INT64, [1, "N"]),
              helper.make_tensor_value_info("input_lengths", TensorProto.INT64, [1]),
              helper.make_tensor_value_info("scales", TensorProto.FLOAT, [3])]
    extra = [helper.make_node("Gather", ["scales", "c_one"], ["length_scale"], axis=0),
             # The lengths enter with weight 0, so the input is used but changes nothing.
             helper.make_node("Cast", ["input_lengths"], ["lengths_f"], to=TensorProto.FLOAT),
             helper.make_node("Mul", ["lengths_f", "c_zero"], ["lengths_term"])]
    term = "lengths_term"
    if kind == "piper_sid":
        inputs.append(helper.make_tensor_value_info("sid", TensorProto.INT64, [1]))
        extra += [helper.make_node("Cast", ["sid"], ["sid_f"], to=TensorProto.FLOAT),
                  helper.make_node("Add", ["lengths_term", "sid_f"], ["sid_term"])]
        term = "sid_term"
    nodes, inits = blocks("input", "length_scale", 400, [1, 1, -1], extra, term)
    inits += [const("c_one", 1, np.int64), const("c_zero", [0.0], np.float32)]
    last = "audio"
    if kind == "piper_empty":
        nodes.append(helper.make_node("Slice", ["audio", "c_start", "c_end", "c_axes"], ["nothing"]))
        inits += [const("c_start", [0], np.int64), const("c_end", [0], np.int64), const("c_axes", [2], np.int64)]
        last = "nothing"
    nodes.append(helper.make_node("Identity", [last], ["output"]))
    outputs = [helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 1, "T"])]
    return helper.make_graph(nodes, kind, inputs, outputs, inits)


def kokoro(kind):
    ids, style, speed = ("tokens", "ref_s", "rate") if kind == "kokoro_named" else ("input_ids", "style", "speed")
    inputs = [helper.make_tensor_value_info(ids, TensorProto.INT64, [1, "T"]),
              helper.make_tensor_value_info(style, TensorProto.FLOAT, [1, 256]),
              helper.make_tensor_value_info(speed, TensorProto.FLOAT, [1])]
    extra = [helper.make_node("ReduceMean", [style], ["style_mean"], axes=[1], keepdims=0)]
    nodes, inits = blocks(ids, speed, 480, [1, -1], extra, "style_mean")
    nodes.append(helper.make_node("Identity", ["audio"], ["waveform"]))
    outputs = [helper.make_tensor_value_info("waveform", TensorProto.FLOAT, [1, "S"])]
    return helper.make_graph(nodes, kind, inputs, outputs, inits)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for kind in ("piper", "piper_sid", "piper_empty"):
        save(piper(kind), os.path.join(out, kind + ".onnx"))
    for kind in ("kokoro", "kokoro_named"):
        save(kokoro(kind), os.path.join(out, kind + ".onnx"))


if __name__ == "__main__":
    main()
