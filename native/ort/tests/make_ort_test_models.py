"""Writes the small ONNX models the loader tests run into the folder given as the only argument."""
import os
import sys

import onnx
from onnx import TensorProto, helper

OPSET = 13  # accepted by every ONNX Runtime this project loads
IR_VERSION = 7

LONG_NAME = "o" * 200


def save(graph, folder, name):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)])
    model.ir_version = IR_VERSION
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def value(name, elem, shape):
    return helper.make_tensor_value_info(name, elem, shape)


def cast(src, dst, to):
    return helper.make_node("Cast", [src], [dst], to=to)


def mixed(folder):
    # Outputs in this order: float, int64, float16, int32, float of rank 9 with a 200-character name, float.
    nodes = [
        helper.make_node("Mul", ["x", "two"], ["doubled"]),
        cast("x", "as_int", TensorProto.INT64),
        cast("x", "as_half", TensorProto.FLOAT16),
        cast("x", "as_int32", TensorProto.INT32),
        helper.make_node("Reshape", ["x", "rank9"], [LONG_NAME]),
        helper.make_node("Add", ["x", "one"], ["plus"]),
    ]
    inits = [
        helper.make_tensor("two", TensorProto.FLOAT, [], [2.0]),
        helper.make_tensor("one", TensorProto.FLOAT, [], [1.0]),
        helper.make_tensor("rank9", TensorProto.INT64, [9], [1, 1, 1, 1, 1, 1, 1, 1, -1]),
    ]
    outputs = [
        value("doubled", TensorProto.FLOAT, [1, "N"]),
        value("as_int", TensorProto.INT64, [1, "N"]),
        value("as_half", TensorProto.FLOAT16, [1, "N"]),
        value("as_int32", TensorProto.INT32, [1, "N"]),
        value(LONG_NAME, TensorProto.FLOAT, [1] * 8 + ["N"]),
        value("plus", TensorProto.FLOAT, [1, "N"]),
    ]
    graph = helper.make_graph(nodes, "mixed", [value("x", TensorProto.FLOAT, [1, "N"])], outputs, inits)
    save(graph, folder, "mixed.onnx")


def int_only(folder):
    graph = helper.make_graph([cast("x", "y", TensorProto.INT32)], "int_only",
                              [value("x", TensorProto.FLOAT, [1, "N"])], [value("y", TensorProto.INT32, [1, "N"])])
    save(graph, folder, "int_only.onnx")


def typed_inputs(folder):
    # An int64 input, a float16 input and a rank-3 float input, each passed through as float.
    nodes = [cast("ids", "ids_f", TensorProto.FLOAT), cast("half", "half_f", TensorProto.FLOAT),
             helper.make_node("Identity", ["cube"], ["cube_out"])]
    inputs = [value("ids", TensorProto.INT64, [1, "K"]), value("half", TensorProto.FLOAT16, [1, "H"]),
              value("cube", TensorProto.FLOAT, [1, 2, "T"])]
    outputs = [value("ids_f", TensorProto.FLOAT, [1, "K"]), value("half_f", TensorProto.FLOAT, [1, "H"]),
               value("cube_out", TensorProto.FLOAT, [1, 2, "T"])]
    save(helper.make_graph(nodes, "typed_inputs", inputs, outputs), folder, "typed_inputs.onnx")


if __name__ == "__main__":
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    mixed(out)
    int_only(out)
    typed_inputs(out)
