#include <limits>

#include "wire/recognition_records_json.hpp"
#include "wire_test_support.hpp"

namespace tarvello::engine {
namespace {

using Kind = WireCodingError::Kind;
using testing::keysOf;

TEST(Transcription, ReadsHandWrittenJsonWithCamelCaseKeys) {
    auto transcription = fromJson<Transcription>(nlohmann::json::parse(R"({
        "text": "good morning", "detectedLanguage": "en", "detectedLanguageProb": 0.97,
        "words": [{"word": "good", "start_s": 0.12, "end_s": 0.4}, {"word": "morning", "start_s": null}]})"));
    EXPECT_EQ(
        transcription,
        (Transcription{
            "good morning", {{"good", 0.12, 0.4}, {"morning", std::nullopt, std::nullopt}}, "en", 0.97}));
    EXPECT_EQ(testing::roundTrip(transcription), transcription);
    EXPECT_EQ(keysOf(toJson(transcription)),
              (std::set<std::string>{"text", "words", "detectedLanguage", "detectedLanguageProb"}));
}

TEST(Transcription, SnakeCaseLanguageKeysAreUnknownKeys) {
    auto transcription = fromJson<Transcription>(nlohmann::json::parse(
        R"({"text":"a","words":[],"detected_language":"en","detected_language_prob":0.5})"));
    EXPECT_FALSE(transcription.detectedLanguage);
    EXPECT_FALSE(transcription.detectedLanguageProb);
    EXPECT_EQ(toJson(TranscriptWord{"solo"}), nlohmann::json::parse(R"({"word":"solo"})"));
    testing::expectDecodeError<TranscriptWord>(R"({"word":["a"]})", Kind::wrongType, "word");
}

TEST(StableWordCount, CountsPiecesBetweenUnicodeWhiteSpace) {
    struct Case {
        const char* text;
        std::int64_t words;
    };
    const Case cases[] = {
        {"", 0},
        {"  \t\n\r\n \v\f", 0},
        {"one  two  \nthree\t", 3},
        {"one\r\ntwo", 2},
        {"don't well-known", 2},
        {"hello, world", 2},
        {"a,b;c", 1},
        {"no\u00A0break", 2},
        {"zero\u200Bwidth", 1},
        {"next\u0085line", 2},
        {"ogham\u1680space", 2},
        {"en\u2002em\u2003thin\u2009hair\u200A.", 5},
        {"line\u2028para\u2029graph", 3},
        {"narrow\u202Fmath\u205Fideo\u3000end", 4},
        {"\u3000\u3000", 0},
        {"cafe\u0301 au lait", 3},  // a combining mark stays in its word
        {"a \u0301b", 2},           // a space with a combining mark on it still separates
    };
    for (const auto& c : cases) EXPECT_EQ(stableWordCount(c.text), c.words) << c.text;
}

TEST(LogitsBuffer, ViewsFramesRowMajor) {
    LogitsBuffer buffer(3, 2, {0, 1, 2, 3, 4, 5});
    EXPECT_EQ(buffer.frameCount(), 3);
    EXPECT_EQ(buffer.vocabSize(), 2);
    auto last = buffer.frame(2);
    EXPECT_EQ(std::vector<float>(last.begin(), last.end()), (std::vector<float>{4, 5}));
    EXPECT_EQ(last.data(), buffer.values().data() + 4);  // a view, not a copy
    EXPECT_THROW(buffer.frame(3), std::out_of_range);
    EXPECT_THROW(buffer.frame(-1), std::out_of_range);
    EXPECT_NO_THROW(LogitsBuffer(0, 40, {}));
    EXPECT_NO_THROW(LogitsBuffer(0, 0, {}));
    buffer.setValues({6, 7, 8, 9, 10, 11});
    EXPECT_EQ(buffer.frame(0)[1], 7);
    EXPECT_THROW(buffer.setValues({1}), LogitsBufferError);
}

TEST(LogitsBuffer, RefusesAShapeThatDisagreesWithItsValues) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    EXPECT_THROW(LogitsBuffer(2, 3, std::vector<float>(5)), LogitsBufferError);
    EXPECT_THROW(LogitsBuffer(-1, 3, {}), LogitsBufferError);
    EXPECT_THROW(LogitsBuffer(3, -2, {}), LogitsBufferError);
    EXPECT_THROW(LogitsBuffer(max / 2, 3, {}), LogitsBufferError);  // the product overflows
    // A wrapped product must not pass as a small size either.
    EXPECT_THROW(LogitsBuffer(std::int64_t{1} << 32, std::int64_t{1} << 32, {}), LogitsBufferError);
}

TEST(LogitsBuffer, AReplyMustHaveAVocabularyAndIdsWithinIt) {
    std::vector<std::int32_t> ids{0, 2, 1};
    EXPECT_NO_THROW(LogitsBuffer::fromReply(3, 3, std::vector<float>(9), 0, ids));
    EXPECT_NO_THROW(LogitsBuffer::fromReply(0, 3, {}, 2, {}));
    struct Case {
        std::int64_t frames, vocab, blank;
        std::vector<std::int32_t> predicted;
        std::size_t valueCount;
    };
    const Case bad[] = {
        {0, 0, 0, {}, 0},          // no vocabulary
        {3, 3, 3, {0, 0, 0}, 9},   // blank beyond it
        {3, 3, -1, {0, 0, 0}, 9},  // negative blank
        {3, 3, 0, {0, 3, 0}, 9},   // predicted id beyond it
        {3, 3, 0, {0, -1, 0}, 9},  // negative predicted id
        {3, 3, 0, {0, 1, 2}, 8},   // values short of the shape
    };
    for (const auto& c : bad)
        EXPECT_THROW(LogitsBuffer::fromReply(c.frames, c.vocab, std::vector<float>(c.valueCount), c.blank,
                                             c.predicted),
                     LogitsBufferError)
            << c.frames << "x" << c.vocab << " blank " << c.blank;
}

}  // namespace
}  // namespace tarvello::engine
