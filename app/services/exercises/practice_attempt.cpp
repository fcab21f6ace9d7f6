#include "services/exercises/practice_attempt.hpp"

#include "engine/dao/error_library.hpp"
#include "engine/dao/exercise_dao.hpp"

namespace tarvello::app {

QString PracticeAttempt::storedStatus() const {
    return counted ? status : QStringLiteral("insufficient");
}

NewExerciseAttempt PracticeAttempt::toNewExerciseAttempt(std::int64_t sessionId, const QDateTime& at) const {
    NewExerciseAttempt row;
    row.sessionId = sessionId;
    row.startedAt = at;
    row.status = storedStatus().toStdString();
    if (score) row.score = *score;
    row.target = target.toStdString();
    row.endedAt = at;
    if (!payload.empty()) row.payload = payload;
    return row;
}

QFuture<std::int64_t> recordPracticeAttempt(ErrorLibrary& library, std::int64_t sessionId,
                                            const PracticeAttempt& attempt, const QDateTime& at) {
    return library.recordExerciseAttempt(attempt.toNewExerciseAttempt(sessionId, at));
}

void PracticeTally::add(const PracticeAttempt& attempt) {
    ++attempts_;
    spokenMs_ += attempt.spokenMs;
    if (!outcomes_.contains(attempt.target)) order_.append(attempt.target);
    PracticeItemOutcome& item = outcomes_[attempt.target];
    if (attempt.counted) item.attempted = true;
    if (attempt.scored && attempt.score) {
        // The best score decides, with its own passed flag.
        if (!item.bestScore || *attempt.score > *item.bestScore) {
            item.bestScore = attempt.score;
            item.passed = attempt.passed;
        }
    } else {
        item.passed = item.passed || attempt.passed;
    }
}

void MistakeLog::record(const QString& itemId, bool correct) {
    if (itemId.isEmpty()) return;
    if (correct) {
        outstanding_.removeAll(itemId);
        return;
    }
    if (outstanding_.contains(itemId) || taken_.contains(itemId)) return;
    outstanding_.append(itemId);
}

QStringList MistakeLog::takeForCorrection() {
    const QStringList taken = outstanding_;
    for (const QString& id : taken) taken_.insert(id);
    outstanding_.clear();
    return taken;
}

}  // namespace tarvello::app
