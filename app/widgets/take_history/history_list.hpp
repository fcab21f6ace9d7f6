#pragma once

// What the history list shows of the learner's recent takes: newest first, narrowed by target
// language and a text search, cut into pages of 20. Only the current page is grouped into days
// for display, so a long history costs one pass per change, not one row per take.

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "engine/dao/captures_dao.hpp"
#include "engine/takes/take_records.hpp"
#include "widgets/take_summary/capture_timeline.hpp"

namespace tarvello::app {

inline constexpr int kHistoryPageSize = 20;

struct HistoryPage {
    CapturesByDay days;
    int total = 0;
    int start = 0;
    int end = 0;  // exclusive
    int pageIndex = 0;
    int pageCount = 1;
    bool operator==(const HistoryPage&) const = default;
};

std::vector<Capture> capturesNewestFirst(const CapturesByDay& days);
HistoryPage paginateHistory(const CapturesByDay& days, int pageIndex);
// The selected take when the page holds it, else the page's first take.
std::optional<Capture> selectedVisibleIn(const std::optional<Capture>& selected, const CapturesByDay& days);

// `lowerQuery` is already trimmed and lower-cased.
bool captureMatchesSearch(const Capture& capture, const QString& lowerQuery);
CapturesByDay filterBySearch(const CapturesByDay& days, const QString& query);

// The registry's canonical code when the registry is loaded and knows it, else the code trimmed.
QString canonicalHistoryLanguageCode(const QString& code);
std::map<QString, int> historyLanguageCounts(const CapturesByDay& days);
// The code of a "language:" key; none for "current" and "all".
std::optional<QString> filterKeyLanguageCode(const QString& key);
QString validHistoryFilterKey(const QString& key, const std::map<QString, int>& counts);
// "all" while fewer than two languages were recorded; the stored key itself is left as it is.
QString effectiveHistoryFilterKey(const QString& storedKey, const std::map<QString, int>& counts);
CapturesByDay filterByLanguage(const CapturesByDay& days, const QString& filterKey,
                               const QString& currentLanguage);

// The learner's choices that decide what the list shows.
struct HistoryView {
    QString filterKey = QStringLiteral("current");
    QString currentLanguage = QStringLiteral("fr-FR");
    QString searchQuery;
    int pageIndex = 0;
};

// The loaded takes, counted once per load; each view change filters and pages from them.
class HistoryList {
  public:
    HistoryList() = default;
    explicit HistoryList(CapturesByDay days);

    const CapturesByDay& days() const { return days_; }
    const std::map<QString, int>& languageCounts() const { return counts_; }
    bool showsLanguageFilter() const { return counts_.size() >= 2; }
    HistoryPage page(const HistoryView& view) const;

    HistoryList(const HistoryList&) = delete;  // holds pointers into its own days
    HistoryList& operator=(const HistoryList&) = delete;

  private:
    struct Entry {
        const Capture* capture;
        QString language;  // normalised canonical target language
    };
    CapturesByDay days_;
    std::map<QString, int> counts_;
    std::vector<Entry> newestFirst_;
    mutable std::vector<QString> searchTexts_;  // by newest-first index, once searched
};

// The day groups the database hands out, as the list keeps them.
CapturesByDay historyDaysFrom(const std::vector<CaptureDay>& groups);

}  // namespace tarvello::app
