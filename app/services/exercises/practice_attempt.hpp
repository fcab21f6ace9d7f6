#pragma once
// What every exercise reports per answered item (`PracticeAttempt`), how a session folds the
// attempts into its per-item outcomes and stores them, and the mistake log behind one
// correction round.

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/dao/prefs_dao.hpp"
#include "engine/db/db_row_types.hpp"

namespace tarvello::app {

class ErrorLibrary;
struct NewExerciseAttempt;

struct PracticeAttempt {
    // "passed", "failed", "unscored", "completed" (a reading or free-speech take) or
    // "analysis_failed".
    QString status;
    QString target;            // the item's label; outcomes are keyed by it
    std::optional<int> score;  // 0..100; perception answers 100 right, 0 wrong
    JsonObject payload;        // snake-case keys of the exercise, "evidence" among them
    bool passed = false;
    bool scored = false;
    bool counted = true;  // counts as work; stored as "insufficient" otherwise
    int spokenMs = 0;
    // What the item expected and what was heard, in IPA; none for items without them.
    std::optional<QString> expectedIpa{};
    std::optional<QString> actualIpa{};
    // Which of the item's trials the attempt answers (a liaison item's choose and say trials);
    // empty for an item of one trial. Attempts at one trial are its retries.
    QString trial{};

    // The status stored with the attempt.
    QString storedStatus() const;
    NewExerciseAttempt toNewExerciseAttempt(std::int64_t sessionId, const QDateTime& at) const;
    bool operator==(const PracticeAttempt&) const = default;
};

// "production" or "perception" under the payload key "evidence".
inline constexpr const char* kAttemptEvidenceKey = "evidence";

// Stores one attempt as the next exercise attempt row of the session, with the preference
// `edits` it leads to in the same transaction.
QFuture<std::int64_t> recordPracticeAttempt(ErrorLibrary& library, std::int64_t sessionId,
                                            const PracticeAttempt& attempt, const QDateTime& at,
                                            std::vector<PreferenceEdit> edits = {});

// The outcome of one item of a session, as its attempts left it.
struct PracticeItemOutcome {
    bool attempted = false;  // credited: at least one attempt counted
    std::optional<int> bestScore;
    bool passed = false;
    bool scored = false;  // at least one attempt was scored
    std::optional<QString> bestTarget;
    bool operator==(const PracticeItemOutcome&) const = default;
};

// The item that scored best: the first attempted among equals.
struct PracticeBestItem {
    int score = 0;
    QString target;
    bool operator==(const PracticeBestItem&) const = default;
};

// A session's running count of its attempts: how many, the learner's spoken time, and per
// item the best scored result. Once a trial of an item has a score its passed state is that of
// its best-scoring attempt; before that, any passing attempt passes it. An item passes only
// when every trial it was given passed, and scores the mean of its trials' best scores: a choose
// trial answered wrong is not made good by a say trial said right.
class PracticeTally {
  public:
    void add(const PracticeAttempt& attempt);
    int attempts() const { return attempts_; }
    qint64 spokenMs() const { return spokenMs_; }
    // Attempts whose take was stored as a capture (their payload names it).
    int savedTakes() const { return savedTakes_; }
    PracticeItemOutcome outcome(const QString& target) const { return outcomes_.value(target); }
    const QStringList& targets() const { return order_; }

    // Items by their outcome.
    int credited() const;
    int scored() const;
    int passed() const;
    // Scored, not passed, with a best score of at least `threshold`.
    int close(int threshold) const;
    // The mean of the items' best scores, halves away from zero; none without a score.
    std::optional<int> meanScore() const;
    std::optional<PracticeBestItem> bestItem() const;

  private:
    int attempts_ = 0;
    qint64 spokenMs_ = 0;
    int savedTakes_ = 0;
    QHash<QString, PracticeItemOutcome> outcomes_;
    QHash<QString, QHash<QString, PracticeItemOutcome>> trials_;  // item → trial → outcome
    QStringList order_;
};

// The items a learner got wrong in one session, for one correction round: an item taken for
// correction never becomes outstanding again.
class MistakeLog {
  public:
    void record(const QString& itemId, bool correct);
    QStringList outstanding() const { return outstanding_; }
    QStringList takeForCorrection();

  private:
    QStringList outstanding_;
    QSet<QString> taken_;
};

}  // namespace tarvello::app
