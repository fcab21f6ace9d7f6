/*
 * Feeds JSONL text to EspeakJsonl::respond and checks the replies, one line of JSON per non-empty
 * input line. Bad JSON or bad encoding ends the whole call with a ProtocolError, while an eSpeak
 * NG failure becomes an error reply for its own line and the remaining lines are still answered.
 * The fixture uses the process-wide binding, and the failure test builds its own with a missing
 * library.
 */
#include "phonetics/espeak_jsonl.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace tarvello::engine {
namespace {

// Gives the line number carried by a malformed-input error, or 0 when respond accepts the input;
// the first line counts as 1, so 0 is unambiguous.
long malformedLine(std::string_view input, const EspeakPhonemizer& phonemizer) {
    try {
        EspeakJsonl::respond(input, phonemizer);
    } catch (const EspeakJsonl::ProtocolError& error) {
        EXPECT_EQ(error.kind(), EspeakJsonl::ProtocolError::Case::malformed);
        return error.line();
    }
    return 0;
}

class EspeakJsonlTest : public ::testing::Test {
  protected:
    EspeakPhonemizer real{EspeakBinding::shared()};
};

TEST_F(EspeakJsonlTest, AnswersEachNonEmptyLineInOrder) {
    EXPECT_EQ(EspeakJsonl::respond("", real), "");
    // A line holding just a carriage return or U+2028 counts as empty and gets no reply.
    EXPECT_EQ(EspeakJsonl::respond("\n\r\n\u2028\n", real), "");
    // One input mixes a CRLF ending, a blank line, an unknown key, another key order and a last
    // line without a newline.
    const std::string output = EspeakJsonl::respond(
        "{\"id\":\"a\",\"text\":\"hello world\",\"language_code\":\"en-US\",\"extra\":1}\r\n\n"
        "{\"language_code\":\"fr\",\"text\":\"\",\"id\":\"b\"}",
        real);
    const auto newline = output.find('\n');
    ASSERT_NE(newline, std::string::npos);
    const auto first = nlohmann::json::parse(output.substr(0, newline));
    EXPECT_EQ(first["id"], "a");
    ASSERT_EQ(first["tokens"].size(), 2u);
    // Checked on the raw text because parsing would hide the key order: id comes before tokens.
    EXPECT_EQ(output.substr(0, 17), "{\"id\":\"a\",\"tokens");
    EXPECT_EQ(output.substr(newline + 1), "{\"id\":\"b\",\"tokens\":[]}\n");
}

TEST_F(EspeakJsonlTest, MalformedLinesAreNumberedAmongNonEmptyLines) {
    const std::string good = R"({"id":"a","text":"x","language_code":"en"})";
    // The bad object is the sixth line of the input but the third non-empty one, so 3 is reported.
    EXPECT_EQ(malformedLine(good + "\n\n" + good + "\n\n\n{\"id\":\"c\"}\n", real), 3);
    // Spaces alone are not an empty line and fail as JSON. An empty language_code is refused too,
    // whereas the empty text above was accepted.
    const char* bad[] = {
        R"({"id":"a","text":"x","language_code":""})",
        R"({"id":1,"text":"x","language_code":"en"})",
        R"({"id":"a","language_code":"en"})",
        R"(["id","text","language_code"])",
        "   ",
        "{not json",
        R"({"id":"a","text":null,"language_code":"en"})",
    };
    for (const char* line : bad) EXPECT_EQ(malformedLine(line, real), 1) << line;
    try {
        EspeakJsonl::respond(good + "\n" + good + "\n\n" + "oops", real);
        FAIL();
    } catch (const EspeakJsonl::ProtocolError& error) {
        EXPECT_STREQ(error.what(), R"(line 3 expected {"id":...,"text":...,"language_code":...})");
    }
}

TEST_F(EspeakJsonlTest, NonUtf8InputIsRejected) {
    // A stray byte inside a string, an encoded surrogate and a sequence cut short. None of them is
    // a valid request either, so the nonUtf8 result shows that the encoding is checked before the
    // JSON.
    for (std::string input :
         {std::string("{\"id\":\"\xff\"}"), std::string("\xed\xa0\x80"), std::string("\xc3")}) {
        try {
            EspeakJsonl::respond(input, real);
            FAIL() << "expected nonUtf8";
        } catch (const EspeakJsonl::ProtocolError& error) {
            EXPECT_EQ(error.kind(), EspeakJsonl::ProtocolError::Case::nonUtf8);
            EXPECT_STREQ(error.what(), "stdin must be UTF-8 JSONL");
        }
    }
}

TEST_F(EspeakJsonlTest, EspeakFailuresBecomeErrorReplies) {
    EspeakBinding binding;
    binding.overrideDylibPath = testing::kMissingLibrary;
    const EspeakPhonemizer missing(binding);
    const std::string output = EspeakJsonl::respond(
        "{\"id\":\"a\",\"text\":\"hi\",\"language_code\":\"en\"}\n{\"id\":\"b\",\"text\":\"yo\",\"language_"
        "code\":\"de\"}",
        missing);
    // The quote before the path is escaped because the error text sits inside a JSON string. The
    // prefix ends at the path, as the loader's message after it varies.
    const std::string prefix =
        std::string("{\"error\":\"dylibNotFound(path: \\\"") + testing::kMissingLibrary;
    size_t lines = 0;
    for (size_t start = 0; start < output.size(); start = output.find('\n', start) + 1, ++lines) {
        EXPECT_EQ(output.compare(start, prefix.size(), prefix), 0) << output.substr(start);
    }
    EXPECT_EQ(lines, 2u);
    EXPECT_NE(output.find("\"id\":\"a\"}\n"), std::string::npos);
    EXPECT_EQ(output.back(), '\n');
}

}  // namespace
}  // namespace tarvello::engine
