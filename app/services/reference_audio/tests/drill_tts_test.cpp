// Drill speech: the text a sentence is spoken as, and the player's rule that the newest request
// wins, in the drill content's language.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "engine/client/async.hpp"
#include "services/reference_audio/drill_tts.hpp"
#include "services/reference_audio/reading_speech_service.hpp"

namespace tarvello::app {
namespace {

bool spin(const std::function<bool()>& done, int ms = 3000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

DrillSentence sentence(const QString& text) {
    return {QStringLiteral("s1"), text, QString(), {}, std::nullopt};
}

TEST(DrillAudioCues, PhonePromptsRegroupIntoSpeakablePieces) {
    struct Case {
        const char* text;
        bool phonePrompt;
        QStringList pieces;
        const char* speech;
    } cases[] = {
        {"θ ɪ ŋ k", true, {"θɪ", "ŋ", "k"}, "θɪ ŋ k"},
        {"ʃ iː p", true, {"ʃiː", "p"}, "ʃiː p"},
        {"th i ng", true, {"thi", "ng"}, "thi ng"},
        {"the sea", false, {"the", "sea"}, "the sea"},
        {"a bb cccc", false, {"a", "bb", "cccc"}, "a bb cccc"},
        {"  I think this thing is thick.  ",
         false,
         {"I", "think", "this", "thing", "is", "thick."},
         "I think this thing is thick."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(looksLikePhonePrompt(QString::fromUtf8(c.text)), c.phonePrompt);
        EXPECT_EQ(drillTargetSoundPieces(sentence(QString::fromUtf8(c.text))), c.pieces);
        EXPECT_EQ(drillTargetSpeechText(sentence(QString::fromUtf8(c.text))), QString::fromUtf8(c.speech));
    }
}

struct Rig {
    struct Call {
        ReadingRequest request;
        Completer<SynthesizeResponse> reply;
    };
    std::vector<Call> calls;
    QStringList played;
    std::vector<Completer<void>> playing;

    struct Player final : DrillTtsPlayer {
        Rig* rig;
        explicit Player(Rig* r) : rig(r) {}
        QFuture<void> play(const QString& path) override {
            rig->played << path;
            rig->playing.emplace_back();
            return rig->playing.back().future();
        }
        QFuture<void> stop() override { return doneFuture(); }
    };

    std::unique_ptr<DrillTts> make(const QString& language) {
        return std::make_unique<DrillTts>(
            [this](const ReadingRequest& r) {
                calls.push_back({r, {}});
                return calls.back().reply.future();
            },
            language, [this] { return std::make_unique<Player>(this); });
    }
    void answer(std::size_t i, const QString& wav) {
        SynthesizeResponse r;
        r.wavPath = wav;
        calls[i].reply.complete(r);
    }
};

TEST(DrillTts, SpeaksInTheDrillLanguageWithTheRateClamped) {
    Rig rig;
    auto tts = rig.make(QStringLiteral("fr-FR"));
    (void)tts->speak(QStringLiteral("  Je pense  "), QStringLiteral("drill:fr-1"), 3.0);
    (void)tts->speak(QStringLiteral("Je pense"), QStringLiteral("drill:fr-1"), 0.05);
    ASSERT_EQ(rig.calls.size(), 2u);
    EXPECT_EQ(rig.calls[0].request.locale, QStringLiteral("fr-FR"));
    EXPECT_EQ(rig.calls[0].request.text, QStringLiteral("Je pense"));
    EXPECT_EQ(rig.calls[0].request.exerciseId, QStringLiteral("drill:fr-1"));
    EXPECT_EQ(rig.calls[0].request.rate, 2.0);
    EXPECT_EQ(rig.calls[1].request.rate, 0.1);
    EXPECT_FALSE(rig.calls[0].request.align);
    // Nothing to say asks for nothing.
    (void)tts->speak(QStringLiteral("   "), QStringLiteral("k"), 1.0);
    EXPECT_EQ(rig.calls.size(), 2u);
}

TEST(DrillTts, TheNewerRequestWinsAndStopAbandonsSynthesis) {
    Rig rig;
    auto tts = rig.make(QStringLiteral("en-US"));
    QFuture<void> first = tts->speak(QStringLiteral("one"), QStringLiteral("k"), 1.0);
    QFuture<void> second = tts->speak(QStringLiteral("two"), QStringLiteral("k"), 1.0);
    rig.answer(0, QStringLiteral("/tmp/one.wav"));
    rig.answer(1, QStringLiteral("/tmp/two.wav"));
    ASSERT_TRUE(spin([&] { return first.isFinished() && !rig.played.isEmpty(); }));
    EXPECT_EQ(rig.played, QStringList{QStringLiteral("/tmp/two.wav")});
    EXPECT_TRUE(tts->speaking().value());
    rig.playing.back().complete();
    ASSERT_TRUE(spin([&] { return second.isFinished(); }));
    EXPECT_FALSE(tts->speaking().value());
    ASSERT_TRUE(tts->lastResponse().value());
    EXPECT_EQ(tts->lastResponse().value()->wavPath, QStringLiteral("/tmp/two.wav"));

    QFuture<void> third = tts->speak(QStringLiteral("three"), QStringLiteral("k"), 1.0);
    (void)tts->stop();
    rig.answer(2, QStringLiteral("/tmp/three.wav"));
    ASSERT_TRUE(spin([&] { return third.isFinished(); }));
    EXPECT_EQ(rig.played.size(), 1);

    (void)tts->dispose();
    (void)tts->dispose();
    (void)tts->speak(QStringLiteral("four"), QStringLiteral("k"), 1.0);
    EXPECT_EQ(rig.calls.size(), 3u);
}

}  // namespace
}  // namespace tarvello::app
