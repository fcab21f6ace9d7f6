#include "toy_models.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "testsupport/build_tree.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine::testing {

namespace fs = std::filesystem;

namespace {

const std::string& root() {
    // One folder for the whole run, removed at exit.
    static const tarvello::testing::TempFolder folder("tv-synthesis-tests");
    static const std::string path = folder.path().string();
    return path;
}

const std::string& modelFolder() {
    static const std::string folder = [] {
        const std::string out = root() + "/graphs";
        const char* python = std::getenv("TARVELLO_PYTHON");
        const std::string command = std::string(python != nullptr ? python : "/usr/bin/python3") + " '" +
                                    tarvello::testing::sourcePath(TV_SYNTHESIS_MODEL_SCRIPT) + "' '" + out +
                                    "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("model generation failed: " + command);
        return out;
    }();
    return folder;
}

}  // namespace

std::string freshFolder(const std::string& name) {
    static int counter = 0;
    const std::string path = root() + "/" + name + "-" + std::to_string(++counter);
    fs::create_directories(path);
    return path;
}

std::string toyModel(const std::string& name) {
    return modelFolder() + "/" + name + ".onnx";
}

nlohmann::json piperIdMap() {
    nlohmann::json map = {{"^", {1}}, {"$", {2}}, {"_", {0}}, {" ", {3}}};
    for (char c = 'a'; c <= 'z'; ++c) map[std::string(1, c)] = {10 + (c - 'a')};
    return map;
}

nlohmann::json piperConfig(int sampleRate) {
    return {{"phoneme_id_map", piperIdMap()},
            {"audio", {{"sample_rate", sampleRate}}},
            {"inference", {{"noise_scale", 0.5}, {"length_scale", 1.0}, {"noise_w", 0.7}}}};
}

std::string piperFolder(const std::string& graph, const nlohmann::json& config) {
    const std::string folder = freshFolder("piper");
    fs::copy_file(toyModel(graph), folder + "/en_US-toy.onnx");
    writeFile(folder + "/en_US-toy.onnx.json", config.dump());
    return folder;
}

std::string voiceRows(int rows, std::size_t extraBytes) {
    std::string bytes;
    for (int r = 0; r < rows; ++r) {
        const float value = static_cast<float>(r) * 0.001f;
        for (int k = 0; k < 256; ++k) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    bytes.append(extraBytes, '\0');
    return bytes;
}

std::string kokoroFolder(const std::string& graph, const std::string& voiceFile, int rows) {
    const std::string folder = freshFolder("kokoro");
    fs::copy_file(toyModel(graph), folder + "/kokoro-v1.0.onnx");
    nlohmann::json vocab = {{"$", 0}, {" ", 3}};
    for (char c = 'a'; c <= 'z'; ++c) vocab[std::string(1, c)] = 10 + (c - 'a');
    writeFile(folder + "/tokenizer.json", nlohmann::json{{"model", {{"vocab", vocab}}}}.dump());
    if (!voiceFile.empty()) writeFile(folder + "/voices/" + voiceFile, voiceRows(rows));
    return folder;
}

NeuralTts::Phonemizer spellingPhonemizer() {
    return [](std::string_view text, const PronunciationTarget&) {
        std::vector<std::string> words;
        std::string word;
        for (char c : text) {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else if (c == ' ' && !word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        if (!word.empty()) words.push_back(word);
        return words;
    };
}

NeuralTts::Environment spellingEnvironment() {
    return {nullptr, spellingPhonemizer()};
}

std::vector<int64_t> decodeBlocks(const std::vector<float>& samples, std::size_t from, std::size_t count,
                                  int64_t block, double gain, double offset) {
    std::vector<int64_t> ids;
    for (std::size_t b = 0; b < count; ++b) {
        const std::size_t at =
            from + b * static_cast<std::size_t>(block) + static_cast<std::size_t>(block / 2);
        if (at >= samples.size()) break;
        ids.push_back(std::lround((samples[at] / gain - 0.02 - offset) / 0.01));
    }
    return ids;
}

}  // namespace tarvello::engine::testing
