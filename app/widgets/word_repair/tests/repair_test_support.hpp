/*
 * Stands in for the microphone and the scorer, so a test decides when and how each recorder call
 * ends. Calls are counted or stored first, then answered from switches and queues set beforehand:
 * a held call returns a future the test completes later, and a stop that is not held hands out the
 * next queued analysis. A subscriber to the level stream is kept in a plain function, which the
 * test calls to feed loudness or finds empty when nobody listens. The helpers below build the
 * analyses for that queue and the audio files they point to.
 */
#pragma once

// For the repair panel's tests only: a recorder the test drives (starts and stops held or
// failed on demand, its level stream fed by hand) and analyses of a heard, a slipped and a
// silent take of a word.

#include "engine/client/async.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"
#include "widgets/word_repair/single_word_repair_panel.hpp"

#include <QRegularExpression>
#include <QStringList>

#include <deque>

namespace tarvello::app::repair_testing {

inline const QString kCat = QStringLiteral("k æ t");

class FakeTakeRecorder final : public WordRepairTakeRecorder {
  public:
    std::vector<WordRepairPrompt> starts;
    int stops = 0;
    int cancels = 0;
    bool failStart = false;
    bool holdStart = false;
    bool holdStop = false;
    std::optional<Completer<void>> heldStart;
    // One completer per held stop, so an old stop can still be answered after the panel has given
    // up on it.
    std::vector<Completer<WordAttemptAnalysis>> heldStops;
    std::deque<WordAttemptAnalysis> takes;  // what the stops return, in order
    std::function<void(double)> levels;

    QFuture<void> start(const WordRepairPrompt& prompt) override {
        starts.push_back(prompt);
        // Checked before holdStart, so failing wins when both are set. The prompt is already
        // stored, so failed starts count too.
        if (failStart)
            return failedFuture<void>(std::make_exception_ptr(std::runtime_error("no microphone")));
        if (!holdStart) return doneFuture();
        heldStart.emplace();
        return heldStart->future();
    }
    QFuture<WordAttemptAnalysis> stop() override {
        ++stops;
        if (holdStop) {
            heldStops.emplace_back();
            return heldStops.back().future();
        }
        // A stop with nothing queued fails, so a test that forgot its take ends in an error and
        // not with a blank analysis.
        if (takes.empty())
            return failedFuture<WordAttemptAnalysis>(
                std::make_exception_ptr(std::runtime_error("not recording")));
        WordAttemptAnalysis a = takes.front();
        takes.pop_front();
        return QtFuture::makeReadyFuture(a);
    }
    QFuture<void> cancel() override {
        ++cancels;
        return doneFuture();
    }
    LevelStream amplitude() override {
        return LevelStream([this](LevelStream::Listener l) {
            levels = l.onLevel;
            // Ending the subscription empties levels, which tests read as a disarmed auto-stop. It
            // captures this, so the recorder must outlive the subscription.
            return Subscription([this] { levels = nullptr; });
        });
    }
};

// A take of `expected` heard as `heard`, every phone at `score`, with a real WAV at `wav`.
inline WordAttemptAnalysis takeOf(const QString& expected, const QString& heard, int score,
                                  const QString& wav) {
    WordAttemptAnalysis a;
    a.expectedIpa = expected.toStdString();
    a.heardIpa = heard.toStdString();
    a.scoreable = true;
    a.score = score;
    a.audioPath = wav.toStdString();
    const QStringList phones = expected.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QStringList said = heard.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    int at = 200;
    for (qsizetype i = 0; i < phones.size(); ++i) {
        // The alignment carries the heard phone, or the expected one where heard is shorter, while
        // the score is filed under the expected phone. For "k æ t" heard as "k ɛ t", the second
        // alignment says ɛ and its score belongs to æ. Phones follow one another from 200 ms:
        // 200–290, 290–380, 380–470.
        const QString ipa = i < said.size() ? said[i] : phones[i];
        a.phonemes.append(
            PhonemeAlignment{.wordIndex = 0, .ipa = ipa, .startMs = at, .endMs = at + 90, .score = score});
        a.phonemeScores[phones[i].toStdString()] = score;
        at += 90;
    }
    return a;
}

// Heard IPA, score and phones all stay unset.
inline WordAttemptAnalysis silentTake(const QString& expected, const QString& wav) {
    WordAttemptAnalysis a;
    a.expectedIpa = expected.toStdString();
    a.scoreable = false;
    a.audioPath = wav.toStdString();
    a.quality = RecordingQuality::silent;
    return a;
}

inline QString takeWav(const QString& dir, const QString& name) {
    return testing::writeFile(dir + QLatin1Char('/') + name + QStringLiteral(".wav"),
                              testing::toneWav(200, 400, 200));
}

}  // namespace tarvello::app::repair_testing
