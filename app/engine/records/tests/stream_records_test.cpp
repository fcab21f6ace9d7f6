/*
 * Pins the JSON form of the streaming records from both sides. Requests are filled in field by
 * field and checked for which keys they write and in what order; responses are parsed from JSON
 * literals and checked for defaults, number handling and rejected input. Key lists are compared as
 * ordered vectors, so moving a key in the writer fails a test even when the set of keys is the
 * same.
 */
#include <gtest/gtest.h>

#include "data/prosody/records/json_reading.hpp"
#include "engine/records/stream_records.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

// Works because ordered_json keeps insertion order: the list shows the order in which toJson wrote
// the keys, which a plain json object would hide by sorting them.
std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST(StreamRequestWrite, OneShotKeyOrder) {
    StreamRequest r;
    r.chunkId = "__oneshot_1__";
    r.op = "analyze";
    r.audioB64 = QByteArray("UklGRg==");
    r.isFinal = true;
    r.oneShot = true;
    const nlohmann::ordered_json out = r.toJson();
    // Five fields are set but thirteen keys come out: the other eight are written with their
    // defaults, such as the language checked below.
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{"chunk_id", "op", "audio_b64", "session_word_offset",
                                                     "is_final", "audio_offset_ms", "language_code",
                                                     "denoise_level", "edge_ms", "detect_language",
                                                     "skip_asr", "target_scored_start_word", "one_shot"}));
    EXPECT_EQ(out["one_shot"], true);
    EXPECT_EQ(out["language_code"], "en-US");
}

TEST(StreamRequestWrite, OptionalKeysOnlyWhenSet) {
    StreamRequest r;
    r.chunkId = "c";
    r.op = "analyze";
    EXPECT_FALSE(r.toJson().contains("one_shot"));
    EXPECT_FALSE(r.toJson().contains("target_pronunciations"));
    // An empty list still counts as set, so the key is written as [] where an unset list leaves it
    // out.
    r.targetPronunciations = QStringList{};
    EXPECT_EQ(r.toJson()["target_pronunciations"], nlohmann::ordered_json::array());
    r.transcriptWindow = "w";
    r.targetText = "t";
    r.highPassHz = 80.0;
    r.liveContext = json{{"session", "s"}, {"window_start", 2}};
    r.warmupTarget = "asr";
    // Optional keys take fixed places among the others, not the end: high_pass_hz sits between
    // denoise_level and edge_ms. audio_b64 and one_shot stay out because this request never sets
    // them.
    EXPECT_EQ(
        keysOf(r.toJson()),
        (std::vector<std::string>{"chunk_id", "op", "session_word_offset", "is_final", "transcript_window",
                                  "audio_offset_ms", "language_code", "target_text", "target_pronunciations",
                                  "denoise_level", "high_pass_hz", "edge_ms", "detect_language", "skip_asr",
                                  "target_scored_start_word", "live_context", "warmup_target"}));
    EXPECT_TRUE(r.toString().startsWith("StreamRequest(chunkId: c, op: analyze, audioB64: null"));
}

TEST(StreamResponseRead, Cases) {
    // The two transcript texts differ, so the check on the parsed text can tell which one was
    // used.
    const json result{
        {"transcript", "x"}, {"recognized_transcript", "heard"}, {"actual_ipa", ""}, {"expected_ipa", ""}};
    StreamResponse r = StreamResponse::fromJson(json{{"chunk_id", "a"}});
    EXPECT_EQ(r.stableWordCount, 0);
    EXPECT_FALSE(r.result || r.error);

    // A count of 3.7 is cut to 3, not rounded to 4, and a null error reads the same as a missing
    // one.
    r = StreamResponse::fromJson(
        json{{"chunk_id", "a"}, {"stable_word_count", 3.7}, {"error", nullptr}, {"result", result}});
    EXPECT_EQ(r.stableWordCount, 3);
    EXPECT_FALSE(r.error);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.result->transcript.text, "heard");  // stream results prefer the recognised words

    r = StreamResponse::fromJson(
        json{{"chunk_id", "a"}, {"error", {{"code", "bad_request"}, {"message", "m"}}}});
    EXPECT_EQ(r.error, (EngineError{"bad_request", "m"}));
    EXPECT_EQ(r.error->toString(), "EngineError(code: bad_request, message: m)");

    // Each value breaks one rule: no chunk_id, a chunk_id that is not a string, an error without
    // its message, an error that is not an object, a result that is not an object.
    const json failing[] = {
        json{{"stable_word_count", 1}},
        json{{"chunk_id", 7}},
        json{{"chunk_id", "a"}, {"error", {{"code", "bad_request"}}}},
        json{{"chunk_id", "a"}, {"error", "text"}},
        json{{"chunk_id", "a"}, {"result", json::array()}},
    };
    for (const json& line : failing)
        EXPECT_THROW(StreamResponse::fromJson(line), JsonTypeError) << line.dump();
}

TEST(StreamResponseWrite, AllFourKeysWithNulls) {
    EXPECT_EQ(StreamResponse::fromJson(json{{"chunk_id", "a"}}).toJson().dump(),
              R"({"chunk_id":"a","result":null,"stable_word_count":0,"error":null})");
}

}  // namespace
}  // namespace tarvello::app
