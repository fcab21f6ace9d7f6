#include "synthesis/tts_input.hpp"

#include <algorithm>
#include <cstdio>

#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {

const char* TtsBackends::rawValue(TtsBackend backend) {
    switch (backend) {
        case TtsBackend::piper:
            return "piper";
        case TtsBackend::kokoro:
            return "kokoro";
        case TtsBackend::supertonic:
            return "supertonic";
        case TtsBackend::system:
            return "system";
    }
    return "";
}

std::optional<TtsBackend> TtsBackends::fromRawValue(std::string_view raw) {
    for (TtsBackend b : {TtsBackend::piper, TtsBackend::kokoro, TtsBackend::supertonic, TtsBackend::system})
        if (raw == rawValue(b)) return b;
    return std::nullopt;
}

bool TtsBackends::acceptsPhonemes(TtsBackend backend) {
    return backend == TtsBackend::piper || backend == TtsBackend::kokoro;
}

TtsInputMode TtsBackends::inputMode(TtsBackend backend, bool) {
    return acceptsPhonemes(backend) ? TtsInputMode::phonemes : TtsInputMode::text;
}

TtsBackend TtsBackends::from(NeuralTtsModel model) {
    switch (model) {
        case NeuralTtsModel::kokoro:
            return TtsBackend::kokoro;
        case NeuralTtsModel::piper:
            return TtsBackend::piper;
        case NeuralTtsModel::supertonic:
            return TtsBackend::supertonic;
    }
    return TtsBackend::system;
}

const char* TtsInputModes::rawValue(TtsInputMode mode) {
    return mode == TtsInputMode::phonemes ? "phonemes" : "text";
}

std::optional<TtsInputMode> TtsInputModes::fromRawValue(std::string_view raw) {
    if (raw == "phonemes") return TtsInputMode::phonemes;
    if (raw == "text") return TtsInputMode::text;
    return std::nullopt;
}

TtsInputResolution TtsInputResolution::resolve(TtsBackend backend,
                                               const std::optional<std::string>& authoredPhonemes) {
    const bool accepts = TtsBackends::acceptsPhonemes(backend);
    const bool usable = authoredPhonemes && !unicode::trimWhiteSpace(*authoredPhonemes).empty();
    return {backend, accepts ? TtsInputMode::phonemes : TtsInputMode::text, accepts && usable};
}

std::string PhonemeCoverageError::description() const {
    std::string list;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) list += ", ";
        list += "'" + missing[i] + "' (";
        bool first = true;
        for (char32_t c : unicode::toCodePoints(missing[i])) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            if (!first) list += " ";
            list += code;
            first = false;
        }
        list += ")";
    }
    return "model cannot represent " + list;
}

std::variant<std::vector<int64_t>, PhonemeCoverageError> PhonemeCoverage::ids(
    std::string_view phonemes, const IdMap& idMap, std::optional<int64_t> bos, std::optional<int64_t> eos,
    std::optional<int64_t> pad, bool insertPadAfterEach) {
    std::vector<int64_t> out;
    std::vector<std::string> missing;
    if (bos) out.push_back(*bos);
    for (char32_t c : unicode::toCodePoints(phonemes)) {
        std::string key;
        unicode::appendUtf8(key, c);
        const auto found = idMap.find(key);
        if (found == idMap.end()) {
            if (std::find(missing.begin(), missing.end(), key) == missing.end()) missing.push_back(key);
            continue;
        }
        out.insert(out.end(), found->second.begin(), found->second.end());
        if (pad && insertPadAfterEach) out.push_back(*pad);
    }
    if (!missing.empty()) return PhonemeCoverageError{std::string(phonemes), std::move(missing)};
    if (eos) out.push_back(*eos);
    return out;
}

}  // namespace tarvello::engine
