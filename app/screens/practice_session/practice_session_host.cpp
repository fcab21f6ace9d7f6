#include "screens/practice_session/practice_session_host.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

#include "engine/dao/error_library.hpp"
#include "engine/dao/exercise_dao.hpp"
#include "l10n/localization.hpp"
#include "screens/practice_session/debrief_copy.hpp"
#include "screens/practice_session/session_debrief_flow.hpp"
#include "services/activity/activity_hub.hpp"
#include "util/core/shared_outcome.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

// The session's books: what the view reports, kept apart from the view so that writes that
// answer after it is gone still find their row and close their handle.
struct PracticeSessionBooks {
    PracticeSessionHost::Config config;  // without the builder and the callbacks
    QDateTime startedAt;
    std::shared_ptr<ErrorLibrary> library;
    std::optional<std::int64_t> sessionId;
    bool openSettled = false;  // the row opened, or will not
    std::vector<std::function<void()>> whenOpenSettled;
    // Attempts reported before the row was open, written once it is.
    struct Unwritten {
        PracticeAttempt attempt;
        QDateTime at;
        std::vector<PreferenceEdit> edits;
        Completer<void> written;
    };
    std::vector<Unwritten> unwritten;
    PracticeTally tally;
    bool finalized = false;
};

namespace {

using Books = std::shared_ptr<PracticeSessionBooks>;

QObject* booksLoop() {
    return QCoreApplication::instance();
}

// A cancelled write would leave the books waiting forever: it answers as a failure instead.
template <typename T>
QFuture<T> booksSettled(QFuture<T> future) {
    return onCanceledOn(future, booksLoop(),
                        []() -> T { throw std::runtime_error("practice write cancelled"); });
}

void writeBooksAttempt(const Books& b, const PracticeAttempt& attempt, const QDateTime& at,
                       std::vector<PreferenceEdit> edits, Completer<void> written) {
    QFuture<std::int64_t> writing;
    try {
        writing = recordPracticeAttempt(*b->library, *b->sessionId, attempt, at, std::move(edits));
    } catch (...) {
        return written.complete();
    }
    // Unattended: a failed write is dropped and the session goes on.
    thenOn(booksSettled(writing), booksLoop(), [written](QFuture<std::int64_t>) { written.complete(); });
}

void settleBooksOpen(const Books& b) {
    b->openSettled = true;
    for (auto& u : std::exchange(b->unwritten, {})) {
        if (b->library && b->sessionId)
            writeBooksAttempt(b, u.attempt, u.at, std::move(u.edits), u.written);
        else
            u.written.complete();
    }
    const auto waiting = std::move(b->whenOpenSettled);
    b->whenOpenSettled.clear();
    for (const auto& w : waiting) w();
}

void openBooks(const Books& b) {
    const auto& open = b->config.services.openLibrary;
    if (!open) {
        settleBooksOpen(b);
        return;
    }
    QFuture<std::shared_ptr<ErrorLibrary>> opening;
    try {
        opening = open();
    } catch (...) {
        settleBooksOpen(b);
        return;
    }
    thenOn(booksSettled(opening), booksLoop(), [b](QFuture<std::shared_ptr<ErrorLibrary>> done) {
        std::shared_ptr<ErrorLibrary> library;
        try {
            library = done.result();
        } catch (...) {
        }
        if (!library) {
            settleBooksOpen(b);
            return;
        }
        const auto& c = b->config;
        NewExerciseSession row;
        row.kind = c.sessionKind.toStdString();
        const auto stored = [](const QString& s) {
            return s.isEmpty() ? std::nullopt : std::optional<std::string>(s.toStdString());
        };
        row.l2Code = stored(c.workspace.targetLanguage);
        row.plannedCount = c.itemCount;
        row.startedAt = b->startedAt;
        row.workspaceId = stored(c.workspace.key);
        row.l1Code = stored(c.workspace.nativeLanguage);
        for (const QString& label : c.itemLabels) row.words.push_back(label.toStdString());
        QFuture<std::int64_t> started;
        try {
            started = library->startExerciseSession(row);
        } catch (...) {
            (void)library->close();
            settleBooksOpen(b);
            return;
        }
        thenOn(booksSettled(started), booksLoop(), [b, library](QFuture<std::int64_t> id) {
            try {
                b->sessionId = id.result();
                b->library = library;
            } catch (...) {
                (void)library->close();
            }
            settleBooksOpen(b);
        });
    });
}

LearnerActivity booksActivity(const PracticeSessionBooks& b, const QDateTime& now, qint64 durationMs,
                              bool completed) {
    const auto& c = b.config;
    LearnerActivity a;
    a.activityKind = QStringLiteral("exercise");
    a.source = c.activitySource;
    a.at = now;
    a.seconds = static_cast<int>(durationMs / 1000);
    a.spokenMs = static_cast<int>(b.tally.spokenMs());
    a.items = b.tally.credited();
    a.itemsPassed = b.tally.passed();
    a.itemsScored = b.tally.scored();
    a.averageScore = b.tally.meanScore();
    a.tier = c.tier;
    a.targets = c.targetPhonemes;
    a.workspaceId = c.workspace.key;
    a.l2Code = c.workspace.targetLanguage;
    a.completed = completed;
    a.savedTakes = b.tally.savedTakes();
    return a;
}

void deliverBooksReceipt(const Books& b, const std::shared_ptr<QPromise<SessionRewardReceipt>>& promise,
                         SessionRewardReceipt receipt) {
    // The handle is closed before the answer; closing it leaves the shared database open, so
    // attempts reported later are still written.
    QFuture<void> closing;
    try {
        closing = b->library->close();
    } catch (...) {
        closing = QtFuture::makeReadyFuture();
    }
    thenOn(booksSettled(closing), booksLoop(), [promise, receipt](QFuture<void>) {
        promise->addResult(receipt);
        promise->finish();
    });
}

// Closes the session row by itself, then answers an empty receipt.
void closeBooksWithoutReward(const Books& b, ExerciseSessionStatus status, const QDateTime& now,
                             const std::shared_ptr<QPromise<SessionRewardReceipt>>& promise) {
    QFuture<void> finalizing;
    try {
        finalizing = b->library->finalizeExerciseSession(b->tally.attempts(), *b->sessionId, status, now);
    } catch (...) {
        deliverBooksReceipt(b, promise, {});
        return;
    }
    thenOn(booksSettled(finalizing), booksLoop(),
           [b, promise](QFuture<void>) { deliverBooksReceipt(b, promise, {}); });
}

void runBooksFinalize(const Books& b, ExerciseSessionStatus status,
                      const std::shared_ptr<QPromise<SessionRewardReceipt>>& promise) {
    if (!b->library || !b->sessionId) {
        promise->addResult(SessionRewardReceipt{});
        promise->finish();
        return;
    }
    const QDateTime now = b->config.services.clock->now();
    const bool completed = status == ExerciseSessionStatus::completed;
    const qint64 durationMs = b->startedAt.msecsTo(now);
    const int credited = b->tally.credited();
    if (credited >= 1 && durationMs >= 1000)
        ActivityHub::report(booksActivity(*b, now, durationMs, completed));
    const auto& c = b->config;
    if (!completed || credited < 1 || !c.services.account)
        return closeBooksWithoutReward(b, status, now, promise);
    // The session's closing row and its reward lines go in one transaction: a completed session
    // never lacks the lines it earned, and a rerun writes none twice.
    const std::int64_t sessionId = *b->sessionId;
    const std::int64_t doneCount = b->tally.attempts();
    const std::int64_t endedAtMs = now.toMSecsSinceEpoch();
    auto closeRow = [sessionId, doneCount, endedAtMs, status](Connection& connection) {
        ExerciseDao::finalizeSessionOn(connection, doneCount, endedAtMs, sessionId, status);
    };
    QFuture<SessionRewardReceipt> granted;
    std::shared_ptr<SessionRewardRecorder> recorder;
    try {
        recorder = std::make_shared<SessionRewardRecorder>(
            *b->library, *c.services.account, c.workspace.targetLanguage.toStdString(), c.dailyTargetMinutes,
            c.workspace.key.toStdString());
        granted = recorder->recordWithReceipt(credited, b->tally.passed(), b->tally.scored(), sessionId,
                                              b->startedAt, c.tier, closeRow);
    } catch (...) {
        return closeBooksWithoutReward(b, status, now, promise);
    }
    // The recorder is kept until its answer; when the lines could not be written the row is
    // still closed, without them.
    thenOn(booksSettled(granted), booksLoop(),
           [b, promise, recorder, status, now](QFuture<SessionRewardReceipt> r) {
               try {
                   const SessionRewardReceipt receipt = r.result();
                   deliverBooksReceipt(b, promise, receipt);
               } catch (...) {
                   closeBooksWithoutReward(b, status, now, promise);
               }
           });
}

// Once per session: after the row has opened (or failed to), so that attempts reported
// early are written before the row is closed.
QFuture<SessionRewardReceipt> finalizeBooks(const Books& b, ExerciseSessionStatus status) {
    if (b->finalized) return QtFuture::makeReadyFuture(SessionRewardReceipt{});
    b->finalized = true;
    auto promise = std::make_shared<QPromise<SessionRewardReceipt>>();
    promise->start();
    QFuture<SessionRewardReceipt> out = promise->future();
    if (b->openSettled)
        runBooksFinalize(b, status, promise);
    else
        b->whenOpenSettled.push_back([b, status, promise] { runBooksFinalize(b, status, promise); });
    return out;
}

}  // namespace

PracticeSessionHost::PracticeSessionHost(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), books_(std::make_shared<PracticeSessionBooks>()) {
    setObjectName(QStringLiteral("practice-session-host"));
    if (!config_.services.clock) config_.services.clock = &Clock::system();
    books_->config = config_;
    books_->config.builder = {};
    books_->config.onComplete = {};
    books_->config.onDebriefAction = {};
    books_->startedAt = config_.services.clock->now();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (config_.builder) {
        screen_ = config_.builder(this, *this);
        if (screen_) layout->addWidget(screen_);
    }
    openBooks(books_);
}

PracticeSessionHost::~PracticeSessionHost() {
    if (!completed_) (void)finalizeBooks(books_, ExerciseSessionStatus::abandoned);
}

const PracticeTally& PracticeSessionHost::tally() const {
    return books_->tally;
}

std::optional<std::int64_t> PracticeSessionHost::sessionId() const {
    return books_->sessionId;
}

QDateTime PracticeSessionHost::startedAt() const {
    return books_->startedAt;
}

QFuture<void> PracticeSessionHost::recordAttempt(const PracticeAttempt& attempt,
                                                 std::vector<PreferenceEdit> edits) {
    books_->tally.add(attempt);
    const QDateTime at = config_.services.clock->now();
    Completer<void> written;
    if (books_->library && books_->sessionId)
        writeBooksAttempt(books_, attempt, at, std::move(edits), written);
    else if (!books_->openSettled)
        books_->unwritten.push_back({attempt, at, std::move(edits), written});
    else
        written.complete();
    return written.future();
}

void PracticeSessionHost::complete() {
    if (completed_) return;
    completed_ = true;
    if (config_.onComplete) config_.onComplete();
    thenOn(finalizeBooks(books_, ExerciseSessionStatus::completed), this,
           [this](QFuture<SessionRewardReceipt> done) {
               SessionRewardReceipt receipt;
               try {
                   receipt = done.result();
               } catch (...) {
               }
               receipt_ = receipt;
               if (!receipt.grantedLines.empty()) {
                   rewards_ = practiceRewardsFromLedger(AppLocalizations::of(this), receipt.grantedLines);
                   emit rewardsChanged();
               }
               if (endingWaits_) {
                   endingWaits_ = false;
                   debrief(receipt);
               }
           });
}

void PracticeSessionHost::finish() {
    complete();
    if (endingShown_) return;
    endingShown_ = true;
    if (receipt_)
        debrief(*receipt_);
    else
        endingWaits_ = true;
}

SessionDebriefFacts PracticeSessionHost::debriefFacts(const SessionRewardReceipt& receipt) const {
    const PracticeTally& t = books_->tally;
    SessionDebriefFacts f;
    f.credited = t.credited();
    f.passed = t.passed();
    f.scored = t.scored();
    f.close = t.close(config_.feedbackThreshold);
    f.averageScore = t.meanScore();
    if (const auto best = t.bestItem()) {
        f.bestScore = best->score;
        f.bestTarget = best->target.toStdString();
    }
    f.spokenSeconds = debriefSpokenSeconds(t.spokenMs());
    f.rewardLines = receipt.grantedLines;
    f.multiplier = receipt.reward.multiplier;
    f.streakDays = receipt.streakDays;
    f.firstSessionToday = receipt.firstSessionToday;
    f.dailyGoalReached = dailyGoalMilestone(receipt.grantedLines).has_value();
    f.todayMinutes = receipt.todayMinutes;
    f.dailyTargetMinutes = receipt.dailyTargetMinutes;
    if (config_.spec && !config_.spec->isStandalone())
        f.sitting = DebriefSitting{config_.spec->sessionIndex, config_.spec->sessionCount};
    f.canTryAgain = config_.offersRetry;
    f.counted = f.credited > 0;
    f.seed = (books_->startedAt.toMSecsSinceEpoch() * 1000) & 0x3FFFFFFF;
    return f;
}

void PracticeSessionHost::debrief(const SessionRewardReceipt& receipt) {
    // After the frame that finished the session, and only while the host is still shown.
    QTimer::singleShot(0, this, [this, receipt] {
        QPointer<PracticeSessionHost> self(this);
        thenOn(showSessionDebrief(this, debriefFacts(receipt), config_.navItem), this,
               [self](QFuture<std::optional<DebriefAction>> chosen) {
                   if (!self) return;
                   std::optional<DebriefAction> action;
                   try {
                       action = chosen.result();
                   } catch (...) {
                   }
                   const DebriefAction a = action.value_or(DebriefAction::review);
                   if (self->config_.onDebriefAction) self->config_.onDebriefAction(a);
                   if (self) (void)performDebriefAction(self, a);
               });
    });
}

}  // namespace tarvello::app
