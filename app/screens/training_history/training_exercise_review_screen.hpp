#pragma once

// One stored word-practice session: how it ended, how many words were done, when and for how
// long, and one row per stored attempt; from here the learner redoes the same words, trains the
// next words of the error list, opens a word in the word coach, or goes to the history.

#include <QAbstractButton>
#include <QFuture>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/db/db_row_types.hpp"
#include "engine/takes/practice_records.hpp"
#include "screens/training_history/training_screens_env.hpp"

class QVBoxLayout;

namespace tarvello::app {

class AppLocalizations;

// Empty under a second, whole minutes + "m" from a minute, else whole seconds + "s", in the
// catalogue's language.
QString trainingDurationLabel(const AppLocalizations& texts, std::int64_t milliseconds);
// "/expected/ → /heard/", or the one present between slashes; a value that is not IPA of the
// language is left out; empty when neither stays.
QString trainingReviewIpaLine(const std::optional<std::string>& expected,
                              const std::optional<std::string>& heard, const QString& language);
// The payload's "repair_attempt_id": an integer, a real number truncated, or a text that parses.
std::optional<std::int64_t> repairAttemptIdFromPayload(const std::optional<JsonObject>& payload);
// The relative age of the end (else the start) and, with an end, the duration, joined by " · ".
QString trainingReviewMetaLine(const AppLocalizations& texts, const ExerciseSessionRow& session,
                               const QDateTime& now);

// The review's ways out; empty members take the App's (word coach, word practice).
struct TrainingReviewActions {
    std::function<void(QWidget* context, const WordRepairAttempt& attempt, const QString& native,
                       const QString& target)>
        openRepairAttempt;
    std::function<void(QWidget* context, const WordAggregate& word, const QString& native,
                       const QString& target, const std::optional<QString>& workspaceId)>
        openWordCard;
    std::function<void(QWidget* context, const QList<WordAggregate>& words, const QString& native,
                       const QString& target, const std::optional<QString>& workspaceId)>
        redo;
    std::function<void(QWidget* context, const QList<WordAggregate>& words, const QString& native,
                       const QString& target, const std::optional<QString>& workspaceId)>
        trainNext;
    std::function<void(QWidget* context)> openHistory;
};

class TrainingExerciseReviewScreen final : public QWidget {
  public:
    TrainingExerciseReviewScreen(ExerciseSessionRow session, TrainingScreensEnv env = {},
                                 TrainingReviewActions actions = {}, QWidget* parent = nullptr);
    ~TrainingExerciseReviewScreen() override;

    const ExerciseSessionRow& session() const { return session_; }
    const std::vector<ExerciseAttemptRow>& attempts() const { return attempts_; }
    bool loading() const { return loading_; }
    QFuture<void> loaded() const { return loaded_; }
    int total() const;
    QString progressText() const;
    QString targetLanguage() const;
    QString nativeLanguage() const;

    QFuture<void> openAttempt(int index);
    void openWordCard(const QString& word, const QString& expectedIpa = {}, const QString& heardIpa = {});
    void redo();
    QFuture<void> trainNextWords();

  protected:
    void showEvent(QShowEvent*) override;

  private:
    void rebuild();
    QWidget* wordsSection(QWidget* parent);

    ExerciseSessionRow session_;
    TrainingScreensEnv env_;
    TrainingReviewActions actions_;
    std::vector<ExerciseAttemptRow> attempts_;
    bool loading_ = true;
    QFuture<void> loaded_;
    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Pushes the review of `session` inside the shell's Training frame; completes when it is popped.
QFuture<void> openTrainingExerciseReview(QWidget* context, const ExerciseSessionRow& session,
                                         TrainingScreensEnv env = {});

}  // namespace tarvello::app
