#pragma once

// The learner's language pairs as the shell lists and switches them: the workspace
// summaries (never failing), the menu entries (the active pair first, each workspace once)
// and the switch, which a running practice session may refuse.

#include "engine/dao/workspace_summaries.hpp"
#include "l10n/app_localizations.hpp"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tarvello::app {

class ActiveAccount;
class ErrorLibrary;
class SettingsStore;

using WorkspaceSummaries = std::vector<WorkspaceSummary>;
using SummariesLoader = std::function<QFuture<WorkspaceSummaries>()>;
using LibraryOpener = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;
// Asks whether a running practice session may be left (it may ask the learner first).
using LeaveGuard = std::function<QFuture<bool>()>;

class LanguagePairMenu {
  public:
    // What `loader` yields; an empty list on any failure, or with no loader.
    static QFuture<WorkspaceSummaries> loadSummaries(const SummariesLoader& loader);
    // A loader that opens the library, queries the account's summaries and closes the
    // library whether the query succeeded or not.
    static SummariesLoader libraryLoader(LibraryOpener open, const ActiveAccount& account);

    // The summaries with a practice language that is not blank, in order.
    static WorkspaceSummaries practiced(const WorkspaceSummaries& summaries);
    static QString activeWorkspaceId(const QString& l1, const QString& l2);
    // The active pair first (its stored summary, or a placeholder with zero totals), then
    // every other practised workspace once; a later summary of an id replaces the earlier
    // one in the earlier one's place.
    static WorkspaceSummaries menuSummaries(const WorkspaceSummaries& summaries, const QString& l1,
                                            const QString& l2);
    static bool hasMultiplePracticeTargets(const WorkspaceSummaries& summaries, const QString& l1,
                                           const QString& l2);
    // True when the active pair was changed (then `onChanged` has run). A blank practice
    // language, the active workspace and a refusal of `leave` change nothing; no guard
    // allows leaving.
    static QFuture<bool> select(std::function<void()> onChanged, SettingsStore& store,
                                const WorkspaceSummary& chosen, const LeaveGuard& leave = {});
    static QString shortLabel(const AppLocalizations& texts, const QString& code);
};

}  // namespace tarvello::app
