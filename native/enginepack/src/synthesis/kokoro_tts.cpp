// The Kokoro voice: one ONNX model from a window of at most 512 phoneme tokens, a
// 256-value style vector and a speed to 24 kHz audio; a tokenizer.json vocabulary
// and voice files of style rows beside it.
#include <cstring>
#include <fstream>
#include <iterator>

#include "phonetics/unicode_text.hpp"
#include "synthesis/model_folder_json.hpp"
#include "synthesis/neural_session.hpp"
#include "synthesis/neural_tts.hpp"
#include "synthesis/neural_unit_rendering.hpp"

namespace tarvello::engine {

namespace {

using ort::OrtRuntime;

// Passed to the unit rendering and reported with the finished samples, so both must keep using
// this one value for durations to come out right.
constexpr double kKokoroSampleRate = 24000;
// Phoneme ids a unit may have before padding. One pad is added at each end, so 510 ids make a
// tensor of 512 tokens.
constexpr int64_t kWindowIds = 510;
constexpr std::size_t kStyleWidth = 256;
// One style row in the file: 256 floats of 4 bytes, 1024 bytes. It is both the smallest voice file
// accepted and the distance between rows.
constexpr std::size_t kRowBytes = kStyleWidth * 4;

// The size test must come first: with a text shorter than the suffix the subtraction would wrap
// and compare would throw. For "a.bin" and ".bin" the comparison starts at 5 - 4 = 1.
bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A missing file, unreadable JSON and a wrong shape all end in the same error. Entries whose value
// is not an integer are skipped instead, and an empty vocab object gives an empty map without an
// error.
std::map<std::string, int64_t> readVocabulary(const std::string& modelDir) {
    const auto fail = [] { return NeuralTtsError::modelFileMissing("kokoro tokenizer.json vocab"); };
    const std::optional<std::string> path = NeuralTts::findFile(modelDir, "tokenizer.json");
    if (!path) throw fail();
    const std::optional<nlohmann::json> json = ModelFolderJson::readObject(*path);
    if (!json) throw fail();
    const auto model = json->find("model");
    if (model == json->end() || !model->is_object()) throw fail();
    const auto vocab = model->find("vocab");
    if (vocab == model->end() || !vocab->is_object()) throw fail();
    std::map<std::string, int64_t> vocabulary;
    for (const auto& [token, value] : vocab->items())
        if (const auto id = ModelFolderJson::integer(value)) vocabulary.emplace(token, *id);
    return vocabulary;
}

// Builds the bits by shifts, so the result does not depend on the byte order of the host. The
// casts come before the shifts because a byte would otherwise be promoted to int, and shifting it
// by 24 could reach the sign bit. Bytes 00 00 80 3F give 0x3F800000, which is 1.0.
float littleEndianFloat(const unsigned char* bytes) {
    const uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Fits the tensors to whatever inputs the model describes. The element type is tested first, then
// name or shape, so an int64 input gets the tokens even if its name contains "style". Lower case
// serves the matching only; the tensor keeps the model's own spelling of the name.
std::vector<OrtRuntime::InputSpec> kokoroInputs(const std::vector<OrtRuntime::TensorInfo>& described,
                                                const std::vector<int64_t>& tokens,
                                                const std::vector<float>& style, float speed) {
    const std::vector<int64_t> tokenDims = {1, static_cast<int64_t>(tokens.size())};
    const std::vector<int64_t> styleDims = {1, static_cast<int64_t>(kStyleWidth)};
    std::vector<OrtRuntime::InputSpec> inputs;
    for (const OrtRuntime::TensorInfo& info : described) {
        const std::string name = unicode::toLower(info.name);
        if (info.isInt64()) {
            inputs.push_back(OrtRuntime::InputSpec::int64(info.name, tokenDims, tokens));
        } else if (name.find("style") != std::string::npos || name.find("ref") != std::string::npos ||
                   (!info.dims.empty() && info.dims.back() == static_cast<int64_t>(kStyleWidth))) {
            inputs.push_back(OrtRuntime::InputSpec::float32(info.name, styleDims, style));
        } else {
            // Whatever is neither int64 nor recognised as style is taken for the speed, as a
            // tensor of one element.
            inputs.push_back(OrtRuntime::InputSpec::float32(info.name, {1}, {speed}));
        }
    }
    // With no description to match against, the three inputs go out under fixed names.
    if (described.empty()) {
        inputs.push_back(OrtRuntime::InputSpec::int64("input_ids", tokenDims, tokens));
        inputs.push_back(OrtRuntime::InputSpec::float32("style", styleDims, style));
        inputs.push_back(OrtRuntime::InputSpec::float32("speed", {1}, {speed}));
    }
    return inputs;
}

// The voice file of the locale, else the first ".bin" of the folder, whole.
std::vector<unsigned char> readVoiceFile(const std::string& modelDir, std::string_view locale) {
    std::optional<std::string> path =
        NeuralTts::findFile(modelDir, NeuralTts::kokoroVoiceName(locale) + ".bin");
    if (!path) {
        // The fallback takes the first match in the order enumerate returns, whatever language
        // that voice is for.
        for (const std::string& candidate : NeuralTts::enumerate(modelDir))
            if (endsWith(candidate, ".bin")) {
                path = candidate;
                break;
            }
    }
    if (!path) throw NeuralTtsError::modelFileMissing("kokoro voice .bin");
    std::ifstream in(*path, std::ios::binary);
    if (!in) throw NeuralTtsError::modelFileMissing("kokoro voice .bin");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw NeuralTtsError::modelFileMissing("kokoro voice .bin");
    // Guarantees at least one whole row, which styleRow relies on: its clamp cannot help when
    // there are no rows.
    if (bytes.size() < kRowBytes) throw NeuralTtsError::modelFileMissing("kokoro voice .bin too small");
    return bytes;
}

// The row for a unit of tokenCount tokens, clamped to the rows the file has.
std::vector<float> styleRow(const std::vector<unsigned char>& bytes, int64_t tokenCount) {
    // The division drops an incomplete row at the end, so no read runs past the bytes.
    const auto rows = static_cast<int64_t>(bytes.size() / kRowBytes);
    // The token count is itself the row index. With 510 rows, 3 tokens take row 3, while 510
    // tokens are clamped to row 509, the last one.
    const auto row = static_cast<std::size_t>(std::max<int64_t>(0, std::min(tokenCount, rows - 1)));
    std::vector<float> style(kStyleWidth);
    for (std::size_t k = 0; k < kStyleWidth; ++k)
        style[k] = littleEndianFloat(&bytes[row * kRowBytes + k * 4]);
    return style;
}

}  // namespace

// Looks up the primary language only, so regional variants share a voice. Languages outside the
// table, English among them, get "af_heart".
std::string NeuralTts::kokoroVoiceName(std::string_view locale) {
    static const std::map<std::string, std::string> voices = {
        {"es", "ef_dora"},  {"fr", "ff_siwis"}, {"it", "if_sara"},   {"pt", "pf_dora"},
        {"hi", "hf_alpha"}, {"ja", "jf_alpha"}, {"zh", "zf_xiaobei"}};
    const auto found = voices.find(NeuralTtsModels::primaryLanguage(locale));
    return found != voices.end() ? found->second : "af_heart";
}

// Reads the whole file on each call. synthesizeKokoro calls the two helpers itself so that several
// units share one read.
std::vector<float> NeuralTts::kokoroStyleVector(const std::string& modelDir, std::string_view locale,
                                                int64_t tokenCount) {
    return styleRow(readVoiceFile(modelDir, locale), tokenCount);
}

// Model path and vocabulary are checked before the session is created. After that the unit
// rendering drives the work, calling renderUnit with the words of a unit and getting its samples
// back; an error thrown for one unit is not caught here and ends the whole call.
NeuralPcm NeuralTts::synthesizeKokoro(std::string_view text, const PronunciationTarget& target,
                                      const std::string& modelDir, std::optional<float> paceScale,
                                      const std::optional<std::string>& authoredPhonemes,
                                      const Environment& environment) {
    const std::optional<std::string> modelPath = findModelFile(modelDir);
    if (!modelPath) throw NeuralTtsError::modelFileMissing("kokoro .onnx not in " + modelDir);
    const std::map<std::string, int64_t> vocabulary = readVocabulary(modelDir);
    PhonemeCoverage::IdMap idMap;
    // The coverage lookup maps a symbol to a list of ids, so each single id is wrapped in a list
    // of one.
    for (const auto& [token, id] : vocabulary) idMap.emplace(token, std::vector<int64_t>{id});
    const auto dollar = vocabulary.find("$");
    // The id of "$" pads both ends of the token sequence; a vocabulary without it falls back to 0.
    const int64_t pad = dollar != vocabulary.end() ? dollar->second : 0;
    // The pace is split in two: speed goes into the model and also sets the phoneme budget, while
    // stretch is handed to the unit rendering.
    const NeuralUnitRendering::PaceSplit pace = NeuralUnitRendering::splitPace(paceScale);
    const std::string voiceId = kokoroVoiceName(target.locale);
    NeuralSession session(environment, *modelPath);
    // Read on the first unit (so its earlier errors still come first), then shared by all units.
    std::optional<std::vector<unsigned char>> voiceFile;

    const auto renderUnit = [&](const std::vector<std::string>& words) {
        const std::string unitText = joinWords(words);
        // Authored phonemes describe the whole text, so they count only when this unit's joined
        // words equal it exactly. Once the text is split into two units, both are phonemized from
        // their words.
        const std::optional<std::string> authored =
            unitText == text ? authoredPhonemes : std::optional<std::string>{};
        const std::string phonemes =
            TtsInputResolution::resolve(TtsBackend::kokoro, authored).usedAuthoredPhonemes
                ? unicode::trimWhiteSpace(authored.value_or(""))
                : phonemeText(environment, unitText, target);
        // Covers both sources: authored phonemes that trim to nothing and a phonemization that
        // returned nothing.
        if (phonemes.empty()) throw NeuralTtsError::phonemizationEmpty();
        auto coverage =
            PhonemeCoverage::ids(phonemes, idMap, std::nullopt, std::nullopt, std::nullopt, false);
        if (const auto* missing = std::get_if<PhonemeCoverageError>(&coverage))
            throw NeuralTtsError::phonemeCoverageIncomplete(missing->description());
        const auto& ids = std::get<std::vector<int64_t>>(coverage);
        const auto n = static_cast<int64_t>(ids.size());
        // Counted without the pads: 510 ids pass, 511 throw. A unit that is too long is refused,
        // not cut, so no speech is lost silently.
        if (n > kWindowIds)
            throw NeuralTtsError::phonemeCoverageIncomplete("phonemization needs " + std::to_string(n) +
                                                            " tokens, model window is 510");
        std::vector<int64_t> tokens;
        tokens.reserve(ids.size() + 2);
        tokens.push_back(pad);
        tokens.insert(tokens.end(), ids.begin(), ids.end());
        tokens.push_back(pad);
        if (!voiceFile) voiceFile = readVoiceFile(modelDir, target.locale);
        // The row follows the unpadded count: 3 ids make 5 tokens but select row 3.
        const std::vector<float> style = styleRow(*voiceFile, n);
        return session.runForSamples(kokoroInputs(session.inputs(), tokens, style, pace.speed));
    };
    ReferenceTts::Rendered rendered = NeuralUnitRendering::render(
        text, kKokoroSampleRate, ReferenceTts::phonemeBudget(pace.speed), pace.stretch, renderUnit);
    return {std::move(rendered.samples), kKokoroSampleRate, voiceId, std::move(rendered.segments)};
}

}  // namespace tarvello::engine
