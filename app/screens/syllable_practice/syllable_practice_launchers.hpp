#pragma once
// Runs the practice drawn from the syllable bank: "Hiragana chart" (today's kana rounds over the
// learner's kana progress), "Syllable grid" (a dozen syllables of the target language's grid) and
// "Practice syllables" (starter runs of one consonant, said on the phrase screen). Missing
// content, a failed load or a gone context give `unavailable`; an error library opened for a
// session is closed on every path.

#include <QDate>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "screens/phrase_practice/phrase_practice_launcher.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/kana_set.hpp"
#include "services/exercises/practice_attempt.hpp"
#include "services/exercises/syllable_sets.hpp"

namespace tarvello::app {

class ErrorLibrary;
class HistoryAudioPlayer;
class SentenceTakeRecorder;
class SettingsStore;

struct SyllableLaunchEnv {
    SettingsStore* settings = nullptr;
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;  // the kana progress
    AssetLoader assets;            // the content assets (and the process-wide grids) when empty
    std::function<QDate()> today;  // the local date when empty
    std::function<std::unique_ptr<HistoryAudioPlayer>()> makePlayer;  // none: the App's clip player
    // The take recorder for a language and microphone; none: the engine's phrase-take recorder.
    std::function<std::shared_ptr<SentenceTakeRecorder>(
        const QString& language, const std::optional<QString>& micId, const std::optional<QString>& micName)>
        makeRecorder;
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;
    PhrasePracticeEnv phrase;  // the starters run on the phrase screen
};

// The local date as year × 10000 + month × 100 + day.
qint64 syllableDateSeed(const QDate& day);

PracticeAttempt kanaTapAttempt(const KanaRound& round, bool correct);
PracticeAttempt kanaSpokenAttempt(const KanaRound& round, const SentenceScore& score);
PracticeAttempt syllableSpokenAttempt(const SyllableEntry& entry, const SentenceScore& score);

OutcomeFuture launchKanaPractice(QWidget* context, int count, const ExerciseSpec& spec,
                                 const SyllableLaunchEnv& env);
OutcomeFuture launchSyllablePractice(QWidget* context, int count, const QStringList& focusRows,
                                     const ExerciseSpec& spec, const SyllableLaunchEnv& env);
OutcomeFuture launchStarterPractice(QWidget* context, const QStringList& focus, int count, Seed seed,
                                    const std::optional<ExerciseSpec>& spec, const SyllableLaunchEnv& env);
// How many syllables a starter set of the focus holds in the language's grid; 0 on any failure.
QFuture<int> starterCountFor(const QString& language, const QStringList& focus,
                             const AssetLoader& assets = {});

}  // namespace tarvello::app
