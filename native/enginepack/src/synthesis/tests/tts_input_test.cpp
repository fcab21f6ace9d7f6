#include <gtest/gtest.h>

#include "synthesis/tts_input.hpp"

namespace tarvello::engine {
namespace {

TEST(TtsInput, ResolutionByBackend) {
    using R = TtsInputResolution;
    EXPECT_EQ(R::resolve(TtsBackend::supertonic, "həˈloʊ"),
              (R{TtsBackend::supertonic, TtsInputMode::text, false}));
    EXPECT_EQ(R::resolve(TtsBackend::piper, " \n "), (R{TtsBackend::piper, TtsInputMode::phonemes, false}));
    EXPECT_EQ(R::resolve(TtsBackend::piper, std::nullopt),
              (R{TtsBackend::piper, TtsInputMode::phonemes, false}));
    EXPECT_EQ(R::resolve(TtsBackend::kokoro, "a"), (R{TtsBackend::kokoro, TtsInputMode::phonemes, true}));
    EXPECT_EQ(R::resolve(TtsBackend::system, "a"), (R{TtsBackend::system, TtsInputMode::text, false}));
    EXPECT_EQ(TtsBackends::fromRawValue("piper"), TtsBackend::piper);
    EXPECT_EQ(TtsBackends::fromRawValue("Piper"), std::nullopt);
    EXPECT_EQ(TtsInputModes::fromRawValue("phonemes"), TtsInputMode::phonemes);
    EXPECT_EQ(TtsBackends::from(NeuralTtsModel::supertonic), TtsBackend::supertonic);
}

TEST(PhonemeCoverage, IdsWithStartEndAndPads) {
    const PhonemeCoverage::IdMap map = {{"a", {5}}, {"b", {6, 7}}, {" ", {9}}};
    using Ids = std::vector<int64_t>;
    const auto ids = [&](std::string_view text, bool pads) {
        return PhonemeCoverage::ids(text, map, 1, 2, 0, pads);
    };
    EXPECT_EQ(std::get<Ids>(ids("ab", true)), (Ids{1, 5, 0, 6, 7, 0, 2}));
    EXPECT_EQ(std::get<Ids>(ids("a b", false)), (Ids{1, 5, 9, 6, 7, 2}));
    EXPECT_EQ(std::get<Ids>(ids("", true)), (Ids{1, 2}));
    EXPECT_EQ(std::get<Ids>(PhonemeCoverage::ids("a", map, std::nullopt, std::nullopt, 0, true)),
              (Ids{5, 0}));
    const auto missing = std::get<PhonemeCoverageError>(ids("axx", true));
    EXPECT_EQ(missing, (PhonemeCoverageError{"axx", {"x"}}));
    // A decomposed accent is two scalars, looked up one by one.
    EXPECT_EQ(std::get<PhonemeCoverageError>(ids("a\u0301", true)).missing,
              std::vector<std::string>{"\u0301"});
}

TEST(PhonemeCoverage, Description) {
    EXPECT_EQ((PhonemeCoverageError{"ɾʔ", {"ɾ", "ʔ"}}).description(),
              "model cannot represent 'ɾ' (U+027E), 'ʔ' (U+0294)");
    EXPECT_EQ((PhonemeCoverageError{"x", {"\U0001F600"}}).description(),
              "model cannot represent '\U0001F600' (U+1F600)");
}

}  // namespace
}  // namespace tarvello::engine
