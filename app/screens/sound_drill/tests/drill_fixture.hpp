#pragma once

// A drill on a themed window: a catalogue of a few sounds, a recorder the test feeds, an engine
// analysis the test answers, speech that records its requests, and screens pushed over the drill
// kept in a list.

#include "screens/practice_session/tests/session_fixture.hpp"
#include "screens/sound_drill/drill_result_screen.hpp"
#include "screens/sound_drill/drill_screen.hpp"
#include "services/audio/tests/audio_fixture.hpp"
#include "services/reference_audio/drill_tts.hpp"
#include "services/reference_audio/reading_speech_service.hpp"

#include <QDir>
#include <QTemporaryDir>

namespace tarvello::app::drill_testing {

using session_testing::spinUntil;

inline DrillSentence sentence(const QString& id, const QString& text, const QString& ipa,
                              const QString& target) {
    return {id, text, ipa, {target}, std::nullopt};
}

inline DrillCatalog catalog(const QString& language = QStringLiteral("en-US")) {
    DrillCatalog c;
    c.language = language;
    DrillPhoneme theta{QStringLiteral("θ"), QStringLiteral("dental"), {}};
    for (int i = 0; i < 6; ++i)
        theta.sentences << sentence(QStringLiteral("th-%1").arg(i),
                                    QStringLiteral("I think this thing is thick."),
                                    QStringLiteral("aɪ θɪŋk ðɪs θɪŋ ɪz θɪk"), QStringLiteral("θ"));
    DrillPhoneme eth{QStringLiteral("ð"), QStringLiteral("dental"), {}};
    for (int i = 0; i < 4; ++i)
        eth.sentences << sentence(QStringLiteral("dh-%1").arg(i), QStringLiteral("Then they left."),
                                  QStringLiteral("ðɛn ðeɪ lɛft"), QStringLiteral("ð"));
    DrillPhoneme s{QStringLiteral("s"), QStringLiteral("sibilant"), {}};
    for (int i = 0; i < 4; ++i)
        s.sentences << sentence(QStringLiteral("s-%1").arg(i), QStringLiteral("Sit still."),
                                QStringLiteral("sɪt stɪl"), QStringLiteral("s"));
    DrillPhoneme z{QStringLiteral("z"), QStringLiteral("sibilant"), {}};
    z.sentences << sentence(QStringLiteral("z-0"), QStringLiteral("Zoos buzz."), QStringLiteral("zuz bʌz"),
                            QStringLiteral("z"));
    c.phonemes = {theta, eth, s, z};
    return c;
}

inline AnalyzeResponse analysis() {
    AnalyzeResponse r;
    return r;
}

struct DrillRig {
    QTemporaryDir dir{QDir::tempPath() + "/tv-drill-XXXXXX"};
    std::shared_ptr<testing::FakeRecorder::Shared> recorder =
        std::make_shared<testing::FakeRecorder::Shared>();
    struct Analysis {
        QString wav;
        AnalyzeOptions options;
        Completer<AnalyzeResponse> reply;
    };
    std::vector<Analysis> analyses;
    std::vector<ReadingRequest> speech;
    std::vector<QPointer<QWidget>> pushed;
    QStringList ttsLanguages;
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;

    DrillServices services() {
        DrillServices s;
        auto shared = recorder;
        s.makeRecorder = [shared] { return std::make_unique<testing::FakeRecorder>(shared); };
        s.analyze = [this](const QString& wav, const AnalyzeOptions& options) {
            analyses.push_back({wav, options, {}});
            return analyses.back().reply.future();
        };
        s.makeTts = [this](const QString& language) {
            ttsLanguages << language;
            struct Silent final : DrillTtsPlayer {
                QFuture<void> play(const QString&) override { return doneFuture(); }
                QFuture<void> stop() override { return doneFuture(); }
            };
            return std::make_unique<DrillTts>(
                [this](const ReadingRequest& r) {
                    speech.push_back(r);
                    return failedFuture<SynthesizeResponse>(
                        std::make_exception_ptr(std::runtime_error("silent")));
                },
                language, [] { return std::make_unique<Silent>(); });
        };
        s.openLibrary = openLibrary;
        s.takeFolder = dir.filePath("drills");
        s.push = [this](QWidget* from, QWidget* screen) {
            pushed.push_back(screen);
            screen->setParent(from->window());
            screen->setGeometry(from->window()->rect());
            screen->show();
            screen->raise();
        };
        s.pop = [this](QWidget*) {
            while (!pushed.empty()) {
                QPointer<QWidget> top = pushed.back();
                pushed.pop_back();
                if (top) {
                    top->hide();
                    top->deleteLater();
                    return;
                }
            }
        };
        return s;
    }
    // Feeds 100 ms of audio into the running take.
    void feed() {
        ASSERT_FALSE(recorder->emitters.empty());
        recorder->emitters.back().chunk(QByteArray(3200, '\x10'));
    }
};

}  // namespace tarvello::app::drill_testing
