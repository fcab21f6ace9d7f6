/*
 * Loads the workspace summaries, orders them for a menu and switches the stored language pair, all
 * through futures. The loader from libraryLoader() reports its failures, and loadSummaries() turns
 * them into an empty list. select() runs its checks first, then the leave guard, and only then
 * writes to the store. The class keeps no state; what an operation needs travels in its callbacks.
 */
#include "screens/context/language_pair_menu.hpp"
#include "widgets/language/language_badges.hpp"

#include "data/language_display.hpp"
#include "engine/dao/error_library.hpp"
#include "services/audio/audio_futures.hpp"
#include "services/settings/settings_store.hpp"
#include "services/workspace/active_workspace.hpp"
#include "util/account/active_account.hpp"

#include <QCoreApplication>

#include <map>

namespace tarvello::app {

using audio_detail::failureOf;
using audio_detail::startedPromise;
using audio_detail::whenDone;

namespace {
bool blank(const std::string& s) {
    return QString::fromStdString(s).trimmed().isEmpty();
}
}  // namespace

QFuture<WorkspaceSummaries> LanguagePairMenu::loadSummaries(const SummariesLoader& loader) {
    auto promise = startedPromise<WorkspaceSummaries>();
    QFuture<WorkspaceSummaries> out = promise->future();
    // Calling an empty std::function would throw, so a missing loader is answered here with a
    // finished future.
    if (!loader) {
        promise->addResult(WorkspaceSummaries{});
        promise->finish();
        return out;
    }
    QFuture<WorkspaceSummaries> loading;
    // Covers a loader that throws before it returns a future; a failure inside the future is
    // handled below.
    try {
        loading = loader();
    } catch (...) {
        promise->addResult(WorkspaceSummaries{});
        promise->finish();
        return out;
    }
    whenDone(loading, [promise](QFuture<WorkspaceSummaries> done) {
        // The order matters: result() rethrows a stored exception and needs a result to be there,
        // so both are ruled out first. A cancelled load, for example, can finish with none.
        promise->addResult(failureOf(done) || done.resultCount() == 0 ? WorkspaceSummaries{} : done.result());
        promise->finish();
    });
    return out;
}

SummariesLoader LanguagePairMenu::libraryLoader(LibraryOpener open, const ActiveAccount& account) {
    // Only the address is kept, so the account must outlive the loader and the queries it starts.
    const ActiveAccount* acct = &account;
    return [open = std::move(open), acct]() {
        auto promise = startedPromise<WorkspaceSummaries>();
        QFuture<WorkspaceSummaries> out = promise->future();
        whenDone(open(), [promise, acct](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
            if (auto error = failureOf(opened)) {
                promise->setException(error);
                promise->finish();
                return;
            }
            std::shared_ptr<ErrorLibrary> lib = opened.result();
            QFuture<WorkspaceSummaries> query;
            try {
                query = lib->queryWorkspaceSummaries(*acct);
            } catch (...) {
                // The query never started, so the error is answered at once and the close is not
                // waited for.
                promise->setException(std::current_exception());
                promise->finish();
                (void)lib->close();
                return;
            }
            // Capturing `lib` keeps the library alive while the query runs.
            whenDone(query, [promise, lib](QFuture<WorkspaceSummaries> done) {
                // The facade closes whatever the query gave; the answer waits for the close.
                auto answer = [promise, done]() mutable {
                    if (auto error = failureOf(done))
                        promise->setException(error);
                    else
                        promise->addResult(done.result());
                    promise->finish();
                };
                // The outcome of the close is ignored: the caller gets the query's result or error
                // either way.
                whenDone(lib->close(), [answer](QFuture<void>) mutable { answer(); });
            });
        });
        return out;
    };
}

WorkspaceSummaries LanguagePairMenu::practiced(const WorkspaceSummaries& summaries) {
    WorkspaceSummaries out;
    for (const auto& s : summaries)
        if (!blank(s.l2Code)) out.push_back(s);
    return out;
}

QString LanguagePairMenu::activeWorkspaceId(const QString& l1, const QString& l2) {
    return ActiveWorkspace::fromLanguages(l1, l2).id;
}

WorkspaceSummaries LanguagePairMenu::menuSummaries(const WorkspaceSummaries& summaries, const QString& l1,
                                                   const QString& l2) {
    const std::string activeId = activeWorkspaceId(l1, l2).toStdString();
    // `order` holds each id once, in order of first appearance, and `byId` its latest summary.
    // With A active and the summaries B1, A1, B2, the order is A, B and the result A1, B2.
    std::vector<std::string> order{activeId};
    std::map<std::string, WorkspaceSummary> byId;
    byId[activeId] =
        WorkspaceSummary{.workspaceId = activeId, .l1Code = l1.toStdString(), .l2Code = l2.toStdString()};
    for (const auto& s : practiced(summaries)) {
        // Must come before the assignment below, which inserts the id and would make every id look
        // known.
        if (!byId.contains(s.workspaceId)) order.push_back(s.workspaceId);
        byId[s.workspaceId] = s;
    }
    WorkspaceSummaries out;
    for (const auto& id : order) out.push_back(byId[id]);
    return out;
}

bool LanguagePairMenu::hasMultiplePracticeTargets(const WorkspaceSummaries& summaries, const QString& l1,
                                                  const QString& l2) {
    // The active pair is always in the list, so two entries mean at least one practised workspace
    // besides it.
    return menuSummaries(summaries, l1, l2).size() >= 2;
}

// The future may finish after this call has returned. The chosen codes are copied, but `store` is
// held by reference and must live until then.
QFuture<bool> LanguagePairMenu::select(std::function<void()> onChanged, SettingsStore& store,
                                       const WorkspaceSummary& chosen, const LeaveGuard& leave) {
    auto promise = startedPromise<bool>();
    QFuture<bool> out = promise->future();
    auto answer = [promise](bool v) {
        promise->addResult(v);
        promise->finish();
    };
    const QString l2 = QString::fromStdString(chosen.l2Code).trimmed();
    if (l2.isEmpty() ||
        chosen.workspaceId ==
            activeWorkspaceId(store.l1Language.value(), store.l2Language.value()).toStdString()) {
        answer(false);
        return out;
    }
    // Shared by both ways on, with and without a guard. A refusal is answered with false, not with
    // an error.
    auto proceed = [promise, answer, onChanged = std::move(onChanged), &store, l2,
                    l1Chosen = QString::fromStdString(chosen.l1Code).trimmed()](bool allowed) mutable {
        if (!allowed) return answer(false);
        // A summary without a first language keeps the current one, read only now because the
        // guard may have taken a while.
        const QString l1 = l1Chosen.isEmpty() ? store.l1Language.value() : l1Chosen;
        whenDone(store.setLanguagePair(l1, l2), [promise, answer, onChanged](QFuture<void> done) {
            // When the store fails to save the pair, the caller gets the error and onChanged is
            // not run.
            if (auto error = failureOf(done)) {
                promise->setException(error);
                promise->finish();
                return;
            }
            // Runs before the answer, so whoever waits for true finds the change already
            // announced.
            if (onChanged) onChanged();
            answer(true);
        });
    };
    if (!leave) {
        proceed(true);
        return out;
    }
    whenDone(leave(), [proceed](QFuture<bool> done) mutable {
        // Anything but a clear yes counts as a refusal: a failed guard, one that finished without
        // a result, or a false.
        proceed(!failureOf(done) && done.resultCount() > 0 && done.result());
    });
    return out;
}

QString LanguagePairMenu::shortLabel(const AppLocalizations& texts, const QString& code) {
    return languageShortLabel(texts, code);
}

}  // namespace tarvello::app
