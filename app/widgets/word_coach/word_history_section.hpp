#pragma once

// What the learner has said of the coached word before: every stored occurrence of it in
// earlier takes and every practice take recorded for it, merged into one timeline, newest
// first, 15 to a page. An occurrence tile shows when it was said, its score, its slice of the
// take as small bars, the target and heard IPA with their differences and the failed sounds;
// a practice tile its score (or "couldn't score"), its file as bars and how long ago it was.
// The section only shows and plays; opening an entry is the host's callback.

#include "engine/takes/practice_records.hpp"
#include "engine/takes/take_records.hpp"
#include "util/core/clock.hpp"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <variant>
#include <vector>

class QVBoxLayout;

namespace tarvello::app {

class AppLocalizations;
class HistoryAudioPlayer;
class WordHistoryPager;

struct WordTimelineOccurrence {
    WordOccurrenceRow occurrence;
    bool operator==(const WordTimelineOccurrence&) const = default;
};
struct WordTimelineRepairAttempt {
    WordRepairAttempt attempt;
    bool operator==(const WordTimelineRepairAttempt&) const = default;
};
using WordTimelineEntry = std::variant<WordTimelineOccurrence, WordTimelineRepairAttempt>;

// The occurrence's take start or the attempt's creation time.
QDateTime timelineTime(const WordTimelineEntry& entry);
// Newest first; at equal times an occurrence comes before a practice take.
std::vector<WordTimelineEntry> mergeTimeline(const std::vector<WordRepairAttempt>& attempts,
                                             const std::vector<WordOccurrenceRow>& occurrences);
// The view key of an entry's tile: "word-history-<capture>-<word>", "word-history-attempt-<id>",
// or for an unsaved attempt "word-history-attempt-<session>#<attempt number>".
QString wordHistoryEntryKey(const WordTimelineEntry& entry);
// "just now", "5m ago", "3h ago", else the local day as short month and day.
QString relativeHistoryDate(const AppLocalizations& texts, const QDateTime& time,
                            const QDateTime& now = QDateTime::currentDateTimeUtc());
// The local time as "2025-03-07 09:05".
QString formatHistoryDate(const QDateTime& time);

struct WordHistorySectionConfig {
    std::vector<WordOccurrenceRow> occurrences;
    std::vector<WordRepairAttempt> attempts;
    // The dialog's shared history player; without it nothing plays.
    std::shared_ptr<HistoryAudioPlayer> player;
    // Without a callback that kind of tile is not tappable.
    std::function<void(const WordOccurrenceRow&)> onOpenOccurrence;
    std::function<void(const WordRepairAttempt&)> onOpenAttempt;
    QString language;        // tag of the coached word: learner IPA display and the diff
    Clock* clock = nullptr;  // "how long ago"; the system clock when none
};

class WordHistorySection final : public QWidget {
  public:
    static constexpr int kPageSize = 15;

    explicit WordHistorySection(WordHistorySectionConfig config, QWidget* parent = nullptr);
    ~WordHistorySection() override;

    // The same number of entries keeps the page (lowered to the last one); another number
    // goes back to the first page.
    void setConfig(WordHistorySectionConfig config);
    const WordHistorySectionConfig& config() const { return config_; }
    int page() const;  // clamped to the pages there are
    int pageCount() const;
    void showPage(int page);
    // The tiles of the page shown, in order.
    std::vector<QWidget*> tiles() const;

  private:
    void rebuild();

    WordHistorySectionConfig config_;
    int page_ = 0;
    QVBoxLayout* column_;
    QWidget* empty_ = nullptr;
    WordHistoryPager* pager_ = nullptr;
    // The shown tiles by entry key, so a tile keeps its state across rebuilds.
    std::map<QString, QWidget*> tiles_;
    std::vector<QWidget*> order_;
};

}  // namespace tarvello::app
