#include "test_bundles.hpp"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "testsupport/build_tree.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::phonemed::testing {
namespace fs = std::filesystem;

namespace {

const std::string& scratchRoot() {
    // One folder for the whole run, removed at exit.
    static const tarvello::testing::TempFolder folder("tv-phonemed-tests");
    static const std::string root = folder.path().string();
    return root;
}

}  // namespace

const std::string& modelFolder() {
    static const std::string folder = [] {
        const std::string dir = scratchRoot() + "/models";
        fs::create_directories(dir);
        const char* python = std::getenv("TARVELLO_PYTHON");
        const std::string command =
            std::string(python != nullptr ? python : "/usr/bin/python3") + " '" +
            tarvello::testing::sourcePath(TV_PHONEMED_MODEL_SCRIPT) + "' '" + dir +
            "' flex half rank2 rank4 renamed half_input hf espeak_fp16 fixed:80000 fixed:160000";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("model generation failed: " + command);
        return dir;
    }();
    return folder;
}

std::string freshFolder(const std::string& name) {
    static int counter = 0;
    const std::string dir = scratchRoot() + "/" + std::to_string(++counter) + "-" + name;
    fs::create_directories(dir);
    return dir;
}

void writeVocab(const std::string& dir, const std::string& json) {
    writeFile(dir + "/vocab.json",
              !json.empty() ? json
                            : R"({"vocab":["<pad>","|","a","b","ɪ","ə","t","s"],"blank_token_id":0,)"
                              R"("pad_token_id":0,"word_delimiter_token":"|","sample_rate":16000})");
}

std::string flexibleBundle(const std::string& kind) {
    const std::string dir = freshFolder("flex-" + kind);
    fs::copy_file(modelFolder() + "/" + kind + ".onnx", dir + "/model.onnx");
    writeVocab(dir);
    return dir;
}

std::string fixedBundle(const std::string& mode) {
    const std::string dir = freshFolder("fixed");
    fs::copy_file(modelFolder() + "/fixed-160000.onnx", dir + "/model-10s.onnx");
    fs::copy_file(modelFolder() + "/fixed-80000.onnx", dir + "/model-5s.onnx");
    writeFile(
        dir + "/manifest.json",
        R"({"mode":")" + mode +
            R"(","windows":[)"
            R"({"label":"10s","samples":160000,"duration_s":10.0,"mlmodelc":"model-10s.onnx","mlpackage":"a"},)"
            R"({"label":"5s","samples":80000,"duration_s":5.0,"mlmodelc":"model-5s.onnx","mlpackage":"b"}]})");
    writeVocab(dir);
    return dir;
}

std::vector<float> audioFor(const std::vector<int32_t>& ids, std::size_t totalSamples) {
    std::vector<float> out(std::max(totalSamples, ids.size() * 320), 0.0f);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(k * 320), 320,
                    static_cast<float>(ids[k]) / 10.0f);
    }
    return out;
}

Environment envWith(std::initializer_list<std::pair<const std::string, std::string>> entries) {
    return Environment(entries);
}

}  // namespace tarvello::phonemed::testing
