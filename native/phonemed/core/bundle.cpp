/*
 * Locates the phoneme model folder and turns its JSON files into typed records. resolveBundleDir
 * picks the folder, detectLayout decides between fixed windows and the flexible model, and
 * loadVocab reads the tokens; they share no state, so the caller passes the folder from one to the
 * next. The JSON readers throw on bad content: detectLayout swallows that for the manifest, while
 * loadVocab passes it on with the path added. Existence checks go through the given FileExists,
 * but file contents are read straight from disk.
 */
#include "core/bundle.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tarvello::phonemed {
namespace {

using nlohmann::json;

// The returned reference points into j, so j must outlive its use. The object check comes first so
// that a wrong top-level type gets its own message.
const json& required(const json& j, const char* key) {
    if (!j.is_object()) throw std::runtime_error("expected an object");
    auto it = j.find(key);
    if (it == j.end()) throw std::runtime_error(std::string("missing key '") + key + "'");
    return *it;
}

std::string stringOf(const json& v, const char* key) {
    if (!v.is_string()) throw std::runtime_error(std::string("'") + key + "' is not a string");
    return v.get<std::string>();
}

// A number written with a fraction is refused even when whole: 3 passes, 3.0 does not.
int64_t integerOf(const json& v, const char* key) {
    if (!v.is_number_integer()) throw std::runtime_error(std::string("'") + key + "' is not an integer");
    return v.get<int64_t>();
}

// An explicit null counts as absent, but a present value of the wrong type still throws.
std::optional<int64_t> optionalInteger(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return integerOf(*it, key);
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    // An empty file is not a failure: copying nothing marks only the output stream, and the result
    // is an empty string.
    if (in.bad()) return std::nullopt;
    return out.str();
}

std::string trimmed(const std::string& s) {
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(s.begin(), s.end(), space);
    // The backward search stops at begin, so a string of spaces alone gives an empty result
    // instead of crossed iterators.
    auto end = std::find_if_not(s.rbegin(), std::string::const_reverse_iterator(begin), space).base();
    return std::string(begin, end);
}

}  // namespace

bool fileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload does not throw on a failed lookup; a path that cannot be examined
    // counts as missing.
    return std::filesystem::exists(path, ec);
}

Environment processEnvironment() {
    Environment env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry(*e);
        // Splits at the first "=", so "A=b=c" gives A the value "b=c". Entries without "=" are
        // skipped, and emplace keeps the first of two equal names.
        const auto eq = entry.find('=');
        if (eq != std::string::npos) env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
}

json toJson(const VocabFile& v) {
    json j = {{"vocab", v.vocab}};
    if (v.blank_token_id) j["blank_token_id"] = *v.blank_token_id;
    if (v.pad_token_id) j["pad_token_id"] = *v.pad_token_id;
    if (v.word_delimiter_token) j["word_delimiter_token"] = *v.word_delimiter_token;
    if (v.sample_rate) j["sample_rate"] = *v.sample_rate;
    return j;
}

// The presence of even one of these keys marks the file as a vocabulary record rather than a token
// map.
static constexpr std::array<const char*, 5> kVocabKeys = {"vocab", "blank_token_id", "pad_token_id",
                                                          "word_delimiter_token", "sample_rate"};

// The tokenizer file of a wav2vec2 CTC export maps each token to its id; "<pad>" is its CTC blank and "|"
// its word delimiter.
static VocabFile vocabFromTokenMap(const json& j) {
    // One slot per token. Ids must be in range and unused, so once the loop ends every slot is
    // filled and the dereference below always finds a token. Three tokens with ids 0, 1 and 3
    // fail, since 3 is past the last slot.
    std::vector<std::optional<std::string>> byId(j.size());
    for (const auto& [token, id] : j.items()) {
        const int64_t index = integerOf(id, token.c_str());
        if (index < 0 || static_cast<std::size_t>(index) >= byId.size() ||
            byId[static_cast<std::size_t>(index)]) {
            throw std::runtime_error("token ids are not 0 to " + std::to_string(byId.size() - 1) +
                                     " each once");
        }
        byId[static_cast<std::size_t>(index)] = token;
    }
    VocabFile v;
    for (auto& token : byId) v.vocab.push_back(std::move(*token));
    // The ids were already checked as integers in the loop, so get cannot meet another type here.
    if (j.contains("<pad>")) v.blank_token_id = v.pad_token_id = j["<pad>"].get<int64_t>();
    if (j.contains("|")) v.word_delimiter_token = "|";
    return v;
}

VocabFile vocabFromJson(const json& j) {
    // An empty object is not taken as a token map; it goes on to the record form and fails there
    // on the missing "vocab" key, as a non-object fails with "expected an object".
    const bool tokenMap =
        j.is_object() && !j.empty() &&
        std::none_of(kVocabKeys.begin(), kVocabKeys.end(), [&](const char* k) { return j.contains(k); });
    if (tokenMap) return vocabFromTokenMap(j);
    VocabFile v;
    const json& vocab = required(j, "vocab");
    if (!vocab.is_array()) throw std::runtime_error("'vocab' is not an array");
    for (const json& token : vocab) v.vocab.push_back(stringOf(token, "vocab"));
    v.blank_token_id = optionalInteger(j, "blank_token_id");
    v.pad_token_id = optionalInteger(j, "pad_token_id");
    if (auto it = j.find("word_delimiter_token"); it != j.end() && !it->is_null()) {
        v.word_delimiter_token = stringOf(*it, "word_delimiter_token");
    }
    v.sample_rate = optionalInteger(j, "sample_rate");
    return v;
}

json toJson(const Manifest& m) {
    json windows = json::array();
    for (const ManifestWindow& w : m.windows) {
        windows.push_back({{"label", w.label},
                           {"samples", w.samples},
                           {"duration_s", w.duration_s},
                           {"mlmodelc", w.mlmodelc},
                           {"mlpackage", w.mlpackage}});
    }
    return {{"mode", m.mode}, {"windows", windows}};
}

// Every key of every window is required, even mlpackage, which detectLayout does not use. One bad
// window therefore rejects the whole manifest. The mode is only checked to be a string;
// detectLayout judges its value.
Manifest manifestFromJson(const json& j) {
    Manifest m;
    m.mode = stringOf(required(j, "mode"), "mode");
    const json& windows = required(j, "windows");
    if (!windows.is_array()) throw std::runtime_error("'windows' is not an array");
    for (const json& w : windows) {
        const json& duration = required(w, "duration_s");
        if (!duration.is_number()) throw std::runtime_error("'duration_s' is not a number");
        m.windows.push_back({stringOf(required(w, "label"), "label"),
                             integerOf(required(w, "samples"), "samples"), duration.get<double>(),
                             stringOf(required(w, "mlmodelc"), "mlmodelc"),
                             stringOf(required(w, "mlpackage"), "mlpackage")});
    }
    return m;
}

std::string defaultHomeDirectory() {
    // An empty HOME counts as unset, so the account's password entry is asked next and "/" is the
    // last resort.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/";
}

// Returns the first candidate folder holding either marker file. When the variable is set, its
// folder is tried first, then the default bundle name below it, and the home cache is not
// consulted. With the variable at /m, the order is /m, then /m/wav2vec2-lv-60-espeak-cv-ft.
std::optional<std::string> resolveBundleDir(const Environment& environment, const std::string& homeDirectory,
                                            const FileExists& exists) {
    std::vector<std::string> candidates;
    if (auto it = environment.find("QUINDLE_PHONEME_COREML_DIR");
        it != environment.end() && !it->second.empty()) {
        candidates = {it->second, it->second + "/" + kDefaultBundleName};
    } else {
        candidates = {homeDirectory + "/.cache/quindle/phoneme/" + kDefaultBundleName};
    }
    for (const std::string& c : candidates) {
        if (exists(c + "/" + kMarkerModelFile) || exists(c + "/" + kFlexibleModelFile)) return c;
    }
    return std::nullopt;
}

// Fixed windows win over the flexible model. An unreadable manifest, another mode, or a manifest
// whose window files are all absent falls through to model.onnx, and nullopt means that this is
// missing too.
std::optional<BundleLayout> detectLayout(const std::string& dir, const FileExists& exists) {
    const std::string manifestPath = dir + "/manifest.json";
    if (exists(manifestPath)) {
        std::optional<Manifest> manifest;
        if (auto text = readFile(manifestPath)) {
            try {
                manifest = manifestFromJson(json::parse(*text));
            } catch (const std::exception&) {
                // An unreadable manifest is no error: the flexible model may still serve.
            }
        }
        if (manifest && (manifest->mode == "fixed-int8" || manifest->mode == "fixed-fp16")) {
            std::vector<BundleLayout::Window> windows;
            for (const ManifestWindow& w : manifest->windows) {
                BundleLayout::Window window{w.label, w.samples, dir + "/" + w.mlmodelc};
                // Windows whose file is absent are dropped one by one, so a partly filled bundle
                // still serves the sizes it has.
                if (exists(window.mlmodelcPath)) windows.push_back(std::move(window));
            }
            // The smallest window must come first, because the engine takes the first one long
            // enough. Equal sizes keep their manifest order.
            std::stable_sort(windows.begin(), windows.end(),
                             [](const auto& a, const auto& b) { return a.samples < b.samples; });
            if (!windows.empty())
                return BundleLayout{BundleLayout::FixedWindows{manifest->mode, std::move(windows)}};
        }
    }
    const std::string flexible = dir + "/" + kFlexibleModelFile;
    if (exists(flexible)) return BundleLayout{BundleLayout::LegacyFlexibleFp16{flexible}};
    return std::nullopt;
}

// Unset, blank and "all" in any letter case mean no filter. Otherwise the trimmed text is returned
// in its own case, as labels are compared exactly: " ALL " gives nullopt, " 5s " gives "5s".
std::optional<std::string> fixedWindowFilterLabel(const Environment& environment) {
    auto it = environment.find("QUINDLE_PHONEME_WINDOW");
    if (it == environment.end()) return std::nullopt;
    std::string value = trimmed(it->second);
    if (value.empty()) return std::nullopt;
    std::string lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower == "all") return std::nullopt;
    return value;
}

VocabFile loadVocab(const std::string& dir) {
    const std::string path = dir + "/vocab.json";
    auto text = readFile(path);
    if (!text) throw std::runtime_error("cannot read " + path);
    // Syntax and content errors alike are rethrown with the path in front, since the inner
    // messages name only a key.
    try {
        return vocabFromJson(json::parse(*text));
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

}  // namespace tarvello::phonemed
