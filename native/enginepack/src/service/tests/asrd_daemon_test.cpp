// The speech supervisor's request and the Transcription it makes of a reply.
#include <gtest/gtest.h>

#include "service/asrd_daemon.hpp"

namespace tarvello::engine {
namespace {

TEST(AsrdDaemonRequest, CarriesTheRecognizerCodeAndDetectOnlyWhenAsked) {
    auto plain = AsrdDaemon::transcribeRequest("/tmp/a b.wav", "  ", false);
    EXPECT_EQ(plain.size(), 2u);  // req_id is added by the exchange
    EXPECT_EQ(plain["audio_path"], "/tmp/a b.wav");
    EXPECT_EQ(plain["language_code"], "en");
    auto detect = AsrdDaemon::transcribeRequest("/a.wav", "pt_BR", true);
    EXPECT_EQ(detect["detect_language"], true);
    EXPECT_EQ(detect["language_code"],
              AsrdDaemon::transcribeRequest("/a.wav", "pt-br", false)["language_code"]);
    EXPECT_EQ(AsrdDaemon::transcribeRequest("/a.wav", "xx-YY", false)["language_code"], "xx");
}

TEST(AsrdDaemonReply, BuildsTheTranscription) {
    struct Row {
        const char* reply;
        Transcription expected;
    } rows[] = {
        {R"({"text":"  hello there \n"})", {"hello there", {}, {}, {}}},
        {R"({"text":5,"words":[{"word":""},{"word":"a"},{"word":"b","start_s":1,"end_s":1.5},{"word":3}]})",
         {"", {{"a", {}, {}}, {"b", 1.0, 1.5}}, {}, {}}},
        {R"({"text":"x","words":[{"word":"a"},7]})", {"x", {}, {}, {}}},
        {R"({"text":"x","words":{"word":"a"},"detected_language":"de","detected_language_prob":1})",
         {"x", {}, "de", 1.0}},
        {R"({"detected_language":3,"detected_language_prob":"high"})", {"", {}, {}, {}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AsrdDaemon::transcriptionFromReply(nlohmann::json::parse(row.reply)), row.expected)
            << row.reply;
}

}  // namespace
}  // namespace tarvello::engine
