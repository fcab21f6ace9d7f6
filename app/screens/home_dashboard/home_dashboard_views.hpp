#pragma once
// The home dashboard's views: the streak calendar with its week dots and the header's stats,
// the action plan of today's routes with the daily-goal celebration, the companion card and
// the body's section views (top errors, recent takes, the last-take row, the books strip).

#include <QAbstractButton>
#include <QFuture>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "screens/home_dashboard/home_dashboard_logic.hpp"
#include "screens/training_hub/training_hub_data.hpp"

class QGridLayout;
class QVBoxLayout;

namespace tarvello::app {

class TvText;

// Seven dots, oldest first, each over its weekday letter.
class WeekDots final : public QWidget {
  public:
    enum class Dot { hollow, practised, protectedDay };
    WeekDots(const std::vector<PracticeActivityDay>& activity, const std::set<std::string>& protectedDays,
             QWidget* parent = nullptr, const QDateTime& now = QDateTime::currentDateTime());
    const std::vector<Dot>& dots() const { return dots_; }
    QSize sizeHint() const override { return {7 * 26, 36}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent*) override;

  private:
    std::vector<Dot> dots_;
    QStringList letters_;
};

// The twelve weeks of cells, column 0 the oldest week, today last.
class StreakCalendarGrid final : public QWidget {
  public:
    struct Cell {
        QDateTime day;
        int sessions = 0;
        int level = 0;
        bool isProtected = false;
        QString label;                 // the duration, on days with sessions
        QString tooltip;               // none on plain empty days
        PracticeActivityDay activity;  // the day's slots, on days with sessions
        bool listsEachTake = false;    // the tooltip holds the day's own read
    };
    // One local day's practice with each take an entry of its own; the tooltip of a day with
    // sessions lists them once it is read (read when the tooltip first opens).
    using DayReader = std::function<QFuture<PracticeActivityDay>(const QDate& day)>;
    StreakCalendarGrid(const std::vector<PracticeActivityDay>& activity,
                       const std::set<std::string>& protectedDays, QWidget* parent = nullptr,
                       const QDateTime& now = QDateTime::currentDateTime(), DayReader readDay = {});
    const std::vector<Cell>& cells() const { return cells_; }
    QRect cellRect(int index) const;
    QRgb cellFill(int index) const;
    CalendarGridMetrics metrics() const { return calendarGridMetrics(width()); }
    QSize sizeHint() const override { return {284, 7 * 18 + 6 * 4}; }
    bool hasHeightForWidth() const override { return false; }

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent*) override;

  private:
    void showTooltip(int index, const QPoint& globalPos);
    void readDayOf(int index);

    std::vector<Cell> cells_;
    DayReader readDay_;
    int hovered_ = -1;  // the cell whose tooltip was asked for last, until the pointer leaves
    QPoint hoveredAt_;
    std::set<int> reading_;
};

class StreakCalendarPanel final : public QWidget {
  public:
    struct Config {
        int streak = 0;
        std::vector<PracticeActivityDay> activityByDay;
        std::set<std::string> protectedDays;
        QString languagePairLabel;
        QDateTime now = QDateTime::currentDateTime();
        StreakCalendarGrid::DayReader readDay;
    };
    explicit StreakCalendarPanel(Config config, QWidget* parent = nullptr);
    StreakCalendarGrid* grid() const { return grid_; }
    WeekDots* weekDots() const { return dots_; }
    int totalSessions() const { return total_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    StreakCalendarGrid* grid_;
    WeekDots* dots_;
    int total_ = 0;
};

class HomeHeaderStats final : public QWidget {
  public:
    struct Config {
        int streak = 0;
        std::optional<double> averageScore;
        std::int64_t errorCount = 0;
        std::vector<PracticeActivityDay> activityByDay;
    };
    explicit HomeHeaderStats(Config config, QWidget* parent = nullptr);
    QStringList metricTexts() const;

  protected:
    // The header's row asks for one height: keep room for the wrapped runs.
    void resizeEvent(QResizeEvent*) override;

  private:
    std::vector<TvText*> metrics_;
};

// The route cards in their grid, with the goal bar above them; celebrates the daily goal once
// per crossing.
class HomeActionPlan final : public QWidget {
  public:
    struct Config {
        bool showGoalBar = true;
        std::vector<HomeActionSuggestion> actions;
        int minutesToday = 0;
        int goalMinutes = 15;
    };
    explicit HomeActionPlan(Config config, QWidget* parent = nullptr);
    // A later build of the same plan (new minutes or goal).
    void updateConfig(Config config);
    int columns() const { return columns_; }
    bool celebrationOpen() const { return dialogOpen_; }
    int celebrations() const { return celebrations_; }
    QWidget* card(const QString& id) const;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void relayout();
    void showGoalCelebration();
    Config config_;
    DailyGoalWatch watch_;
    bool dialogOpen_ = false;
    int celebrations_ = 0;
    int columns_ = 0;
    QWidget* goalRow_ = nullptr;
    class GoalBar* goalBar_ = nullptr;
    TvText* goalText_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QWidget*> cards_;
};

// The confetti behind the daily-goal dialog: one 1.5-second burst of 72 pieces.
class ConfettiBurst final : public QWidget {
  public:
    explicit ConfettiBurst(QWidget* parent = nullptr);
    double value() const { return value_; }
    void setValue(double v);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<ConfettiParticle> particles_;
    QVariantAnimation* animation_;
    double value_ = 0;
};

class CompanionCard final : public QWidget {
  public:
    struct Config {
        CompanionFacts facts;
        std::function<void()> onAction;
        bool strip = false;
    };
    explicit CompanionCard(Config config, QWidget* parent = nullptr);
    CompanionCue cue() const { return cue_; }
    QString title() const { return title_; }
    QString body() const { return body_; }
    bool hasButton() const { return button_ != nullptr; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    CompanionCue cue_;
    QString title_, body_;
    bool strip_;
    QWidget* button_ = nullptr;
};

// A title with an optional subtitle and a trailing button.
QWidget* makeHomeSectionHeader(const QString& title, const std::optional<QString>& subtitle,
                               QWidget* trailing, QWidget* parent);

struct TopErrorCallbacks {
    std::function<void(const QString& phoneme)> onOpenSound;
    std::function<void()> onShowAll;
    std::function<void(const QString& tab)> onOpenErrorsTab;  // "words" or "grammar"
};
// The top errors section: a header and the sounds, words and (with grammar shown) grammar columns.
QWidget* makeTopErrorsCards(const HomeDashboard& dashboard, bool showGrammar,
                            const TopErrorCallbacks& callbacks, QWidget* parent);

class LastTakeRow final : public QWidget {
  public:
    LastTakeRow(const HomeActionSuggestion& suggestion, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    std::function<void()> onTap_;
};

struct BooksStripCallbacks {
    std::function<void()> onFindText;
    std::function<void()> onGenerateText;  // none while generation is not offered
    std::function<void()> onOpenLibrary;
};
// Exercise materials: the catalogue, the finder, (the generator,) and the picked book.
class HomeBooksStrip final : public QWidget {
  public:
    HomeBooksStrip(const std::optional<Textbook>& textbook, const BooksStripCallbacks& callbacks,
                   QWidget* parent = nullptr);
    int cardCount() const { return cards_; }

  private:
    int cards_ = 0;
};

// One book of the catalogue without the finder or generator flags, picked at random.
std::optional<Textbook> randomCuratedTextbook();

}  // namespace tarvello::app
