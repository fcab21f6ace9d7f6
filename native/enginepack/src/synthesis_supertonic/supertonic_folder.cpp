#include "synthesis_supertonic/supertonic_folder.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "synthesis/neural_tts_error.hpp"

namespace tarvello::engine::SupertonicFolder {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json readJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::stringstream bytes;
    bytes << in.rdbuf();
    return json::parse(bytes.str());
}

int64_t wholeNumber(const json& object, const char* first, const char* second, int64_t largest) {
    const json& value = object.at(first).at(second);
    if (!value.is_number_integer() && !value.is_number_unsigned())
        throw std::runtime_error(std::string("onnx/tts.json: ") + first + "." + second +
                                 " is not a whole number");
    // Sizes outside these bounds would overflow the frame and latent arithmetic.
    const bool inRange =
        value.is_number_unsigned()
            ? value.get<uint64_t>() >= 1 && value.get<uint64_t>() <= static_cast<uint64_t>(largest)
            : value.get<int64_t>() >= 1 && value.get<int64_t>() <= largest;
    if (!inRange)
        throw NeuralTtsError::modelFileMissing(std::string("supertonic onnx/tts.json: ") + first + "." +
                                               second + " out of range");
    return value.get<int64_t>();
}

void flatten(const json& data, std::vector<float>& out) {
    if (!data.is_array()) throw std::runtime_error("style data is not an array");
    for (const auto& plane : data) {
        for (const auto& row : plane) {
            for (const auto& value : row) out.push_back(value.get<float>());
        }
    }
}

}  // namespace

Config loadConfig(const std::string& modelDir) {
    const fs::path path = fs::path(modelDir) / "onnx" / "tts.json";
    if (!fs::exists(path)) throw NeuralTtsError::modelFileMissing("supertonic onnx/tts.json");
    const json config = readJson(path);
    return {wholeNumber(config, "ae", "sample_rate", maxSampleRate),
            wholeNumber(config, "ae", "base_chunk_size", maxChunkSize),
            wholeNumber(config, "ttl", "chunk_compress_factor", maxChunkSize),
            wholeNumber(config, "ttl", "latent_dim", maxChunkSize)};
}

std::vector<int64_t> loadIndexer(const std::string& modelDir) {
    const auto table =
        readJson(fs::path(modelDir) / "onnx" / "unicode_indexer.json").get<std::vector<int64_t>>();
    if (table.size() != 65536) throw NeuralTtsError::modelFileMissing("supertonic unicode_indexer.json");
    return table;
}

Graphs graphs(const std::string& modelDir) {
    const fs::path onnx = fs::path(modelDir) / "onnx";
    Graphs g{(onnx / "duration_predictor.onnx").string(), (onnx / "text_encoder.onnx").string(),
             (onnx / "vector_estimator.onnx").string(), (onnx / "vocoder.onnx").string()};
    for (const auto* path : {&g.duration, &g.textEncoder, &g.vectorEstimator, &g.vocoder}) {
        if (!fs::exists(*path)) {
            throw NeuralTtsError::modelFileMissing("supertonic " + fs::path(*path).filename().string());
        }
    }
    return g;
}

Style loadStyle(const std::string& modelDir, const std::string& id) {
    const fs::path folder = fs::absolute(modelDir).lexically_normal();
    const fs::path file = (folder / ("voice_styles/" + id + ".json")).lexically_normal();
    std::string prefix = folder.string();
    if (prefix.back() != '/') prefix += '/';
    if (file.string().rfind(prefix, 0) != 0 || !fs::exists(file)) throw NeuralTtsError::styleUnavailable(id);
    const json style = readJson(file);
    const json& ttl = style.at("style_ttl");
    const json& dp = style.at("style_dp");
    Style out;
    out.ttlDims = ttl.at("dims").get<std::vector<int64_t>>();
    out.dpDims = dp.at("dims").get<std::vector<int64_t>>();
    if (ttl.at("type").get<std::string>() != "float32" || dp.at("type").get<std::string>() != "float32" ||
        out.ttlDims != std::vector<int64_t>{1, 50, 256} || out.dpDims != std::vector<int64_t>{1, 8, 16}) {
        throw NeuralTtsError::styleUnavailable(id + ": invalid style tensor shape");
    }
    flatten(ttl.at("data"), out.ttlValues);
    flatten(dp.at("data"), out.dpValues);
    return out;
}

}  // namespace tarvello::engine::SupertonicFolder
