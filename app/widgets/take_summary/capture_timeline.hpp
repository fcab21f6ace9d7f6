#pragma once
// Stored takes grouped by UTC calendar day, newest day first: the day grouping and labels the
// history screen reuses, the seven-day chart, the day groups with their rows and the flat list.

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/takes/take_records.hpp"
#include "util/core/clock.hpp"
#include "widgets/take_summary/capture_row.hpp"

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

// "Today", "Yesterday", else "Monday · 3 Mar" (never a year); `now` decides today (UTC).
QString localizedHistoryDayLabel(const AppLocalizations& texts, const QDateTime& day, const QDateTime& now);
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
};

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

  private:
    // What a day group shows: a group whose key is unchanged is kept as it is, so new data
    // rebuilds only the days it changed. Row callbacks read the config when they run.
    struct DayKey {
        QDateTime day;
        QString label;
        std::vector<Capture> takes;
        std::optional<std::int64_t> selectedId;
        bool collapsible = false;
        bool collapsed = false;
        bool deletable = false;
        const SettingsStore* settings = nullptr;
        bool operator==(const DayKey&) const = default;
    };
    struct KeptDay {
        DayKey key;
        QWidget* widget = nullptr;
    };
    void rebuild();
    QWidget* dayGroup(const QDateTime& day, const std::vector<Capture>& takes, const QDateTime& now);
    QWidget* rowsCard(const std::vector<Capture>& takes, const QString& emptyText);
    Config config_;
    QSet<QDateTime> collapsed_;
    QVBoxLayout* column_;
    std::vector<KeptDay> keptDays_;
};

}  // namespace tarvello::app
