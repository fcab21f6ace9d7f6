#include "services/exercises/practice_attempt.hpp"

#include "engine/dao/error_library.hpp"
#include "engine/dao/exercise_dao.hpp"

#include <algorithm>
#include <cmath>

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
    if (expectedIpa && !expectedIpa->trimmed().isEmpty()) row.expectedIpa = expectedIpa->toStdString();
    if (actualIpa && !actualIpa->trimmed().isEmpty()) row.actualIpa = actualIpa->toStdString();
    if (!payload.empty()) row.payload = payload;
    return row;
}

QFuture<std::int64_t> recordPracticeAttempt(ErrorLibrary& library, std::int64_t sessionId,
                                            const PracticeAttempt& attempt, const QDateTime& at,
                                            std::vector<PreferenceEdit> edits) {
    return library.recordExerciseAttempt(attempt.toNewExerciseAttempt(sessionId, at), std::move(edits));
}

namespace {

void foldAttempt(PracticeItemOutcome& item, const PracticeAttempt& attempt) {
    if (attempt.counted) item.attempted = true;
    if (attempt.scored && attempt.score) {
        // The best score decides, with its own passed flag; a tie keeps the earlier attempt.
        if (!item.bestScore || *attempt.score > *item.bestScore) {
            item.bestScore = attempt.score;
            item.bestTarget = attempt.target;
            item.passed = attempt.passed;
        }
        item.scored = true;
        return;
    }
    if (attempt.scored) item.scored = true;
    // An unscored pass counts only until a score decides the item.
    if (item.bestScore) return;
    if (attempt.passed) item.passed = true;
    if (!item.bestTarget) item.bestTarget = attempt.target;
}

}  // namespace

void PracticeTally::add(const PracticeAttempt& attempt) {
    ++attempts_;
    spokenMs_ += attempt.spokenMs;
    if (attempt.payload.contains("capture_id")) ++savedTakes_;
    if (!outcomes_.contains(attempt.target)) order_.append(attempt.target);
    QHash<QString, PracticeItemOutcome>& trials = trials_[attempt.target];
    foldAttempt(trials[attempt.trial], attempt);
    // The item is its trials together: passed only when each passed, scored as their mean, so
    // that a question answered wrong weighs as much as a line said right.
    PracticeItemOutcome item;
    item.passed = true;
    int sum = 0, scoredTrials = 0;
    for (const PracticeItemOutcome& t : std::as_const(trials)) {
        item.attempted |= t.attempted;
        item.scored |= t.scored;
        item.passed &= t.passed;
        if (t.bestScore) {
            sum += *t.bestScore;
            ++scoredTrials;
        }
        if (t.bestTarget) item.bestTarget = t.bestTarget;
    }
    if (scoredTrials > 0)
        item.bestScore = static_cast<int>(std::lround(static_cast<double>(sum) / scoredTrials));
    outcomes_[attempt.target] = item;
}

int PracticeTally::credited() const {
    return static_cast<int>(std::count_if(outcomes_.cbegin(), outcomes_.cend(),
                                          [](const PracticeItemOutcome& o) { return o.attempted; }));
}

int PracticeTally::scored() const {
    return static_cast<int>(std::count_if(outcomes_.cbegin(), outcomes_.cend(),
                                          [](const PracticeItemOutcome& o) { return o.scored; }));
}

int PracticeTally::passed() const {
    return static_cast<int>(std::count_if(outcomes_.cbegin(), outcomes_.cend(),
                                          [](const PracticeItemOutcome& o) { return o.passed; }));
}

int PracticeTally::close(int threshold) const {
    return static_cast<int>(std::count_if(outcomes_.cbegin(), outcomes_.cend(), [threshold](const auto& o) {
        return o.scored && !o.passed && o.bestScore && *o.bestScore >= threshold;
    }));
}

std::optional<int> PracticeTally::meanScore() const {
    qint64 sum = 0;
    int count = 0;
    for (const PracticeItemOutcome& o : outcomes_) {
        if (!o.bestScore) continue;
        sum += *o.bestScore;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return static_cast<int>(std::lround(static_cast<double>(sum) / count));
}

std::optional<PracticeBestItem> PracticeTally::bestItem() const {
    std::optional<PracticeBestItem> best;
    for (const QString& target : order_) {
        const PracticeItemOutcome& o = outcomes_[target];
        if (!o.bestScore || (best && *o.bestScore <= best->score)) continue;
        best = PracticeBestItem{*o.bestScore, o.bestTarget.value_or(target)};
    }
    return best;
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
