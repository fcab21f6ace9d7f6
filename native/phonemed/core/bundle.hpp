#pragma once
// The phoneme model bundle: which folder it is, which of the two layouts it has, and its manifest and
// vocabulary files. ONNX files stand where the compiled models of the original layout stood:
// `model.onnx` (any input length), `model-5s.onnx` as the second marker of a bundle folder, and the
// manifest's `mlmodelc` entries naming the fixed-window `.onnx` files.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarvello::phonemed {

inline constexpr const char* kDefaultBundleName = "wav2vec2-lv-60-espeak-cv-ft";
inline constexpr const char* kFlexibleModelFile = "model.onnx";
inline constexpr const char* kMarkerModelFile = "model-5s.onnx";

using Environment = std::map<std::string, std::string>;
using FileExists = std::function<bool(const std::string&)>;

bool fileExists(const std::string& path);
Environment processEnvironment();

struct VocabFile {
    std::vector<std::string> vocab;
    std::optional<int64_t> blank_token_id;
    std::optional<int64_t> pad_token_id;
    std::optional<std::string> word_delimiter_token;
    std::optional<int64_t> sample_rate;
    bool operator==(const VocabFile&) const = default;
};

struct ManifestWindow {
    std::string label;
    int64_t samples = 0;
    double duration_s = 0;
    std::string mlmodelc;
    std::string mlpackage;
    bool operator==(const ManifestWindow&) const = default;
};

struct Manifest {
    std::string mode;
    std::vector<ManifestWindow> windows;
    bool operator==(const Manifest&) const = default;
};

struct BundleLayout {
    struct Window {
        std::string label;
        int64_t samples = 0;
        std::string mlmodelcPath;
        bool operator==(const Window&) const = default;
    };
    struct LegacyFlexibleFp16 {
        std::string mlmodelcPath;
        bool operator==(const LegacyFlexibleFp16&) const = default;
    };
    struct FixedWindows {
        std::string mode;
        std::vector<Window> windowsByLabel;  // ascending samples
        bool operator==(const FixedWindows&) const = default;
    };
    std::variant<LegacyFlexibleFp16, FixedWindows> value;
    bool operator==(const BundleLayout&) const = default;
};

// JSON mapping; vocabFromJson also reads a tokenizer's {"token": id} map. fromJson fails (nlohmann's
// exceptions) on a missing required key or a wrong type.
nlohmann::json toJson(const VocabFile& v);
VocabFile vocabFromJson(const nlohmann::json& j);
nlohmann::json toJson(const Manifest& m);
Manifest manifestFromJson(const nlohmann::json& j);

std::string defaultHomeDirectory();
std::optional<std::string> resolveBundleDir(const Environment& environment, const std::string& homeDirectory,
                                            const FileExists& exists = fileExists);
std::optional<BundleLayout> detectLayout(const std::string& dir, const FileExists& exists = fileExists);
std::optional<std::string> fixedWindowFilterLabel(const Environment& environment);
// Reads dir/vocab.json; throws std::runtime_error with the reading or decoding failure.
VocabFile loadVocab(const std::string& dir);

}  // namespace tarvello::phonemed
