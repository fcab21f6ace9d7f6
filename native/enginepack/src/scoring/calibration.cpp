/*
 * Decodes, stores and applies the logistic curves that turn a margin into a score. Text is parsed
 * into JSON, then read as the current layout or converted from v1, and each decoding fault becomes
 * one exception type that the loader answers with the compiled-in table. Lookups narrow from model
 * to language to phoneme, and each step has a fallback, so a caller gets a curve even for unknown
 * keys. The process-wide configuration is loaded on first use and not changed afterwards. The
 * scoring functions at the end take an already resolved language entry.
 */
#include "scoring/calibration.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "foundation/resource_bundle.hpp"
#include "scoring/calibration_data.hpp"

namespace tarvello::engine {
namespace {

using Json = nlohmann::json;

// Shared by both warnings; it holds their only line break, which keeps each warning to one line.
constexpr std::string_view kFallbackTail =
    "falling back to compiled-in CalibrationData. Scores may run on stale curves \xE2\x80\x94 verify the "
    "resource "
    "is packaged for this build.\n";

// The loader catches just this exception type, so decoding checks must report through here. `what`
// carries the path built up on the way down, such as "models.m.per_language.en.default.x0 is not a
// number".
[[noreturn]] void fail(const std::string& what) {
    throw CalibrationDecodingError("calibration: " + what);
}

// Hands back the same reference, so the argument has to outlive its use.
const Json& requireObject(const Json& json, const std::string& what) {
    if (!json.is_object()) fail(what + " is not an object");
    return json;
}

double readNumber(const Json& object, const char* key, const std::string& what) {
    const auto found = object.find(key);
    if (found == object.end()) fail(what + " has no \"" + key + "\"");
    // Integers pass too and are converted to double.
    if (!found->is_number()) fail(what + "." + key + " is not a number");
    return found->get<double>();
}

SigmoidParams decodeSigmoid(const Json& json, const std::string& what) {
    // Checked first so that a wrong type is reported as such, not as a missing "x0".
    requireObject(json, what);
    return {readNumber(json, "x0", what), readNumber(json, "k", what)};
}

// T must be named by the caller. `decode` receives the extended path with each value, and one bad
// entry fails the whole map.
template <class T, class Decode>
std::map<std::string, T> decodeMap(const Json& json, const std::string& what, Decode decode) {
    requireObject(json, what);
    std::map<std::string, T> out;
    for (const auto& [key, value] : json.items()) out.insert_or_assign(key, decode(value, what + "." + key));
    return out;
}

LanguageCalibration decodeLanguage(const Json& json, const std::string& what) {
    requireObject(json, what);
    LanguageCalibration language;
    // Tested before at(), whose own exception type would slip past the loader's fallback.
    if (!json.contains("default")) fail(what + " has no \"default\"");
    language.defaultParams = decodeSigmoid(json.at("default"), what + ".default");
    // Optional: without it the map stays empty and phonemes use the language default.
    if (json.contains("per_phoneme"))
        language.perPhoneme =
            decodeMap<SigmoidParams>(json.at("per_phoneme"), what + ".per_phoneme", decodeSigmoid);
    if (json.contains("source")) {
        if (!json.at("source").is_string()) fail(what + ".source is not a string");
        language.source = json.at("source").get<std::string>();
    }
    return language;
}

ModelCalibration decodeModel(const Json& json, const std::string& what) {
    requireObject(json, what);
    ModelCalibration model;
    if (!json.contains("default")) fail(what + " has no \"default\"");
    model.defaultParams = decodeSigmoid(json.at("default"), what + ".default");
    if (json.contains("per_language"))
        model.perLanguage =
            decodeMap<LanguageCalibration>(json.at("per_language"), what + ".per_language", decodeLanguage);
    return model;
}

// The dereference holds because normalizeModelKey returns nullopt only for nullopt.
std::string normalizedKey(const std::string& key) {
    return *CalibrationConfig::normalizeModelKey(key);
}

CalibrationConfig decodeCurrent(const Json& json) {
    CalibrationConfig config;
    const Json& models = requireObject(json.at("models"), "models");
    // The short keys come first in JSON order, so an explicit full key wins over its short alias.
    for (const auto& [key, value] : models.items())
        if (key != "int8" && key != "fp16")
            config.models.insert_or_assign(key, decodeModel(value, "models." + key));
    // try_emplace keeps an entry the first pass stored: with both "int8" and its full key present,
    // the full key's curves stay. The alias is still decoded, so a malformed one fails the
    // document.
    for (const auto& [key, value] : models.items())
        if (key == "int8" || key == "fp16")
            config.models.try_emplace(normalizedKey(key), decodeModel(value, "models." + key));
    config.defaultModel = std::string(CalibrationConfig::defaultModelKey);
    if (json.contains("default_model")) {
        if (!json.at("default_model").is_string()) fail("default_model is not a string");
        // The name need not exist in `models`; forModel then goes on to the first entry.
        config.defaultModel = normalizedKey(json.at("default_model").get<std::string>());
    }
    if (json.contains("notes")) {
        if (!json.at("notes").is_string()) fail("notes is not a string");
        config.notes = json.at("notes").get<std::string>();
    }
    return config;
}

// v1 has no model level, so its curves become a single model under the default key. The caller has
// already checked that `json` is an object.
CalibrationConfig migrateV1(const Json& json) {
    if (!json.contains("default")) fail("v1 document has no \"default\"");
    const SigmoidParams fallback = decodeSigmoid(json.at("default"), "default");
    std::map<std::string, SigmoidParams> perLanguage;
    if (json.contains("per_language"))
        perLanguage = decodeMap<SigmoidParams>(json.at("per_language"), "per_language", decodeSigmoid);
    std::map<std::string, SigmoidParams> perPhoneme;
    if (json.contains("per_phoneme"))
        perPhoneme = decodeMap<SigmoidParams>(json.at("per_phoneme"), "per_phoneme", decodeSigmoid);

    ModelCalibration model{fallback, {}};
    for (const auto& [language, curve] : perLanguage) model.perLanguage[language] = {curve, {}, ""};
    // v1 phoneme curves are filed under "en" alone. This replaces the "en" entry made by the loop
    // above but keeps its curve as the default; if v1 listed no "en", the global default takes
    // that place.
    if (!perPhoneme.empty()) {
        const auto en = perLanguage.find("en");
        model.perLanguage["en"] = {en != perLanguage.end() ? en->second : fallback, perPhoneme, ""};
    }
    CalibrationConfig config;
    config.models.emplace(std::string(CalibrationConfig::defaultModelKey), std::move(model));
    config.defaultModel = std::string(CalibrationConfig::defaultModelKey);
    // Unlike in the current layout, notes of another type are dropped here instead of failing the
    // document.
    const auto notes = json.find("notes");
    config.notes = (notes != json.end() && notes->is_string() ? notes->get<std::string>() : std::string()) +
                   " (migrated from v1)";
    return config;
}

// Keys are taken as they stand, with no alias step, so the table has to use full model keys for
// lookups to match.
CalibrationConfig compiledIn() {
    CalibrationConfig config;
    config.models = CalibrationData::models();
    config.defaultModel = std::string(CalibrationConfig::defaultModelKey);
    config.notes = std::string(CalibrationData::notes);
    return config;
}

// The search resumes at the cut, so adjacent marks go too: "--a" becomes "a". Marks must not be
// empty, or the inner loop would never end.
std::string without(std::string_view text, std::initializer_list<std::string_view> marks) {
    std::string out(text);
    for (std::string_view mark : marks)
        for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at))
            out.erase(at, mark.size());
    return out;
}

constexpr std::string_view kPrimaryStress = "\xCB\x88";    // ˈ
constexpr std::string_view kSecondaryStress = "\xCB\x8C";  // ˌ

}  // namespace

// Tries at most two spellings: "ˈθ" looks up "ˈθ", then "θ", then takes the default. Input with
// hyphens is looked up only after they are removed, so keys in the table must be free of hyphens.
SigmoidParams LanguageCalibration::forPhoneme(std::string_view ipa) const {
    auto lookup = [&](const std::string& key) -> std::optional<SigmoidParams> {
        const auto found = perPhoneme.find(key);
        if (found == perPhoneme.end()) return std::nullopt;
        return found->second;
    };
    const std::string p(ipa);
    const std::string q = without(p, {"-"});
    std::string r;
    if (q == p) {
        if (auto curve = lookup(p)) return *curve;
        // With no stress mark to strip, a second lookup would repeat the one that just missed.
        if (p.find(kPrimaryStress) == std::string::npos && p.find(kSecondaryStress) == std::string::npos)
            return defaultParams;
        r = without(p, {kPrimaryStress, kSecondaryStress});
    } else {
        if (auto curve = lookup(q)) return *curve;
        r = without(q, {kPrimaryStress, kSecondaryStress});
    }
    return lookup(r).value_or(defaultParams);
}

// The match is exact: "en-US" does not find an "en" entry.
LanguageCalibration ModelCalibration::forLanguage(std::string_view language) const {
    const auto found = perLanguage.find(std::string(language));
    if (found != perLanguage.end()) return found->second;
    return {defaultParams, {}, "fallback"};
}

std::optional<std::string> CalibrationConfig::normalizeModelKey(const std::optional<std::string>& key) {
    if (key == "int8") return std::string(defaultModelKey);
    if (key == "fp16") return std::string(fp16ModelKey);
    return key;
}

// Falls back in order: the requested key, the configured default, then the first model in key
// order. An unknown key gives no error.
ModelCalibration CalibrationConfig::forModel(const std::optional<std::string>& modelKey) const {
    if (modelKey) {
        const auto found = models.find(*normalizeModelKey(modelKey));
        if (found != models.end()) return found->second;
    }
    if (const auto found = models.find(defaultModel); found != models.end()) return found->second;
    // Must precede begin(), which cannot be dereferenced on an empty map. This curve gives 50 at
    // margin 1 and 73 at margin 2.
    if (models.empty()) return {{1, 1}, {}};
    return models.begin()->second;
}

// The model is settled first, so the language is sought only in that model, not in others that may
// have it.
LanguageCalibration CalibrationConfig::resolve(const std::optional<std::string>& modelKey,
                                               std::string_view language) const {
    return forModel(modelKey).forLanguage(language);
}

nlohmann::json toJson(const SigmoidParams& value) {
    return {{"x0", value.x0}, {"k", value.k}};
}

nlohmann::json toJson(const LanguageCalibration& value) {
    // Starts as an object because an empty map would otherwise be written as null, which decodeMap
    // rejects.
    Json perPhoneme = Json::object();
    for (const auto& [ipa, curve] : value.perPhoneme) perPhoneme[ipa] = toJson(curve);
    return {{"default", toJson(value.defaultParams)}, {"per_phoneme", perPhoneme}, {"source", value.source}};
}

nlohmann::json toJson(const ModelCalibration& value) {
    Json perLanguage = Json::object();
    for (const auto& [language, calibration] : value.perLanguage) perLanguage[language] = toJson(calibration);
    return {{"default", toJson(value.defaultParams)}, {"per_language", perLanguage}};
}

nlohmann::json toJson(const CalibrationConfig& value) {
    Json models = Json::object();
    for (const auto& [key, model] : value.models) models[key] = toJson(model);
    return {{"models", models}, {"default_model", value.defaultModel}, {"notes", value.notes}};
}

// The mere presence of "models" picks the layout, so a malformed "models" fails and is not retried
// as v1.
CalibrationConfig decodeCalibrationConfig(const nlohmann::json& json) {
    requireObject(json, "document");
    return json.contains("models") ? decodeCurrent(json) : migrateV1(json);
}

CalibrationConfig decodeCalibrationText(std::string_view text) {
    // The final false makes the parser return a discarded value instead of throwing its own
    // exception type.
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) fail("document is not JSON");
    return decodeCalibrationConfig(json);
}

const CalibrationConfig& CalibrationSource::config() const {
    // Concurrent first callers wait here until `config_` is filled; later reads need no lock
    // because nothing writes it again. A reader that throws a standard exception counts as a
    // missing document.
    std::call_once(once_, [this] {
        std::optional<std::string> text;
        try {
            text = reader_();
        } catch (const std::exception&) {
            text.reset();
        }
        config_ = Calibration::fromDocument(text, warnings_);
    });
    return config_;
}

namespace Calibration {

CalibrationConfig fromDocument(const std::optional<std::string>& text, std::ostream& warnings) {
    if (!text) {
        warnings << "[calibration] WARNING: bundled calibration.json resource not found; " << kFallbackTail
                 << std::flush;
        return compiledIn();
    }
    try {
        return decodeCalibrationText(*text);
    } catch (const CalibrationDecodingError& error) {
        // A packaged but broken file is a build fault of its own: say why, not "not found".
        warnings << "[calibration] WARNING: bundled calibration.json does not decode (" << error.what()
                 << "); " << kFallbackTail << std::flush;
        return compiledIn();
    }
}

const CalibrationConfig& phase3aDefaults() {
    // Static, so the returned reference stays valid between calls and a fallback is warned about
    // once.
    static const CalibrationSource source(
        [] { return ResourceBundle::module().readText("calibration", "json"); }, std::cerr);
    return source.config();
}

// Each branch raises e only to a power of zero or less, so exp cannot overflow. The second form at
// z = 1000 would be infinity over infinity, which is NaN.
double sigmoid(double z) {
    if (z >= 0) return 1.0 / (1.0 + std::exp(-z));
    const double e = std::exp(z);
    return e / (1.0 + e);
}

std::int64_t roundScore(double x) {
    // 72.5 gives 73 and 99.5 gives 100. NaN fails this comparison and so never reaches the integer
    // cast.
    if (x < 100) return static_cast<std::int64_t>(std::floor(std::max(x, 0.0) + 0.5));
    return 100;
}

std::optional<std::int64_t> applyPhoneme(std::optional<double> margin, std::string_view ipa,
                                         const LanguageCalibration& calibration) {
    // An absent or non-finite margin yields no score, which callers can tell apart from a score of
    // 0.
    if (!margin || !std::isfinite(*margin)) return std::nullopt;
    const SigmoidParams curve = calibration.forPhoneme(ipa);
    // With x0 = -2 and k = 1.5, margin -2 scores 50, and margin -1 gives sigmoid(1.5), about
    // 0.818, hence 82.
    return roundScore(100.0 * sigmoid(curve.k * (*margin - curve.x0)));
}

std::optional<std::int64_t> applyAggregate(std::optional<double> margin,
                                           const LanguageCalibration& calibration) {
    if (!margin || !std::isfinite(*margin)) return std::nullopt;
    // Uses the language default even when phoneme curves exist, since no phoneme is given.
    const SigmoidParams& curve = calibration.defaultParams;
    return roundScore(100.0 * sigmoid(curve.k * (*margin - curve.x0)));
}

}  // namespace Calibration
}  // namespace tarvello::engine
