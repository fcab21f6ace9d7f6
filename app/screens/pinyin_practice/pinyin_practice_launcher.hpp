#pragma once
// Runs "Learn pinyin" for a Mandarin target: the sound bank's clips and the learner's unit
// progress built into today's rounds, played on the pinyin screen inside a practice session;
// each answer updates the progress and reports one attempt. The error library is held open
// for the session and closed once on every path after it was opened, a failed load included.

#include <QDate>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "screens/pinyin_practice/pinyin_practice_screen.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/practice_attempt.hpp"

namespace tarvello::app {

class ErrorLibrary;
class NativeSynthesizer;
class SettingsStore;

struct PinyinLaunchEnv {
    SettingsStore* settings = nullptr;
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    std::function<QFuture<void>(ErrorLibrary&)> closeLibrary;  // none: the library's close
    // The language's unit progress; none: the pinyin progress store's load.
    std::function<QFuture<PinyinProgressMap>(const std::shared_ptr<ErrorLibrary>&, const QString& language)>
        loadProgress;
    std::function<QFuture<SoundBank>()> loadBank;  // none: the shipped sound bank
    std::function<std::shared_ptr<NativeSynthesizer>()> synthesizer;
    std::function<QDate()> today;  // the local date when empty
    std::function<std::shared_ptr<SentenceTakeRecorder>(
        const QString& language, const std::optional<QString>& micId, const std::optional<QString>& micName)>
        makeRecorder;
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;
    // Tests: the screen's demo reader and clip player.
    std::function<std::unique_ptr<PinyinDemoReader>()> makeDemo;
    std::function<std::unique_ptr<HistoryAudioPlayer>()> makePlayer;
};

struct PinyinLaunchArgs {
    int count = 10;
    QStringList focusPhonemes;
    std::optional<SoundBank> soundBank;  // none: loaded
    std::optional<ExerciseSpec> spec;
};

// The attempt of a listening answer; of a scored take.
PracticeAttempt pinyinHeardAttempt(const PinyinRound& round, bool correct);
PracticeAttempt pinyinSpokenAttempt(const PinyinRound& round, const SentenceScore& score);

// The demo reader over the engine's reference voice.
std::unique_ptr<PinyinDemoReader> enginePinyinDemoReader(const QString& language,
                                                         std::shared_ptr<NativeSynthesizer> synthesizer,
                                                         const SettingsStore* settings);

class PinyinPracticeLauncher {
  public:
    explicit PinyinPracticeLauncher(PinyinLaunchEnv env) : env_(std::move(env)) {}
    // Never fails: not Mandarin, no playable unit, a failed open or load give `unavailable`.
    OutcomeFuture launch(QWidget* context, PinyinLaunchArgs args = {}) const;

  private:
    PinyinLaunchEnv env_;
};

}  // namespace tarvello::app
