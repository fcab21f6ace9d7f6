/*
 * Checks how calibration curves are loaded, looked up and applied to raw values. A document is
 * decoded strictly, in the current layout or the older v1 one, while the loading path above the
 * decoder answers a missing or broken document with the compiled-in table and a warning. Lookup
 * then narrows from model to language to phoneme, with a default at each step, and the chosen
 * curve turns a value into a score from 0 to 100. Warnings go to a stream the test passes in, so
 * their exact text can be compared.
 */
#include "scoring/calibration.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "scoring/calibration_data.hpp"
#include "testsupport/build_tree.hpp"

namespace tarvello::engine {
namespace {

// Both warnings end in this text. It must stay above kWarning, because globals in one source file
// are initialised in the order they are defined.
const std::string kFallbackTail =
    "falling back to compiled-in CalibrationData. Scores may run on stale curves \xE2\x80\x94 verify the "
    "resource "
    "is packaged for this build.\n";
const std::string kWarning =
    "[calibration] WARNING: bundled calibration.json resource not found; " + kFallbackTail;

// Takes only the decoder's own reason, and adds the "calibration: " prefix that the full message
// carries.
std::string decodeWarning(const std::string& error) {
    return "[calibration] WARNING: bundled calibration.json does not decode (calibration: " + error + "); " +
           kFallbackTail;
}

TEST(Calibration, CompiledInCurvesByModelAndLanguage) {
    std::ostringstream warnings;
    // No document stands for a resource that was not found, which is a different warning from one
    // that does not decode.
    const CalibrationConfig config = Calibration::fromDocument(std::nullopt, warnings);
    EXPECT_EQ(warnings.str(), kWarning);
    EXPECT_EQ(config.models.size(), 8u);
    EXPECT_EQ(config.defaultModel, CalibrationConfig::defaultModelKey);

    const LanguageCalibration de = config.resolve(std::string("int8"), "de");
    EXPECT_EQ(de.defaultParams, (SigmoidParams{-4.8055244652, 0.3279439667666}));
    // A value equal to the curve's x0 sits at the sigmoid's midpoint, 0.5, and so scores 50
    // whatever the slope k.
    EXPECT_EQ(Calibration::applyPhoneme(-4.8055244652, "a", de), 50);

    const LanguageCalibration en = config.resolve(std::string("wav2vec2-lv-60-espeak-cv-ft.onnx.int8"), "en");
    EXPECT_EQ(en.source, "fallback");
    EXPECT_EQ(en.defaultParams, (SigmoidParams{1.2342692051, 0.7702104395}));
    EXPECT_EQ(config.resolve(std::nullopt, "es").source, "weak-perphoneme:native-nonnative:heroico");
    EXPECT_EQ(config.resolve(std::string("wav2vec2-lv-60-espeak-cv-ft.onnx.fp32"), "es").source,
              "weak-perphoneme:native-bootstrap:curated");
    // A key the table lacks gives the default model.
    EXPECT_EQ(config.forModel(std::string("other.hp80")), config.models.at(config.defaultModel));
}

TEST(Calibration, ShippedResourceMatchesTheCompiledInTable) {
    // Decoded strictly: a broken file must fail here, not fall back to the very table it is compared with.
    std::ifstream in(tarvello::testing::sourcePath("native/enginepack/resources/calibration.json"),
                     std::ios::binary);
    // ASSERT stops the test here, so a missing file is not reported a second time as a decoding
    // error.
    ASSERT_TRUE(in) << "calibration.json is missing from the resources";
    // The braces keep this from being parsed as a function declaration, which parentheses around
    // the two iterators could be.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(decodeCalibrationText(text).models, CalibrationData::models());
}

TEST(Calibration, CurrentLayoutNormalisesShortKeys) {
    // The short names are replaced both as a key under models and as the value of default_model,
    // so a lookup by the full key finds the entry.
    const auto config = decodeCalibrationText(R"({"models": {"int8": {"default": {"x0": 2, "k": 1}}},
                                                  "default_model": "fp16"})");
    EXPECT_TRUE(config.models.contains(std::string(CalibrationConfig::defaultModelKey)));
    EXPECT_EQ(config.defaultModel, CalibrationConfig::fp16ModelKey);
    EXPECT_EQ(config.notes, "");
    const auto plain = decodeCalibrationText(R"({"models": {}})");
    EXPECT_EQ(plain.defaultModel, CalibrationConfig::defaultModelKey);
    // With no models at all the lookup still gives a curve, x0 = 1 and k = 1, rather than
    // throwing.
    EXPECT_EQ(plain.forModel(std::nullopt).defaultParams, (SigmoidParams{1, 1}));
    // Wrong types are refused, not converted: notes must be text, and the x0 "1" is not read as a
    // number.
    EXPECT_THROW(decodeCalibrationText(R"({"models": {}, "notes": 3})"), CalibrationDecodingError);
    EXPECT_THROW(decodeCalibrationText(R"({"models": {"m": {"default": {"x0": "1", "k": 1}}}})"),
                 CalibrationDecodingError);
}

TEST(Calibration, V1LayoutIsMigrated) {
    // The v1 layout has no models level, so its curves become one entry under the default model
    // key.
    const auto config = decodeCalibrationText(R"({"default": {"x0": 1.5, "k": 0.8},
        "per_language": {"de": {"x0": -4, "k": 0.3}}, "per_phoneme": {"a": {"x0": 0.5, "k": 2}}, "notes": "old"})");
    ASSERT_EQ(config.models.size(), 1u);
    const ModelCalibration& model = config.models.at(std::string(CalibrationConfig::defaultModelKey));
    EXPECT_EQ(model.defaultParams, (SigmoidParams{1.5, 0.8}));
    EXPECT_EQ(model.perLanguage.at("de").defaultParams, (SigmoidParams{-4, 0.3}));
    // The document names only de, yet en exists after migration: it takes the document's default
    // curve and receives the per-phoneme curves.
    EXPECT_EQ(model.perLanguage.at("en").defaultParams, (SigmoidParams{1.5, 0.8}));
    EXPECT_EQ(model.perLanguage.at("en").perPhoneme.at("a"), (SigmoidParams{0.5, 2}));
    EXPECT_EQ(config.notes, "old (migrated from v1)");

    // A v1 document without a default cannot be migrated. Through fromDocument that becomes a
    // warning with the reason and the compiled-in models, not an exception.
    std::ostringstream warnings;
    const auto fallback = Calibration::fromDocument(std::string(R"({"per_language": {}})"), warnings);
    EXPECT_EQ(warnings.str(), decodeWarning("v1 document has no \"default\""));
    EXPECT_EQ(fallback.models, CalibrationData::models());
}

TEST(Calibration, FallbackWarningIsWrittenOncePerSource) {
    std::ostringstream warnings;
    int reads = 0;
    // The reader and the stream are plain unsynchronised objects, so this test relies on the
    // source loading once, however many threads ask for the config.
    const CalibrationSource source(
        [&] {
            ++reads;
            return std::optional<std::string>("not json");
        },
        warnings);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { source.config(); });
    // All threads are joined before reads and the warnings are looked at. The further call after
    // them shows that a later request does not load again either.
    for (auto& thread : threads) thread.join();
    source.config();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(warnings.str(), decodeWarning("document is not JSON"));
}

TEST(Calibration, PhonemeLookupRules) {
    LanguageCalibration language{{0, 1}, {}, ""};
    const SigmoidParams stressed{1, 1}, plain{2, 1}, joined{3, 1}, stressedJoined{4, 1}, hyphenKey{5, 1};
    // The literals are split after the stress mark because a hex escape takes in every hex digit
    // that follows: written together, the a would become part of \x88.
    language.perPhoneme = {{"\xCB\x88"
                            "a",
                            stressed},
                           {"a", plain},
                           {"ab", joined},
                           {"\xCB\x88"
                            "ab",
                            stressedJoined},
                           {"c-d", hyphenKey}};
    struct Case {
        const char* ipa;
        SigmoidParams expected;
    };
    // An exact stressed key wins, and a mark without its own key falls back to the bare phoneme.
    // Hyphens are dropped before the lookup, so "a-b" finds "ab", while "c-d" is sought as "cd"
    // and gets the default even though a key "c-d" exists.
    const std::vector<Case> cases{
        {"\xCB\x88"
         "a",
         stressed},
        {"\xCB\x8C"
         "a",
         plain},
        {"a-b", joined},
        {"\xCB\x88"
         "a-b",
         stressedJoined},
        {"c-d", {0, 1}},
        {"z", {0, 1}},
        {"\xCB\x88"
         "z",
         {0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(language.forPhoneme(c.ipa), c.expected) << c.ipa;
    // With the stressed joined key gone, the same phoneme loses its mark as well as its hyphen and
    // lands on "ab".
    language.perPhoneme.erase(
        "\xCB\x88"
        "ab");
    EXPECT_EQ(language.forPhoneme("\xCB\x88"
                                  "a-b"),
              joined);
}

TEST(Calibration, RoundScoreAndFormulas) {
    // Halves round up, so 0.5 gives 1 where rounding to even would give 0, and results are held
    // within 0 and 100.
    EXPECT_EQ(Calibration::roundScore(99.5), 100);
    EXPECT_EQ(Calibration::roundScore(99.49), 99);
    EXPECT_EQ(Calibration::roundScore(-3), 0);
    EXPECT_EQ(Calibration::roundScore(250), 100);
    EXPECT_EQ(Calibration::roundScore(0.5), 1);
    // e^-800 is smaller than any double can hold, so the far tail has to come out as 0, not NaN.
    EXPECT_DOUBLE_EQ(Calibration::sigmoid(-800), 0);
    const LanguageCalibration language{{1, 1}, {}, ""};
    EXPECT_EQ(Calibration::applyAggregate(1.0, language), 50);
    // An infinite or absent value has no score, which is kept apart from a score of 0.
    EXPECT_EQ(Calibration::applyAggregate(std::numeric_limits<double>::infinity(), language), std::nullopt);
    EXPECT_EQ(Calibration::applyPhoneme(std::nullopt, "a", language), std::nullopt);
}

TEST(Calibration, EncodingRoundTripsTheCurrentLayout) {
    std::ostringstream warnings;
    const CalibrationConfig config = Calibration::fromDocument(std::nullopt, warnings);
    const auto json = toJson(config);
    // The per-phoneme key is looked for by name as well, since a round trip alone would not show
    // how the encoder spells it.
    EXPECT_TRUE(json.at("models").begin()->at("per_language").begin()->contains("per_phoneme"));
    EXPECT_EQ(decodeCalibrationConfig(json), config);
}

}  // namespace
}  // namespace tarvello::engine
