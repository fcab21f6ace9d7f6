#pragma once
// Generated models and the real runtime, shared by the loader tests.

#include <string>

#include "ort/shim.hpp"

namespace tarvello::ort::testing {

// A private folder holding the models of make_ort_test_models.py, written once per test run.
const std::string& modelFolder();
std::string model(const std::string& file);

// The runtime loaded from QUINDLE_ONNXRUNTIME_LIBRARY, created once for the whole run.
TvOrt* realRuntime();

}  // namespace tarvello::ort::testing
