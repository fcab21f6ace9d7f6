#pragma once
// Starts the exercises practised as one spoken take on the reading screen (today's passage, a
// warm-up cut from a passage, free speech) and the mixed checkpoint of phrases and passage
// sentences, which runs on the phrase screen. Launchers never fail: missing content, a missing
// settings store or a closed context give `unavailable`, a dismissed picker `abandoned`.

#include <QDate>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "data/prosody/records/live_result.hpp"
#include "data/prosody/scripts/bundled_script.hpp"
#include "engine/takes/take_records.hpp"
#include "screens/capture/screen/script_picker.hpp"
#include "screens/home/shell_env.hpp"
#include "screens/phrase_practice/phrase_practice_launcher.hpp"
#include "screens/reading_practice/reading_practice_screen.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/practice_attempt.hpp"

namespace tarvello::app {

// The one attempt of a saved reading or free-speech take: passed from 70, counted as work by
// the workout's effort rule (for a script, over the share of its words that were spoken).
PracticeAttempt readingTakeAttempt(const QString& label, const std::optional<Script>& script,
                                   const std::optional<Capture>& capture, const StitchedResult& result);

// The local date as one number, year × 10000 + month × 100 + day: the same text all day.
qint64 dailySeed(const QDate& date);

struct ReadingPracticeEnv {
    AssetLoader assets;  // the content assets when none
    LiveTakeFactory makeTake;
    // The script picker; showScriptPicker over the context when none. Resolves to the choice.
    std::function<QFuture<std::optional<BundledScript>>(QWidget* context, ScriptPickerSheet::Config)>
        pickScript;
    std::function<QDate()> today;  // the local date when none
    PhrasePracticeEnv phrase;      // the checkpoint's phrase screen
};

class ReadingPracticeLauncher {
  public:
    explicit ReadingPracticeLauncher(ReadingPracticeEnv env = {});
    OutcomeFuture launchPassage(QWidget* context, bool askWhichScript, const std::optional<QString>& level,
                                bool offerTextGeneration, const OpenScriptShelf& openScriptShelf,
                                const std::optional<ExerciseSpec>& spec) const;
    OutcomeFuture launchScript(QWidget* context, const QString& activitySource, const Script& script,
                               const QString& sessionMode, const std::optional<ExerciseSpec>& spec,
                               const std::optional<QString>& label = std::nullopt) const;
    OutcomeFuture launchFreeSpeech(QWidget* context,
                                   const std::optional<ExerciseSpec>& spec = std::nullopt) const;
    OutcomeFuture launchChosenWarmup(QWidget* context, int lineCount, bool offerTextGeneration,
                                     const OpenScriptShelf& openScriptShelf,
                                     const std::optional<ExerciseSpec>& spec) const;

    // The script choice: the picker's chosen text, none when dismissed.
    QFuture<std::optional<BundledScript>> askWhichScript(QWidget* context, bool offerTextGeneration,
                                                         const OpenScriptShelf& openScriptShelf) const;
    qint64 todaySeed() const;
    const ReadingPracticeEnv& env() const { return *env_; }

  private:
    OutcomeFuture run(QWidget* context, const QString& source, const QString& mode,
                      const std::optional<Script>& script, const QString& label,
                      const std::optional<ExerciseSpec>& spec) const;
    std::shared_ptr<const ReadingPracticeEnv> env_;
};

class WarmupPracticeLauncher {
  public:
    explicit WarmupPracticeLauncher(ReadingPracticeEnv env = {});
    OutcomeFuture launch(QWidget* context, bool askWhichScript, int lineCount, bool offerTextGeneration,
                         const OpenScriptShelf& openScriptShelf,
                         const std::optional<ExerciseSpec>& spec) const;

  private:
    ReadingPracticeLauncher reading_;
};

class CheckpointPracticeLauncher {
  public:
    explicit CheckpointPracticeLauncher(ReadingPracticeEnv env = {});
    OutcomeFuture launch(QWidget* context, int count, const std::optional<ExerciseSpec>& spec) const;

  private:
    ReadingPracticeLauncher reading_;
};

}  // namespace tarvello::app
