#pragma once
// A Supertonic model folder: its configuration, character indexer, graph files
// and voice styles, each checked before any graph runs.
#include <cstdint>
#include <string>
#include <vector>

namespace tarvello::engine::SupertonicFolder {

struct Config {
    int64_t sampleRate = 0;
    int64_t baseChunkSize = 0;
    int64_t chunkCompressFactor = 0;
    int64_t latentDim = 0;
};

struct Style {
    std::vector<float> ttlValues, dpValues;
    std::vector<int64_t> ttlDims, dpDims;
};

struct Graphs {
    std::string duration, textEncoder, vectorEstimator, vocoder;
};

// Bounds of the configuration's sizes (all at least 1).
inline constexpr int64_t maxSampleRate = 1'000'000;
inline constexpr int64_t maxChunkSize = 65'536;

// Throws NeuralTtsError (modelFileMissing) for a missing file or a configuration
// size out of bounds, and the JSON or file layer's error for an unreadable or
// malformed one.
Config loadConfig(const std::string& modelDir);
std::vector<int64_t> loadIndexer(const std::string& modelDir);
Graphs graphs(const std::string& modelDir);
// Throws NeuralTtsError (styleUnavailable) for a style outside the folder,
// missing, or not float32 tensors of [1, 50, 256] and [1, 8, 16].
Style loadStyle(const std::string& modelDir, const std::string& id);

}  // namespace tarvello::engine::SupertonicFolder
