/*
 * Keeps a process-wide list of open sessions and settles whether the caller may leave them. A
 * leave request copies the list newest first, lets at most one session ask, and then either runs
 * the leave callbacks or runs none, before the returned future finishes. A page leaving by itself
 * takes a separate path that never consults the list: an optional dialog, then its own callback,
 * then a pop of its navigator.
 */
#include "screens/practice_session/session_leave_guard.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

#include <algorithm>

#include "l10n/localization.hpp"
#include "screens/home/routed_shell.hpp"
#include "util/core/then_on.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {
namespace {

using Snapshot = std::vector<SessionLeaveGuard::Handle>;

bool stillRegistered(const SessionLeaveGuard::Handle& r, const Snapshot& stack) {
    return std::find(stack.begin(), stack.end(), r) != stack.end();
}

struct LeaveAsk {
    Snapshot newestFirst;
    std::shared_ptr<QPromise<bool>> promise;
};

// A registration removed while a dialog was open is skipped.
void settleLeave(const std::shared_ptr<LeaveAsk>& ask, bool allowed, const Snapshot& stack) {
    // The copy is walked while membership is looked up in the live list before each call, so a
    // callback may unregister itself or another session without upsetting the loop.
    if (allowed)
        for (const auto& r : ask->newestFirst)
            if (stillRegistered(r, stack) && r->onLeave) r->onLeave();
    ask->promise->addResult(allowed);
    ask->promise->finish();
}

}  // namespace

std::vector<SessionLeaveGuard::Handle>& SessionLeaveGuard::stack() {
    static std::vector<Handle> registrations;
    return registrations;
}

SessionLeaveGuard::Handle SessionLeaveGuard::registerSession(std::function<bool()> warnsOnLeave,
                                                             std::function<QFuture<bool>()> confirm,
                                                             std::function<void()> onLeave) {
    auto r = std::make_shared<Registration>(
        Registration{std::move(warnsOnLeave), std::move(confirm), std::move(onLeave)});
    stack().push_back(r);
    return r;
}

void SessionLeaveGuard::unregisterSession(const Handle& registration) {
    // Matches by pointer identity, so an unknown or already removed handle changes nothing.
    std::erase(stack(), registration);
}

std::size_t SessionLeaveGuard::registeredCount() {
    return stack().size();
}

QFuture<bool> SessionLeaveGuard::requestLeave() {
    auto ask = std::make_shared<LeaveAsk>();
    // Sessions registered as A, B, C are copied as C, B, A. The shared handles keep each
    // registration alive even if it is unregistered while a dialog is open.
    ask->newestFirst.assign(stack().rbegin(), stack().rend());
    ask->promise = std::make_shared<QPromise<bool>>();
    ask->promise->start();
    QFuture<bool> out = ask->promise->future();
    // The newest session that warns asks, and its answer holds for all of them.
    for (const Handle& r : ask->newestFirst) {
        // If C does not warn but B does, B asks and A is never queried; a yes then runs the
        // callbacks of C, B and A.
        if (!r->warnsOnLeave || !r->warnsOnLeave()) continue;
        QFuture<bool> confirmed = r->confirm ? r->confirm() : QtFuture::makeReadyFuture(true);
        thenOn(confirmed, QCoreApplication::instance(), [ask](QFuture<bool> answered) {
            // Starts as a refusal, so an answer that throws counts as staying.
            bool yes = false;
            try {
                yes = answered.result();
            } catch (...) {
            }
            settleLeave(ask, yes, stack());
        });
        return out;
    }
    // No session warned, so the future is already finished when it is returned.
    settleLeave(ask, true, stack());
    return out;
}

QFuture<bool> confirmLeavePracticeSession(QWidget* context, const std::optional<QString>& body) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    return confirmWithTvDialog(context, {.title = texts.practiceLeaveTitle(),
                                         .body = body.value_or(texts.practiceLeaveBody()),
                                         .stayLabel = texts.practiceLeaveStay(),
                                         .confirmLabel = texts.practiceLeaveConfirm(),
                                         .width = 420,
                                         .key = QStringLiteral("practice-leave-dialog")});
}

QFuture<bool> requestLeavePracticeSession(QWidget* context, PracticeLeaveRequest request) {
    QPointer<QWidget> page(context);
    // The callback runs first and may destroy the page; the guarded pointer then reads null and
    // the pop is skipped. The result is true even when nothing was popped.
    const auto leave = [page, request]() -> bool {
        if (request.onLeave) request.onLeave();
        if (request.popPage && page)
            if (ShellNavigator* nav = ShellNavigator::of(page)) {
                // Only the page this context sits on, never one pushed above it meanwhile.
                QWidget* top = nav->topPage();
                if (top && (top == page || top->isAncestorOf(page))) nav->pop();
            }
        return true;
    };
    if (!request.warn) return QtFuture::makeReadyFuture(leave());
    return thenOn(confirmLeavePracticeSession(context, request.body), QCoreApplication::instance(),
                  [leave](bool yes) { return yes ? leave() : false; });
}

}  // namespace tarvello::app
