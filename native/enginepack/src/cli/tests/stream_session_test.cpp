#include "cli/stream_session.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>

#include "audio/audio_prep_error.hpp"
#include "common/base64.hpp"
#include "fake_analysis_engine.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeAnalysisEngine;

constexpr const char* kAudioB64 = "UklGRg==";  // "RIFF"

class StreamSessionTest : public ::testing::Test {
  protected:
    // Feeds the lines, returns every stdout line.
    std::vector<std::string> serve(const std::string& input,
                                   std::size_t maxRequestBytes = kMaxStreamRequestBytes) {
        std::istringstream in(input);
        std::ostringstream out, err;
        EngineIO io(in, out, err);
        StreamRunner runner(engine, true, io, staging, maxRequestBytes);
        EXPECT_EQ(runner.run(), 0);
        log = err.str();
        std::vector<std::string> lines;
        std::istringstream reader(out.str());
        for (std::string line; std::getline(reader, line);) lines.push_back(line);
        return lines;
    }
    bool stagingEmpty() const { return fs::is_empty(staging); }
    // Removes every copy of `line`; returns how many there were.
    static long takeLine(std::vector<std::string>& lines, const std::string& line) {
        const auto count = std::count(lines.begin(), lines.end(), line);
        lines.erase(std::remove(lines.begin(), lines.end(), line), lines.end());
        return count;
    }

    FakeAnalysisEngine engine;
    const tarvello::testing::TempFolder scratch{"tv-cli-stream"};
    const fs::path staging = scratch.path();
    std::string log;
};

TEST_F(StreamSessionTest, RejectedRequestsGetExactlyOneErrorLine) {
    const std::string b64 = kAudioB64;
    struct Case {
        std::string request;
        std::string line;
    } cases[] = {
        {"[1,2]",
         R"({"chunk_id":"<unknown>","error":{"code":"bad_request","message":"request was not a JSON object"},"stable_word_count":0})"},
        {"42",
         R"({"chunk_id":"<unknown>","error":{"code":"bad_request","message":"request was not a JSON object"},"stable_word_count":0})"},
        {"{not json",
         R"({"chunk_id":"<unknown>","error":{"code":"bad_request","message":"request was not a JSON object"},"stable_word_count":0})"},
        {R"({"op":"ping"})", R"({"chunk_id":"<unknown>","stable_word_count":0})"},
        {R"({"chunk_id":"c1"})",
         R"({"chunk_id":"c1","error":{"code":"bad_request","message":"audio_b64 missing or not base64"},"stable_word_count":0})"},
        {R"({"chunk_id":"c1","audio_b64":"UklG Rg=="})",
         R"({"chunk_id":"c1","error":{"code":"bad_request","message":"audio_b64 missing or not base64"},"stable_word_count":0})"},
        {R"({"chunk_id":"c2","op":"Ping"})",
         R"({"chunk_id":"c2","error":{"code":"unsupported_op","message":"op 'Ping' is not implemented"},"stable_word_count":0})"},
        {R"({"chunk_id":"c3","audio_b64":")" + b64 + R"(","denoise_level":4})",
         R"({"chunk_id":"c3","error":{"code":"unsupported_preprocessing","message":"denoise_level must be between 0 and 3"},"stable_word_count":0})"},
        {R"({"chunk_id":"c3","audio_b64":")" + b64 + R"(","denoise_level":-1})",
         R"({"chunk_id":"c3","error":{"code":"unsupported_preprocessing","message":"denoise_level must be between 0 and 3"},"stable_word_count":0})"},
        {R"({"chunk_id":"c4","audio_b64":")" + b64 + R"(","high_pass_hz":100})",
         R"({"chunk_id":"c4","error":{"code":"unsupported_preprocessing","message":"native preprocessing only supports the calibrated hp80 high-pass variant"},"stable_word_count":0})"},
        {R"({"chunk_id":"c5","audio_b64":")" + b64 + R"(","target_pronunciations":"h@loU"})",
         R"({"chunk_id":"c5","error":{"code":"bad_request","message":"target_pronunciations must be an array of strings"},"stable_word_count":0})"},
        {R"({"chunk_id":"c5","audio_b64":")" + b64 + R"(","target_pronunciations":["a",1]})",
         R"({"chunk_id":"c5","error":{"code":"bad_request","message":"target_pronunciations must be an array of strings"},"stable_word_count":0})"},
    };
    for (const auto& c : cases) {
        auto lines = serve(c.request + "\n");
        ASSERT_EQ(lines.size(), 1u) << c.request;
        EXPECT_EQ(lines[0], c.line) << c.request;
        EXPECT_TRUE(stagingEmpty()) << c.request;
    }
    EXPECT_TRUE(engine.requests.empty());
    EXPECT_TRUE(serve("\n   \n\t\n").empty());
}

// A 16 kHz mono 16-bit WAV of `seconds` of silence.
std::string silentWavB64(double seconds) {
    const auto data = static_cast<std::uint32_t>(seconds * 32000);
    std::vector<std::uint8_t> wav;
    auto text = [&](const char* s) { wav.insert(wav.end(), s, s + 4); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        wav.push_back(static_cast<std::uint8_t>(v));
        wav.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    text("RIFF"), u32(36 + data), text("WAVE"), text("fmt "), u32(16), u16(1), u16(1), u32(16000), u32(32000),
        u16(2), u16(16), text("data"), u32(data);
    wav.resize(wav.size() + data, 0);
    return common::base64Encode(wav);
}

TEST_F(StreamSessionTest, TargetsLongerThanTheAudioCanHoldAreRefusedBeforeAnalysis) {
    const std::string oneSecond = silentWavB64(1.0);
    const std::string words = [] {
        json list = json::array();
        for (int i = 0; i < 20000; ++i) list.push_back("a");
        return list.dump();
    }();
    struct Case {
        std::string audio;
        std::string extra;
        std::string refusal;  // empty: analysed
    } cases[] = {
        // A whole practice passage read in a short take is still analysed.
        {oneSecond, R"("target_text":")" + std::string(20000, 'a') + "\"", ""},
        {oneSecond, R"("target_text":")" + std::string(1 << 20, 'a') + "\"",
         "target_text is longer than the audio can hold"},
        // Code points count, not bytes: 20,000 two-byte letters are a practice text.
        {oneSecond,
         R"("target_text":")" +
             [] {
                 std::string t;
                 for (int i = 0; i < 20000; ++i) t += "\u00e9";
                 return t;
             }() +
             "\"",
         ""},
        {oneSecond, R"("target_pronunciations":)" + words,
         "target_pronunciations has more words than the audio can hold"},
        // A long take holds a long target.
        {silentWavB64(1000.0), R"("target_pronunciations":)" + words, ""},
        // An unreadable header bounds the audio by its bytes, never by nothing.
        {kAudioB64, R"("target_text":")" + std::string(40000, 'a') + "\"",
         "target_text is longer than the audio can hold"},
    };
    for (const auto& c : cases) {
        engine.requests.clear();
        auto lines = serve(R"({"chunk_id":"t","audio_b64":")" + c.audio + "\"," + c.extra + "}\n");
        ASSERT_FALSE(lines.empty());
        if (c.refusal.empty()) {
            EXPECT_EQ(engine.requests.size(), 1u) << c.extra.substr(0, 40);
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.refusal;
            EXPECT_EQ(json::parse(lines[0])["error"],
                      (json{{"code", "bad_request"}, {"message", c.refusal}}));
            EXPECT_TRUE(engine.requests.empty());
        }
        EXPECT_TRUE(stagingEmpty());
    }
}

TEST_F(StreamSessionTest, AnalyzeWritesStateProgressResultAndReadyInOrder) {
    engine.result->transcript = "hello there";
    engine.result->recognizedTranscript = "hello";
    bool stagedDuringAnalysis = false;
    engine.duringAnalysis = [&](const AnalyzeChunkRequest& request) {
        stagedDuringAnalysis = fs::exists(request.audioPath) && fs::file_size(request.audioPath) == 4;
    };
    auto lines = serve(std::string(R"({"chunk_id":"a","audio_b64":")") + kAudioB64 +
                       R"(","denoise_level":2,"edge_ms":150,"target_text":"  "})"
                       "\n"
                       R"({"chunk_id":"b","op":"ping"})"
                       "\n");
    // The ping is answered as soon as it is read, wherever the analysis is.
    EXPECT_EQ(takeLine(lines, R"({"chunk_id":"b","stable_word_count":0})"), 1);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(
        lines[0],
        R"({"chunk_id":"__engine_state__","engine_state":{"detail":"chunk a","phase":"analyzing"},"stable_word_count":0})");
    EXPECT_EQ(lines[1],
              R"({"chunk_id":"a","progress":{"ordinal":0,"stage":"decoding_audio"},"stable_word_count":0})");
    EXPECT_EQ(lines[3],
              R"({"chunk_id":"a","progress":{"ordinal":2,"stage":"scoring"},"stable_word_count":0})");
    json result = json::parse(lines[4]);
    EXPECT_EQ(result["chunk_id"], "a");
    EXPECT_EQ(result["stable_word_count"], 1);  // the recognised transcript's words
    EXPECT_EQ(result["result"]["transcript"], "hello there");
    EXPECT_EQ(lines[5],
              R"({"chunk_id":"__engine_state__","engine_state":{"phase":"ready"},"stable_word_count":0})");

    ASSERT_EQ(engine.requests.size(), 1u);
    const auto& request = engine.requests[0];
    EXPECT_TRUE(stagedDuringAnalysis);
    EXPECT_EQ(request.highPassHz, 80.0);
    EXPECT_EQ(request.denoiseLevel, 2);
    EXPECT_EQ(request.edgeLeadingMs, 0.0);  // first chunk
    EXPECT_EQ(request.edgeTrailingMs, 150.0);
    EXPECT_FALSE(request.displayTargetText);
    EXPECT_EQ(request.languageCode, "en-US");
    EXPECT_TRUE(stagingEmpty());
    EXPECT_NE(
        log.find("[engined] analyze.start chunk_id=a audio_bytes=4 final=false offset_ms=0 language=en-US"),
        std::string::npos);
}

TEST_F(StreamSessionTest, TimelineShiftsByTheChunkOffsetOrTheLiveOffset) {
    ReviewTimeline timeline;
    timeline.durationMs = 1000;
    timeline.words.push_back(ReviewTimelineWord{});
    timeline.words[0].startMs = 100;
    timeline.words[0].endMs = 400;
    engine.result->reviewTimeline = timeline;
    struct Case {
        std::string extra;
        std::optional<std::int64_t> liveOffset;
        std::int64_t start;
    } cases[] = {{R"("audio_offset_ms":2400,"is_final":true,"edge_ms":150)", std::nullopt, 2500},
                 {R"("audio_offset_ms":0)", std::nullopt, 100},
                 {R"("audio_offset_ms":2400)", 1900, 2000}};
    for (const auto& c : cases) {
        engine.result->phonemeDebug.reset();
        if (c.liveOffset)
            engine.result->phonemeDebug =
                std::map<std::string, AnyCodable>{{"live_audio_offset_ms", *c.liveOffset}};
        auto lines =
            serve(std::string(R"({"chunk_id":"t","audio_b64":")") + kAudioB64 + "\"," + c.extra + "}\n");
        ASSERT_EQ(lines.size(), 6u);
        json result = json::parse(lines[4])["result"];
        EXPECT_EQ(result["review_timeline"]["words"][0]["start_ms"], c.start) << c.extra;
    }
    // The final chunk at 2400 ms has a leading margin and no trailing one.
    EXPECT_EQ(engine.requests[0].edgeLeadingMs, 150.0);
    EXPECT_EQ(engine.requests[0].edgeTrailingMs, 0.0);
}

TEST_F(StreamSessionTest, FailuresReportStateThenErrorAndTheSessionGoesOn) {
    engine.analyzeError = "readTimeout(30.0)";
    auto lines = serve(std::string(R"({"chunk_id":"x","audio_b64":")") + kAudioB64 + "\"}\n" +
                       R"({"op":"ping","chunk_id":"p"})"
                       "\n");
    EXPECT_EQ(takeLine(lines, R"({"chunk_id":"p","stable_word_count":0})"), 1);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(
        lines[4],
        R"j({"chunk_id":"__engine_state__","engine_state":{"detail":"readTimeout(30.0)","phase":"error"},"stable_word_count":0})j");
    EXPECT_EQ(
        lines[5],
        R"j({"chunk_id":"x","error":{"code":"analyze_failed","message":"readTimeout(30.0)"},"stable_word_count":0})j");
    EXPECT_TRUE(stagingEmpty());

    engine.analyzeError.reset();
    engine.result.reset();
    lines = serve(std::string(R"({"chunk_id":"n","audio_b64":")") + kAudioB64 + "\"}\n");
    EXPECT_EQ(
        lines.back(),
        R"({"chunk_id":"n","error":{"code":"analyze_failed","message":"no result"},"stable_word_count":0})");

    engine.result = AnalyzeResult{};
    engine.result->phonemeFrameRateHz = std::numeric_limits<double>::infinity();
    lines = serve(std::string(R"({"chunk_id":"e","audio_b64":")") + kAudioB64 + "\"}\n");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(
        lines[4],
        R"({"chunk_id":"e","error":{"code":"encode_failed","message":"could not serialise AnalyzeResult"},"stable_word_count":0})");
    EXPECT_EQ(lines[5],
              R"({"chunk_id":"__engine_state__","engine_state":{"phase":"ready"},"stable_word_count":0})");
}

// A recording the engine cannot read fails its analysis alone; the engine stays ready, and only
// a failure of the engine itself reports the engine's error.
TEST_F(StreamSessionTest, ARecordingThatCannotBeReadFailsItsAnalysisAndLeavesTheEngineReady) {
    struct Case {
        std::exception_ptr failure;
        std::string message;
        std::string stateLine;
    };
    const std::string ready =
        R"({"chunk_id":"__engine_state__","engine_state":{"phase":"ready"},"stable_word_count":0})";
    const std::vector<Case> cases{
        {std::make_exception_ptr(AudioPrep::AudioPrepError::emptyAudio()), "empty audio", ready},
        {std::make_exception_ptr(AudioPrep::AudioPrepError::readFailed("unsupported channel count 3")),
         "unsupported channel count 3", ready},
        {std::make_exception_ptr(std::runtime_error("phonemeFailed(no model)")), "phonemeFailed(no model)",
         R"j({"chunk_id":"__engine_state__","engine_state":{"detail":"phonemeFailed(no model)","phase":"error"},"stable_word_count":0})j"},
    };
    for (const Case& c : cases) {
        engine.analyzeFailure = c.failure;
        auto lines = serve(std::string(R"({"chunk_id":"x","audio_b64":")") + kAudioB64 + "\"}\n");
        ASSERT_EQ(lines.size(), 6u) << c.message;
        EXPECT_EQ(lines[4], c.stateLine);
        EXPECT_EQ(lines[5], R"({"chunk_id":"x","error":{"code":"analyze_failed","message":")" + c.message +
                                R"("},"stable_word_count":0})");
        EXPECT_NE(log.find("analyze.failed chunk_id=x error=" + c.message), std::string::npos);
    }
}

TEST_F(StreamSessionTest, WarmupTargetsAndTheirLines) {
    auto lines = serve(R"({"op":"warmup","chunk_id":"w","warmup_target":"ASR"})"
                       "\n");
    ASSERT_EQ(lines.size(), 2u);  // no "ready": the phoneme recognizer is not running
    EXPECT_EQ(
        lines[0],
        R"({"chunk_id":"__engine_state__","engine_state":{"detail":"Loading local models","phase":"warming"},"stable_word_count":0})");
    EXPECT_EQ(json::parse(lines[1])["result"]["warmed_target"], "asr");
    EXPECT_EQ(engine.warmups, std::vector<std::string>{"asr"});

    lines = serve(R"({"op":"warmup","chunk_id":"w2"})"
                  "\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(
        lines[1],
        R"({"chunk_id":"__engine_state__","engine_state":{"model":"asr","phase":"warming","stage":"loading"},"stable_word_count":0})");
    EXPECT_EQ(lines[2],
              R"({"chunk_id":"__engine_state__","engine_state":{"phase":"ready"},"stable_word_count":0})");
    json reply = json::parse(lines[3]);
    EXPECT_EQ(reply["result"]["warmed_target"], "all");
    EXPECT_EQ(reply["result"]["warmed"], true);
    EXPECT_EQ(reply["result"]["model_bundle"]["brand"], "Tarvello");

    engine.warmupError = "crashedTwice";
    lines = serve(R"({"op":"warmup","chunk_id":"w3","warmup_target":"Other"})"
                  "\n");
    EXPECT_EQ(
        lines.back(),
        R"({"chunk_id":"w3","error":{"code":"warmup_failed","message":"crashedTwice"},"stable_word_count":0})");
}

TEST(EngineIOLines, LinesOverTheLimitAreSkippedWhole) {
    using Read = EngineIO::LineRead;
    const std::string wide(200000, 'w');  // spans several read blocks
    std::istringstream in("short\n\n" + wide + "\n" + std::string(300001, 'x') + "\nafter\n" + wide +
                          "x\nlast");
    std::ostringstream out, err;
    EngineIO io(in, out, err);
    const std::pair<Read, std::string> expected[] = {
        {Read::line, "short"}, {Read::line, ""},    {Read::line, wide},   {Read::tooLong, ""},
        {Read::line, "after"}, {Read::tooLong, ""}, {Read::line, "last"}, {Read::end, ""},
    };
    for (const auto& [kind, text] : expected) {
        std::string line = "stale";
        EXPECT_EQ(io.readLine(line, wide.size()), kind) << text.substr(0, 10);
        EXPECT_EQ(line, text);
    }
}

TEST_F(StreamSessionTest, AnOverlongRequestLineGetsOneErrorAndTheNextIsServed) {
    const std::string huge = R"({"chunk_id":"big","audio_b64":")" + std::string(5000, 'A') + R"("})";
    const auto lines = serve(R"({"op":"ping","chunk_id":"p1"})"
                             "\n" +
                                 huge + "\n" + R"({"op":"ping","chunk_id":"p2"})" + "\n",
                             1000);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"chunk_id":"p1","stable_word_count":0})");
    EXPECT_EQ(
        lines[1],
        R"({"chunk_id":"<unknown>","error":{"code":"bad_request","message":"request line longer than 1000 bytes"},"stable_word_count":0})");
    EXPECT_EQ(lines[2], R"({"chunk_id":"p2","stable_word_count":0})");
    EXPECT_TRUE(engine.requests.empty());
}

// Standard output that tells a waiting test when a given text has been written.
class WatchedOutput : public std::stringbuf {
  public:
    bool waitFor(const std::string& text, std::chrono::seconds limit) {
        std::unique_lock guard(lock_);
        return written_.wait_for(guard, limit, [&] { return seen_.find(text) != std::string::npos; });
    }
    std::string text() {
        std::lock_guard guard(lock_);
        return seen_;
    }

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard guard(lock_);
        seen_.append(s, static_cast<std::size_t>(n));
        written_.notify_all();
        return n;
    }
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return c;
        const char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }

  private:
    std::mutex lock_;
    std::condition_variable written_;
    std::string seen_;
};

// A ping sent during a long analysis is answered before the analysis ends; the
// warm-up and analyses after it still run one at a time in the order sent.
TEST_F(StreamSessionTest, APingIsAnsweredWhileAnAnalysisRuns) {
    WatchedOutput watched;
    std::ostream out(&watched);
    std::ostringstream err;
    bool pingAnsweredDuringAnalysis = false;
    engine.duringAnalysis = [&](const AnalyzeChunkRequest&) {
        if (engine.requests.size() == 1)
            pingAnsweredDuringAnalysis = watched.waitFor(R"("chunk_id":"p")", std::chrono::seconds(20));
    };
    std::istringstream in(std::string(R"({"chunk_id":"a1","audio_b64":")") + kAudioB64 + "\"}\n" +
                          R"({"op":"warmup","chunk_id":"w"})" + "\n" + R"({"op":"ping","chunk_id":"p"})" +
                          "\n" + R"({"chunk_id":"a2","audio_b64":")" + kAudioB64 + "\"}\n");
    EngineIO io(in, out, err);
    StreamRunner runner(engine, true, io, staging);
    EXPECT_EQ(runner.run(), 0);
    EXPECT_TRUE(pingAnsweredDuringAnalysis);

    std::vector<std::string> order;  // the chunks of the final answers, in the order written
    std::istringstream reader(watched.text());
    for (std::string line; std::getline(reader, line);) {
        const json reply = json::parse(line);
        if (reply.contains("result") || reply["chunk_id"] == "p") order.push_back(reply["chunk_id"]);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"p", "a1", "w", "a2"}));
    EXPECT_EQ(engine.warmups, (std::vector<std::string>{"all"}));
    EXPECT_TRUE(stagingEmpty());
}

}  // namespace
}  // namespace tarvello::engine
