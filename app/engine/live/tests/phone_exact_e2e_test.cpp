// Live scores against the refined take's, word by word: espeak-ng takes through the take's
// stream session, the real transport and host stream handler and the real `engined --stream`,
// with recogniser stand-ins that hear exactly the phones spoken (so the refined analysis of
// the whole take is the reference). Free speech and a script reading of the same sentences.
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "engine/capture/refine_steps.hpp"
#include "engine/capture/take_analysis_fields.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "engine/live/stitching.hpp"
#include "engine/live/stream_session.hpp"
#include "engine/review/live_review_transcript.hpp"
#include "testsupport/e2e/engine_bridge.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/spin.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/take_history/stored_take_parser.hpp"

namespace tarvello::app {
namespace {

const QString kSentences =
    QStringLiteral("The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore.");

bool spinLong(const std::function<bool()>& done) {
    return e2e::spinUntil(done, 200'000);
}

struct WordRow {
    QString word;
    std::optional<int> liveScore;
    QString liveHeard;
    std::optional<int> refinedScore;
    QString refinedHeard;
};

DetailTranscript transcriptOf(const StitchedResult& result, std::optional<int> cursor,
                              std::optional<QString> script) {
    LiveReviewTranscriptBuilder builder(storedTakePayloadReader());
    return builder.liveReviewTranscript(std::make_shared<TakeAnalysisFields>(takeAnalysisFieldsOf(result)),
                                        "en-US", FeedbackTolerance::balanced, cursor, std::move(script));
}

class PhoneExactTakes : public ::testing::Test {
  protected:
    // The sentences the take says; a test may say others before the take is built.
    virtual QString sentences() const { return kSentences; }

    void SetUp() override {
        ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
        ASSERT_FALSE(qEnvironmentVariable("TV_PHONE_EXACT_STAND_INS_DIR").isEmpty());
        take_ =
            e2e::buildPhoneExactTake(e2e::EnginedProcess::program(), dir_.path(), sentences(), 130, 12'000);
        ASSERT_FALSE(take_.pcm.isEmpty()) << "espeak-ng or engined --espeak-jsonl failed";
        for (const e2e::PhoneExactWord& w : take_.words)
            std::printf("take word %s /%s/ %d-%d ms\n", qPrintable(w.word), qPrintable(w.ipa), w.startMs,
                        w.endMs);
        // The chunk limits of a model pack: 4.8 s chunks (2.4 s reading a script), 400 ms overlap.
        ModelConfig config;
        config.id = "e2e";
        config.phoneme.chunkMinMs = 1800;
        config.phoneme.chunkHardCapMs = 4800;
        config.phoneme.chunkMaxMs = 7200;
        config.phoneme.overlapMs = 400;
        ModelConfig::setActive(config);
        engine_ = std::make_unique<e2e::EnginedProcess>();
        bridge_ = std::make_unique<e2e::EngineBridge>(*engine_, e2e::phoneExactEnvironment(take_.planPath));
    }

    void TearDown() override { ModelConfig::setActive(std::nullopt); }

    // The take fed live as the microphone delivers it; the final stitched result.
    StitchedResult liveTake(const std::optional<Script>& script) {
        std::shared_ptr<StreamTransport> transport = bridge_->cache.acquire();
        QFuture<void> started = transport->start();
        EXPECT_TRUE(spinLong([&] { return started.isFinished(); }));
        QFuture<std::shared_ptr<SidecarStreamSession>> opened = bridge_->client->openStream(transport);
        EXPECT_TRUE(spinLong([&] { return opened.isFinished(); }));
        if (failureOf(opened)) {
            ADD_FAILURE() << errorText(failureOf(opened)).toStdString();
            return {};
        }
        CaptureLog log([] { return std::int64_t{0}; });
        std::int64_t elapsed = 0;
        std::unique_ptr<StreamSession> session = buildTakeStreamSession(
            0, [&] { return elapsed; }, "en-US", script, analyzerOf(opened.result()), {}, Clock::system(),
            log);
        // At the microphone's pace: a script session keeps only the newest chunk when the
        // engine is behind, so faster feeding would skip audio no learner could.
        QElapsedTimer clock;
        clock.start();
        for (qsizetype at = 0; at + kLiveFrameBytes <= take_.pcm.size(); at += kLiveFrameBytes) {
            test_wait::waitUntil([&] { return clock.elapsed() >= elapsed; }, 60'000);
            session->feedFrame(take_.pcm.mid(at, kLiveFrameBytes));
            elapsed += kLiveFrameMs;
        }
        QFuture<StitchedResult> stopped = session->stop();
        EXPECT_TRUE(spinLong([&] { return stopped.isFinished(); }));
        const StitchedResult out = stopped.result();
        (void)session->close();
        QFuture<void> released = bridge_->cache.release(transport);
        EXPECT_TRUE(spinLong([&] { return released.isFinished(); }));
        return out;
    }

    // The whole take analysed once, as the refiner does it.
    StitchedResult refinedTake(const std::optional<QString>& script) {
        AnalyzeOptions options;
        options.languageCode = "en-US";
        options.preferRecognized = true;
        options.targetText = script;
        QFuture<AnalyzeResponse> analysed = bridge_->client->analyze(take_.wavPath, options);
        EXPECT_TRUE(spinLong([&] { return analysed.isFinished(); }));
        if (failureOf(analysed)) {
            ADD_FAILURE() << errorText(failureOf(analysed)).toStdString();
            return {};
        }
        const HallucinationStrip strip = stripTrailingHallucination(analysed.result(), {script});
        return stitchedResultFromAnalyzeResponse(strip.response, take_.durationMs(), "en-US");
    }

    // Prints the per-word table and checks that no live word is scored more than 5 points
    // from its refined score or shows phones other than the refined take heard in it.
    void compare(const char* name, const DetailTranscript& live, const DetailTranscript& refined) {
        std::vector<WordRow> rows;
        const qsizetype n = std::max(live.words.size(), refined.words.size());
        for (qsizetype i = 0; i < n; ++i) {
            WordRow row;
            row.word = i < refined.words.size() ? refined.words[i] : live.words[i];
            if (i < live.words.size()) {
                if (size_t(i) < live.wordScores.size()) row.liveScore = live.wordScores[size_t(i)];
                if (i < live.heardIpas.size()) row.liveHeard = live.heardIpas[i];
            }
            if (i < refined.words.size()) {
                if (size_t(i) < refined.wordScores.size()) row.refinedScore = refined.wordScores[size_t(i)];
                if (i < refined.heardIpas.size()) row.refinedHeard = refined.heardIpas[i];
            }
            rows.push_back(row);
        }
        std::printf("\n%s: %lld live words, %lld refined words\n", name, (long long)live.words.size(),
                    (long long)refined.words.size());
        std::printf(
            "| # | word | live | live heard | refined | refined heard |\n|---|---|---|---|---|---|\n");
        const auto score = [](std::optional<int> s) { return s ? std::to_string(*s) : std::string("–"); };
        int unscored = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const WordRow& r = rows[i];
            if (!r.liveScore) ++unscored;
            std::printf("| %zu | %s | %s | /%s/ | %s | /%s/ |\n", i, qPrintable(r.word),
                        score(r.liveScore).c_str(), qPrintable(r.liveHeard), score(r.refinedScore).c_str(),
                        qPrintable(r.refinedHeard));
        }
        std::printf("%s: %d of %zu words unscored live\n", name, unscored, rows.size());
        std::fflush(stdout);

        EXPECT_EQ(live.words.size(), refined.words.size()) << name;
        for (size_t i = 0; i < rows.size(); ++i) {
            const WordRow& r = rows[i];
            if (r.liveScore && r.refinedScore) {
                EXPECT_LE(std::abs(*r.liveScore - *r.refinedScore), 5)
                    << name << " word " << i << " " << r.word.toStdString();
            }
            if (!r.liveHeard.isEmpty()) {
                EXPECT_EQ(r.liveHeard, r.refinedHeard)
                    << name << " word " << i << " " << r.word.toStdString();
            }
        }
    }

    QTemporaryDir dir_;
    e2e::PhoneExactTake take_;
    std::unique_ptr<e2e::EnginedProcess> engine_;
    std::unique_ptr<e2e::EngineBridge> bridge_;
};

TEST_F(PhoneExactTakes, FreeSpeechLiveWordsScoreAsTheRefinedTake) {
    const StitchedResult live = liveTake(std::nullopt);
    const StitchedResult refined = refinedTake(std::nullopt);
    ASSERT_FALSE(refined.words.isEmpty());
    EXPECT_EQ(refined.words.size(), take_.words.size());
    compare("free speech", transcriptOf(live, std::nullopt, std::nullopt),
            transcriptOf(refined, std::nullopt, std::nullopt));
}

TEST_F(PhoneExactTakes, ScriptLiveWordsScoreAsTheRefinedTake) {
    const Script script("e2e-script", kSentences, "Fox and shells");
    const StitchedResult live = liveTake(script);
    const StitchedResult refined = refinedTake(kSentences);
    ASSERT_FALSE(refined.words.isEmpty());
    compare("script", transcriptOf(live, live.scriptCursor, kSentences),
            transcriptOf(refined, std::nullopt, kSentences));
}

// A script that ends with a phrase recognisers make up at the end of broadcasts.
class PhoneExactBroadcastEnding : public PhoneExactTakes {
  protected:
    QString sentences() const override {
        return QStringLiteral("I like my tea with milk. Thanks for watching.");
    }
};

TEST_F(PhoneExactBroadcastEnding, AScriptEndingThanksForWatchingKeepsItsWordsWhenRefined) {
    const QString script = sentences();
    const StitchedResult refined = refinedTake(script);
    EXPECT_EQ(refined.words, script.split(' '));
    ASSERT_TRUE(refined.heard && refined.heard->contains("words"));
    EXPECT_EQ(refined.heard->at("words").size(), 9u);
    // Said without a script, the same words are still taken for the recogniser's.
    EXPECT_EQ(refinedTake(std::nullopt).words.size(), 6);
}

}  // namespace
}  // namespace tarvello::app
