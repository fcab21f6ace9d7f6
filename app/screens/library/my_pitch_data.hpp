#pragma once
// What My Pitch shows, as plain values: one load of the learner's pitches of a language with
// their folders and takes, and the rules that turn it into filters, counts, previews, badges
// and tags. The screens build their views from these; nothing here touches a widget.

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "engine/takes/take_records.hpp"
#include "services/own_texts/pasted_passage.hpp"
#include "services/workspace/active_workspace.hpp"

namespace tarvello::app {

class AppLocalizations;
class ErrorLibrary;
class PastedPassageStore;

// One load: the pitches in the store's order (pinned first, then most recently changed), the
// folder names, and each pitch's takes in the workspace (newest first, at most 20).
struct PitchLibraryData {
    QList<PastedPassage> pitches;
    QStringList folders;
    QHash<QString, QList<Capture>> takesByPitch;
    // The pitches were read but their takes were not: the history is missing, not empty.
    bool historyUnreadable = false;

    const QList<Capture>& takesOf(const QString& pitchId) const;
};

namespace pitch_filter {
inline const QString all = QStringLiteral("all");
inline const QString pinned = QStringLiteral("pinned");
inline const QString recent = QStringLiteral("recent");
inline const QString archive = QStringLiteral("archive");
}  // namespace pitch_filter

enum class PitchFilterIcon { books, star, history, folder, archive };

struct PitchFilterItem {
    QString key;
    QString label;
    int count = 0;
    PitchFilterIcon icon = PitchFilterIcon::folder;
    bool isFolder = false;
    bool operator==(const PitchFilterItem&) const = default;
};

// A text is a pitch unless one of its tags is "imported" (any case).
bool isPitchPassage(const PastedPassage& passage);
// The trimmed name; none when absent or blank.
std::optional<QString> nonEmptyFolder(const std::optional<QString>& name);
// Both absent, or both present and equal once trimmed and lower-cased.
bool sameFolderName(const std::optional<QString>& a, const std::optional<QString>& b);
// Without repeats, in code-unit order.
QStringList sortedFolderNames(const QStringList& names);
// The store's folder list without the two library folders unless a listed pitch is filed there.
QStringList pitchFolders(const QStringList& folders, const QList<PastedPassage>& pitches);

// The pitches the filter and the search let through, in loaded order.
QList<PastedPassage> visiblePitches(const PitchLibraryData& data, const QString& filter,
                                    const QString& search);
// The header's count: the pitches that are not archived.
int activePitchCount(const PitchLibraryData& data);
QList<PitchFilterItem> pitchFilterItems(const PitchLibraryData& data, const AppLocalizations& texts);
// The pinned strip: pinned and not archived, in loaded order.
QList<PastedPassage> pinnedPitches(const PitchLibraryData& data);

// The sounds of the pitch's hits, most hits first, ties in code-unit order.
QStringList topSounds(const PastedPassage& pitch);
std::optional<int> bestScore(const QList<Capture>& takes);
// White space collapsed; past 120 characters, the first 117 and "...".
QString pitchPreview(const PastedPassage& pitch);
int pitchWordCount(const PastedPassage& pitch);
// The local day and time in the interface's locale: "Mar 7, 2025 · 9:05 AM".
QString pitchDateLabel(const AppLocalizations& t, const QDateTime& at);
// The reading time: "45s" below a minute, else the minutes rounded up: "2 min".
QString pitchDurationLabel(const AppLocalizations& t, const PastedPassage& pitch);
// Per take, newest first: "LATEST" for the first, "BEST" for the best later one, else empty.
QStringList takeBadges(const AppLocalizations& t, const QList<Capture>& takes);
// "No takes yet" without both scores, else "Trend +" and best minus latest.
QString trendText(const AppLocalizations& t, std::optional<int> best, std::optional<int> latest);
// The confirmation text of deleting a folder holding `count` active pitches.
QString deleteFolderBody(const AppLocalizations& t, int count);

// Tags split at "," and "#", trimmed, inner white space as "-", lower-cased, without repeats;
// at most 8. The markers "imported" and "generated" are dropped unless `carried` (the tags
// the text already had) holds them: a typed marker would turn a pitch into a shelf import.
QStringList normalisePitchTags(const QStringList& entries, const QStringList& carried = {});

struct PitchLanguageWarning {
    std::optional<QString> suggestedCode;
    QString detectedLabel;
    QString activeLabel;
    bool operator==(const PitchLanguageWarning&) const = default;
};
std::optional<PitchLanguageWarning> pitchLanguageWarningFor(const QString& language, const QString& text);

// Where a load reads from.
struct PitchLibrarySources {
    PastedPassageStore* store = nullptr;
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
};

// Reads the store, then every pitch's takes through one opened library, closed afterwards in
// every case. A failing store fails the load; failing takes leave the pitches without takes
// and `historyUnreadable` set.
QFuture<PitchLibraryData> loadPitchLibrary(const PitchLibrarySources& sources,
                                           const ActiveWorkspace& workspace);

}  // namespace tarvello::app
