#pragma once
// Stored takes grouped by UTC calendar day, newest day first: the day grouping and labels the
// history screen reuses, the seven-day chart, the day groups with their rows and the flat list.

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/takes/take_records.hpp"
#include "util/core/clock.hpp"
#include "widgets/take_summary/capture_row.hpp"

class QAbstractScrollArea;
class QTimer;
class QVBoxLayout;

namespace tarvello::app {

class AppLocalizations;

// Day key → that day's takes in input order; keys in order of first appearance. A key is a
// UTC midnight.
using CapturesByDay = std::vector<std::pair<QDateTime, std::vector<Capture>>>;

QDateTime historyDayKey(const QDateTime& instant);
CapturesByDay groupCapturesByDay(const std::vector<Capture>& captures);
// The days with takes, normalised and without duplicates, newest first.
std::vector<QDateTime> timelineDays(const CapturesByDay& byDay);
// The takes of a day, looked up under its normalised key (all lists of that day joined).
std::vector<Capture> capturesOfDay(const CapturesByDay& byDay, const QDateTime& day);

// "Today", "Yesterday", else the weekday, day and month by the interface language's pattern
// ("Monday, Mar 2"; never a year); `now` decides today (UTC).
QString localizedHistoryDayLabel(const AppLocalizations& texts, const QDateTime& day, const QDateTime& now);
// The day as a question names it inside a sentence ("Delete March 2?", "Удалить 2 марта?").
QString localizedHistoryDayInSentence(const AppLocalizations& texts, const QDateTime& day,
                                      const QDateTime& now);
QString localizedHistoryWeekdayShort(const AppLocalizations& texts, const QDateTime& day);

struct WeekChartBar {
    QDate day;
    int count = 0;
    bool today = false;
    bool operator==(const WeekChartBar&) const = default;
};
// The seven days ending today (UTC) with their counts.
std::vector<WeekChartBar> weekChartBars(const CapturesByDay& byDay, const QDateTime& now);
// The bar's share of the free height: clamp(count / largest, 0.05, 1), 0.05 when largest is 0.
double weekChartBarFraction(int count, int largest);

class CaptureWeekChart final : public QWidget {
  public:
    CaptureWeekChart(const CapturesByDay& byDay, const QDateTime& now, QWidget* parent = nullptr);
    const std::vector<WeekChartBar>& bars() const { return bars_; }
    int total() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<WeekChartBar> bars_;
    QStringList weekdays_;
};

// What rows need beyond their take (settings, stores of the waveform side).
struct CaptureRowContext {
    const SettingsStore* settings = nullptr;
    ReviewTimelineSegmenter timelineSegments;
    DetailPayloadReader detailReader;
    std::function<QWidget*(const QString& audioPath)> audioStrip;
    // A take's row summary worked out beforehand, or none: its row reads the analysis as it builds.
    std::function<std::shared_ptr<const CaptureRowSummary>(const Capture&)> summaryOf;
};

// Seen through a scroll area, the timeline builds at once only the rows in view (and a margin),
// the rest as they scroll into view or a few a turn of the event loop; unbuilt rows hold their
// height, name and tap. Rows whose take is unchanged are kept across new data.
class CaptureTimeline final : public QWidget {
  public:
    struct Config {
        CapturesByDay capturesByDay;
        std::optional<Capture> selected;
        std::function<void(const Capture&)> onOpen;
        std::function<void(const Capture&)> onDelete;
        std::function<void(const QDateTime& day, const std::vector<Capture>&)> onDeleteDay;
        bool showWeekChart = false;
        bool groupByDay = true;
        bool collapsibleDays = false;
        QString emptyText;
        CaptureRowContext rows;
        Clock* clock = nullptr;  // the system clock when none
    };
    explicit CaptureTimeline(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const QSet<QDateTime>& collapsedDays() const { return collapsed_; }
    void toggleCollapsed(const QDateTime& day);
    // Rows made but not built yet.
    int pendingRows() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What a day group shows: a group whose key is unchanged is kept as it is, so new data
    // rebuilds only the days it changed. Row callbacks read the config when they run.
    struct DayKey {
        QDateTime day;
        QString label;
        std::vector<const Capture*> takes;  // into the shown config's days
        std::optional<std::int64_t> selectedId;
        bool collapsible = false;
        bool collapsed = false;
        bool deletable = false;
        const SettingsStore* settings = nullptr;
        bool operator==(const DayKey& other) const;
    };
    struct KeptDay {
        DayKey key;
        QWidget* widget = nullptr;
    };
    void rebuild();
    QWidget* dayGroup(const QDateTime& day, const std::vector<const Capture*>& takes, const QDateTime& now,
                      std::vector<CaptureRow*>& reusable);
    QWidget* rowsCard(const std::vector<const Capture*>& takes, const QString& emptyText,
                      std::vector<CaptureRow*>& reusable, QWidget* parent);
    CaptureRow* makeRow(const Capture& take, QWidget* card, std::vector<CaptureRow*>& reusable);
    int pendingHeight(const Capture& take, QWidget* card);
    void watchScrollArea();
    // Builds the unbuilt rows within the view and `margin` of its height above and below.
    void buildRowsInView(double margin);
    void buildSomePending();
    Config config_;
    QSet<QDateTime> collapsed_;
    QVBoxLayout* column_;
    std::vector<KeptDay> keptDays_;
    QPointer<QAbstractScrollArea> area_;
    std::vector<QPointer<CaptureRow>> pending_;  // in the order they show
    QTimer* pendingTimer_ = nullptr;
    // An unbuilt row's height by (wide, an audio line under the title, interface language).
    std::map<std::tuple<bool, bool, QString>, int> pendingHeights_;
};

}  // namespace tarvello::app
