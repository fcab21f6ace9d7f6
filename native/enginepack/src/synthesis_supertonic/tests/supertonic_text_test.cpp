#include "synthesis_supertonic/supertonic_text.hpp"

#include <gtest/gtest.h>

#include "synthesis/neural_tts_error.hpp"
#include "synthesis/neural_tts_model.hpp"

namespace tarvello::engine::SupertonicText {
namespace {

TEST(SupertonicText, LanguageTagsAndStyleIds) {
    EXPECT_EQ(languageTag("pt_BR"), "pt");
    EXPECT_EQ(languageTag(" EN-us"), "en");
    EXPECT_EQ(languageTag("zh-CN"), "na");
    // The neural route decision serves Supertonic in the languages of its tags.
    EXPECT_EQ(NeuralTtsModels::languages(NeuralTtsModel::supertonic).size(), 32u);
    EXPECT_EQ(NeuralTtsRoute::resolve("supertonic", {"de-DE", std::nullopt, "p"}, "/"),
              NeuralTtsRoute::neural(NeuralTtsModel::supertonic));
    EXPECT_EQ(NeuralTtsRoute::resolve("supertonic", {"zh-CN", std::nullopt, "p"}, "/"),
              NeuralTtsRoute::fallback("language_unsupported"));
    for (const char* ok : {"f1", "alto_2.f-b", "é"}) EXPECT_NO_THROW(validateStyleId(std::string(ok))) << ok;
    for (const char* bad : {"a/b", "a b", "", "../x"})
        EXPECT_THROW(validateStyleId(std::string(bad)), NeuralTtsError) << bad;
    try {
        validateStyleId(std::nullopt);
        FAIL();
    } catch (const NeuralTtsError& error) {
        EXPECT_EQ(error.kind(), NeuralTtsError::Case::styleUnavailable);
    }
}

TEST(SupertonicText, PreprocessingTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"Hello", "<en>Hello.</en>"},
        {"Hello!", "<en>Hello!</en>"},
        {"a , b", "<en>a, b.</en>"},
        {"", "<en></en>"},
        {"  x\t\n y  ", "<en>x y.</en>"},
        {"\u201CHi\u201D \u2014 ok", "<en>\"Hi\" - ok.</en>"},
        {"mail me@home", "<en>mail me at home.</en>"},
        {"fruit, e.g., apples", "<en>fruit, for example, apples.</en>"},
        {"a_b/c #d", "<en>a b c d.</en>"},
        {"it\u2019s ''fine''", "<en>it's'fine'</en>"},  // the space before an apostrophe goes
        {"sun \u2600 \U0001F600 smile", "<en>sun smile.</en>"},
        {"\uFB01ne", "<en>fine.</en>"},  // compatibility decomposition
        {"(done)", "<en>(done)</en>"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(preprocess(input, "en"), expected) << input;
}

TEST(SupertonicText, ChunkBoundaries) {
    EXPECT_TRUE(chunkText(" \n \r\n ", "en").empty());
    const std::string exact(300, 'a');
    EXPECT_EQ(chunkText(exact, "en"), std::vector<std::string>{exact});

    // Two sentences that fit exactly with one space share a chunk; one more character splits them.
    const std::string first = std::string(149, 'a') + ".";
    const std::string second = std::string(148, 'b') + ".";
    const std::string overflow = std::string(149, 'b') + ".";
    EXPECT_EQ(chunkText(first + " " + second + " " + second, "en").front(), first + " " + second);
    EXPECT_EQ(chunkText(first + " " + overflow, "en"), (std::vector<std::string>{first, overflow}));

    // Japanese chunks are at most 120 characters.
    const std::string ja = std::string(60, 'x') + ". " + std::string(59, 'y') + ".";  // 121 characters
    EXPECT_EQ(chunkText(ja, "ja").size(), 2u);

    // An overlong sentence loses its commas; an overlong word is cut by scalars.
    const std::string words = std::string(200, 'c') + ", " + std::string(200, 'd');
    EXPECT_EQ(chunkText(words, "en"),
              (std::vector<std::string>{std::string(200, 'c'), std::string(200, 'd')}));
    const auto cut = chunkText(std::string(650, 'e'), "en");
    EXPECT_EQ(cut,
              (std::vector<std::string>{std::string(300, 'e'), std::string(300, 'e'), std::string(50, 'e')}));

    // Paragraphs: a blank line (or one of only a tab) closes one; a single line feed does not.
    EXPECT_EQ(chunkText("one\ntwo", "en"), std::vector<std::string>{"one\ntwo"});
    EXPECT_EQ(chunkText("one\n\t\ntwo", "en"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(chunkText("one\r\ntwo", "en"), (std::vector<std::string>{"one", "two"}));
}

TEST(SupertonicText, IdsOnePerScalar) {
    std::vector<int64_t> table(65536, -1);
    for (char32_t c : U"<en>/Hi.") table[c] = static_cast<int64_t>(c) + 1000;
    const auto mapped = ids("Hi", "en", table);
    ASSERT_EQ(mapped.size(), std::string("<en>Hi.</en>").size());
    EXPECT_EQ(mapped.front(), '<' + 1000);
    EXPECT_THROW(ids("Ho", "en", table), NeuralTtsError);
    std::vector<int64_t> full(65536, 1);
    EXPECT_THROW(ids("\U00020000", "en", full), NeuralTtsError);  // beyond the table
}

}  // namespace
}  // namespace tarvello::engine::SupertonicText
