/*
 * Builds complete Supertonic model folders for the tests. The graphs come from a Python script run
 * on first use, and each folder gets its own copies along with a small configuration, an indexer
 * and the style F1. Since folders share no files, a test may damage or rewrite its own freely.
 */
#include "toy_supertonic.hpp"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "testsupport/build_tree.hpp"
#include "toy_models.hpp"

namespace tarvello::engine::testing {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string& graphFolder() {
    // The static runs the script once per process. If it throws, the static stays uninitialised
    // and the next call tries again.
    static const std::string folder = [] {
        const std::string out = freshFolder("supertonic-graphs");
        const char* python = std::getenv("TARVELLO_PYTHON");
        // TARVELLO_PYTHON selects another interpreter. The quotes keep paths with spaces in one
        // piece.
        const std::string command = std::string(python != nullptr ? python : "/usr/bin/python3") + " '" +
                                    tarvello::testing::sourcePath(TV_SUPERTONIC_MODEL_SCRIPT) + "' '" + out +
                                    "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("model generation failed: " + command);
        return out;
    }();
    return folder;
}

json filled(int planes, int rows, int columns, float value) {
    return json(std::vector<std::vector<std::vector<float>>>(
        planes, std::vector<std::vector<float>>(rows, std::vector<float>(columns, value))));
}

}  // namespace

void writeSupertonicStyle(const std::string& folder, const std::string& id, float secondsPerId) {
    const json style = {
        {"style_ttl", {{"data", filled(1, 50, 256, 0.0f)}, {"dims", {1, 50, 256}}, {"type", "float32"}}},
        {"style_dp", {{"data", filled(1, 8, 16, secondsPerId)}, {"dims", {1, 8, 16}}, {"type", "float32"}}}};
    writeFile(folder + "/voice_styles/" + id + ".json", style.dump());
}

std::string supertonicFolder(float secondsPerId, const std::string& vectorEstimator) {
    const std::string folder = freshFolder("supertonic");
    fs::create_directories(folder + "/onnx");
    for (const char* graph : {"duration_predictor", "text_encoder", "vocoder"})
        fs::copy_file(graphFolder() + "/" + graph + ".onnx", folder + "/onnx/" + graph + ".onnx");
    // Copied under the fixed name whatever its source, so a faulty variant takes the place of the
    // normal graph.
    fs::copy_file(graphFolder() + "/" + vectorEstimator + ".onnx", folder + "/onnx/vector_estimator.onnx");
    // A frame is 4 x 2 = 8 samples and the latent has 3 x 2 = 6 channels; the graphs from the
    // script must agree with these numbers.
    writeFile(folder + "/onnx/tts.json",
              json{{"ae", {{"sample_rate", toySupertonicRate}, {"base_chunk_size", 4}}},
                   {"ttl", {{"chunk_compress_factor", 2}, {"latent_dim", 3}}}}
                  .dump());
    std::vector<int64_t> indexer(65536);
    for (std::size_t v = 0; v < indexer.size(); ++v) indexer[v] = static_cast<int64_t>(v);
    indexer[toySupertonicUnmapped] = -1;
    writeFile(folder + "/onnx/unicode_indexer.json", json(indexer).dump());
    writeSupertonicStyle(folder, "F1", secondsPerId);
    return folder;
}

}  // namespace tarvello::engine::testing
