#pragma once
// The dashboard's workout hero card: today's workout, what is left of it and why, the day's
// activity rings beside the route of today's blocks, and the start and "why" actions.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "services/activity/daily_activity_watcher.hpp"
#include "services/workout/workout_plan.hpp"

class QBoxLayout;

namespace tarvello::app {

class CoachRings;
class TvButton;
class TvText;

// The start and "why" buttons; compact below 520 pixels, stacked below 300.
class HeroActions final : public QWidget {
  public:
    struct Config {
        bool complete = false;
        bool started = false;
        std::function<void()> onStart;
        std::function<void()> onWhy;
        bool compact = false;
        bool stacked = false;
    };
    explicit HeroActions(Config config, QWidget* parent = nullptr);
    void setLayoutFlags(bool compact, bool stacked);
    const Config& config() const { return config_; }
    TvButton* start() const { return start_; }
    TvButton* why() const { return why_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void changeEvent(QEvent*) override;

  private:
    void rebuild();
    Config config_;
    TvButton* start_ = nullptr;
    TvButton* why_ = nullptr;
};

// One block of the route as a chip: done (a check), current (its number on green) or ahead.
class CoachRouteNode final : public QAbstractButton {
  public:
    struct Config {
        int number = 1;
        WorkoutBlock block;
        bool done = false;
        bool current = false;
        bool compact = false;
        std::function<void(const WorkoutBlock&)> onTap;
    };
    explicit CoachRouteNode(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    QString label() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    Config config_;
};

class CoachRoute final : public QWidget {
  public:
    CoachRoute(const TodayWorkout& workout, bool compact,
               std::function<void(const WorkoutBlock&)> onOpenBlock, QWidget* parent = nullptr);
    QList<CoachRouteNode*> nodes() const { return nodes_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  private:
    QList<CoachRouteNode*> nodes_;
};

// Rings, route and actions, arranged by the width they get: one column below 300, the rings at
// 104 or 116 pixels beside the route below 520 (the actions under them), else the rings at 132
// beside a column of the route above the actions.
class CoachVisual final : public QWidget {
  public:
    enum class Arrangement { stacked, compact, wide };
    struct Config {
        DailyActivity activity;
        TodayWorkout workout;
        HeroActions::Config actions;
        std::function<void(const WorkoutBlock&)> onOpenBlock;
    };
    explicit CoachVisual(Config config, QWidget* parent = nullptr);

    static Arrangement arrangementFor(int width);
    static int ringsSideFor(int width);
    Arrangement arrangement() const { return arrangement_; }
    void setActivity(const DailyActivity& activity);

    CoachRings* rings() const { return rings_; }
    CoachRoute* route() const { return route_; }
    HeroActions* actions() const { return actions_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    int place(int width, bool apply) const;
    void rebuildRoute(bool compact);

    Config config_;
    Arrangement arrangement_ = Arrangement::wide;
    CoachRings* rings_;
    CoachRoute* route_ = nullptr;
    HeroActions* actions_;
};

class WorkoutHeroCard final : public QWidget {
  public:
    struct Config {
        std::optional<QString> minutesLabel;
        std::optional<TodayWorkout> workout;
        bool loadFailed = false;
        std::function<void()> onStart;
        std::function<void(const WorkoutBlock&)> onOpenBlock;
        // Today's activity; none: the card keeps what `setActivity` gives it.
        DailyActivityWatcher::Read readActivity;
        Notifier<int>* ambitionMinutes = nullptr;
        Notifier<std::int64_t>* libraryRevision = nullptr;  // the process-wide one when none
    };
    explicit WorkoutHeroCard(Config config, QWidget* parent = nullptr);

    void setActivity(const DailyActivity& activity);
    const DailyActivity& activity() const { return activity_; }
    bool complete() const;
    bool gold() const { return activity_.allRingsClosed(); }
    bool showWhy() const { return showWhy_; }
    void toggleWhy();

    DailyActivityWatcher* watcher() const { return watcher_; }
    // Reads of today's activity delivered to the card (what it paints last on opening).
    int activityReads() const { return activityReads_; }
    CoachVisual* visual() const { return visual_; }
    TvText* title() const { return title_; }
    TvText* minutes() const { return minutes_; }
    TvText* body() const { return body_; }
    QWidget* goldBadge() const { return badge_; }
    QWidget* details() const { return details_; }

  protected:
    void changeEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void build();
    void syncTexts();
    void rebuildDetails();

    Config config_;
    DailyActivity activity_ = DailyActivity::empty();
    bool showWhy_ = false;
    DailyActivityWatcher* watcher_ = nullptr;
    int activityReads_ = 0;
    QWidget* eyebrowIcon_ = nullptr;
    TvText* eyebrow_ = nullptr;
    QWidget* badge_ = nullptr;
    QBoxLayout* titleRow_ = nullptr;
    TvText* title_ = nullptr;
    TvText* minutes_ = nullptr;
    TvText* body_ = nullptr;
    TvText* error_ = nullptr;
    CoachVisual* visual_ = nullptr;
    QWidget* details_ = nullptr;
};

}  // namespace tarvello::app
