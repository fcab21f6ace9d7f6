#pragma once

// Starts every session practised as a list of spoken sentences on the phrase screen: the
// phrase exercise itself (a spec turned into a phrase set) and any ready sentence set, run as
// a practice session whose answers become one attempt per scored or failed phrase.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "screens/home/shell_env.hpp"
#include "screens/phrase_practice/practice_plan_dialogs.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/phrase_bank.hpp"
#include "services/exercises/practice_attempt.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/practice/phrase_take_controller.hpp"

namespace tarvello::app {

class NativeSynthesizer;

// Runs fire-and-forget work: its failure is logged ("unawaited.failed") and goes no further.
template <typename T>
void unawaited(QFuture<T> future, const QString& what = QString()) {
    (void)future.onFailed([what] {
        CaptureLog::instance().log(QStringLiteral("unawaited.failed"), {{QStringLiteral("what"), what}});
        if constexpr (!std::is_void_v<T>) return T{};
    });
}

// The attempt of a scored phrase: "phrase_id", "coverage" (scored over prompt words, 0.0
// without words), "scored_words" and "total_words".
PracticeAttempt phraseScoredAttempt(const SentenceDrillItem& item, const SentenceScore& score);
// The attempt of a phrase whose analysis failed and which the learner skipped.
PracticeAttempt phraseAnalysisFailedAttempt(const SentenceDrillItem& item);

struct PhraseLaunchOptions {
    QString activitySource = QStringLiteral("phrase_practice");
    QString sessionKind = QStringLiteral("phrase_practice");
    QStringList targetPhonemes;
    std::optional<QString> eyebrow;
};

// What the launcher builds its screens with, from the composition root.
struct PhrasePracticeEnv {
    AssetLoader assets;  // the content assets when none
    std::function<PhraseTakeOptions()> takeOptions;
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;
    std::function<std::shared_ptr<NativeSynthesizer>()> synthesizer;
    // The plan dialog; showPhrasePracticePlan when none.
    std::function<QFuture<std::optional<PhrasePracticePlan>>(QWidget*, const PhraseBank&)> askPlan;
    // Fresh seeds for launches without one.
    std::function<qint64()> randomSeed;
};

class PhrasePracticeLauncher {
  public:
    explicit PhrasePracticeLauncher(PhrasePracticeEnv env = {});
    OutcomeFuture launch(QWidget* context, bool askPlan, int count, const QStringList& focusPhonemes,
                         Seed seed, const ExerciseSpec& spec) const;
    OutcomeFuture launchSet(QWidget* context, const SentenceDrillSet& set,
                            const std::optional<ExerciseSpec>& spec, const LauncherWorkspace& workspace,
                            const PhraseLaunchOptions& options = {}) const;

  private:
    std::shared_ptr<const PhrasePracticeEnv> env_;
};

}  // namespace tarvello::app
