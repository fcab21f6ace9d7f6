/*
 * Walks one scratch model folder from nearly empty to complete and checks each Supertonic loader
 * on the way. The steps depend on their order: a file is expected to be missing before it is
 * written, and later writes replace earlier ones. Each temporary stream closes at the end of its
 * statement, so the next loader reads a finished file.
 */
#include "synthesis_supertonic/supertonic_folder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "synthesis/neural_tts_error.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine::SupertonicFolder {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The data is always the same three values in uneven nested rows, whatever dims says. That lets
// the test show that values are flattened in order and that only dims decides whether the shape is
// accepted.
json tensor(std::vector<int64_t> dims, std::string type = "float32") {
    return {{"data", json::array({json::array({json::array({0.5, 1.5}), json::array({2.5})})})},
            {"dims", dims},
            {"type", type}};
}

TEST(SupertonicFolder, StylesConfigIndexerAndGraphs) {
    const tarvello::testing::TempFolder scratch("tv-supertonic");
    const fs::path& dir = scratch.path();
    fs::create_directories(dir / "voice_styles");
    fs::create_directories(dir / "onnx");
    std::ofstream(dir / "voice_styles" / "F1.json")
        << json{{"style_ttl", tensor({1, 50, 256})}, {"style_dp", tensor({1, 8, 16})}}.dump();
    // Differs from F1 only in the last style_ttl dimension, 128 instead of 256.
    std::ofstream(dir / "voice_styles" / "bad.json")
        << json{{"style_ttl", tensor({1, 50, 128})}, {"style_dp", tensor({1, 8, 16})}}.dump();

    const Style style = loadStyle(dir.string(), "F1");
    EXPECT_EQ(style.ttlValues, (std::vector<float>{0.5f, 1.5f, 2.5f}));  // length not compared with dims
    try {
        loadStyle(dir.string(), "bad");
        FAIL();
    } catch (const NeuralTtsError& error) {
        EXPECT_NE(std::string(error.what()).find("bad: invalid style tensor shape"), std::string::npos);
    }
    EXPECT_THROW(loadStyle(dir.string(), "../../etc/passwd"), NeuralTtsError);
    EXPECT_THROW(loadStyle(dir.string(), "missing"), NeuralTtsError);

    EXPECT_THROW(loadConfig(dir.string()), NeuralTtsError);
    std::ofstream(dir / "onnx" / "tts.json")
        << R"({"ae":{"sample_rate":44100,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})";
    const Config config = loadConfig(dir.string());
    EXPECT_EQ(config.sampleRate, 44100);
    EXPECT_EQ(config.latentDim, 24);
    // The rate is a fraction and the ttl section lacks its keys. Any exception type passes here,
    // unlike the missing file above.
    std::ofstream(dir / "onnx" / "tts.json")
        << R"({"ae":{"sample_rate":44100.5,"base_chunk_size":512},"ttl":{}})";
    EXPECT_ANY_THROW(loadConfig(dir.string()));

    // Ten entries are refused and 65536 are accepted, even when all are -1: the loader checks the
    // size, while a scalar without an id is reported only when text is mapped.
    std::ofstream(dir / "onnx" / "unicode_indexer.json") << json(std::vector<int64_t>(10, 1)).dump();
    EXPECT_THROW(loadIndexer(dir.string()), NeuralTtsError);
    std::ofstream(dir / "onnx" / "unicode_indexer.json") << json(std::vector<int64_t>(65536, -1)).dump();
    EXPECT_EQ(loadIndexer(dir.string()).size(), 65536u);

    try {
        graphs(dir.string());
        FAIL();
    } catch (const NeuralTtsError& error) {
        EXPECT_NE(std::string(error.what()).find("supertonic duration_predictor.onnx"), std::string::npos);
    }
    // One byte is enough because graphs() hands out paths and does not open the files as models.
    for (const char* name :
         {"duration_predictor.onnx", "text_encoder.onnx", "vector_estimator.onnx", "vocoder.onnx"}) {
        std::ofstream(dir / "onnx" / name) << "x";
    }
    EXPECT_EQ(graphs(dir.string()).vocoder, (dir / "onnx" / "vocoder.onnx").string());
}

}  // namespace
}  // namespace tarvello::engine::SupertonicFolder
