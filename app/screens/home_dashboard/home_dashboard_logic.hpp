#pragma once
// The home dashboard's pure parts: the suggested routes of today, the companion's facts and
// copy, the header's date line and error total, the streak calendar's days, cells and
// tooltips, the route grid's columns, the daily-goal watch and the confetti burst. Every
// build of the dashboard runs them; they keep nothing and store nothing.

#include <QDateTime>
#include <QPointF>
#include <QRgb>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/dao/home_dashboard.hpp"
#include "services/workout/motivation.hpp"
#include "widgets/mascot/mascot_figure.hpp"

namespace tarvello::app {

class AppLocalizations;

enum class HomeActionTone { neutral, primary, done };
// "HomeActionTone." followed by the value name.
QString toString(HomeActionTone tone);

struct HomeActionSuggestion {
    QString id;      // "passage", "pitch", "free-speech" or "last-take"
    int number = 0;  // 1, 2, 3 for the routes; 0 for the last take
    QString eyebrow, title, body;
    HomeActionTone tone = HomeActionTone::neutral;
    QString actionLabel;
    std::function<void()> onTap;
    std::optional<std::int64_t> score;  // the last take's
};

struct HomeActionCallbacks {
    std::function<void(const Capture&)> onOpenCapture;
    std::function<void()> onPassage, onFreeSpeech, onPitch;
};
// The numbered routes (passage, pitch, free speech) and, with a take, the review of the last one.
std::vector<HomeActionSuggestion> homeActions(const HomeDashboard& dashboard, const AppLocalizations& texts,
                                              const HomeActionCallbacks& callbacks);

// Today's key of the activity map: the local date of `now` as a UTC midnight.
QDateTime homeDayKey(const QDateTime& now);
const PracticeActivityDay* activityOn(const std::vector<PracticeActivityDay>& activity,
                                      const QDateTime& dayKey);
// Today's practice in whole minutes, an exact half rounded up.
int minutesPracticedToday(const std::vector<PracticeActivityDay>& activity,
                          const QDateTime& now = QDateTime::currentDateTime());
CompanionFacts companionFacts(const std::vector<PracticeActivityDay>& activity,
                              std::optional<int> challengeDaysLeft, int streakDays, int goalMinutes,
                              const QDateTime& now = QDateTime::currentDateTime());
// The companion's (title, body) for its cue.
std::pair<QString, QString> companionCopy(const AppLocalizations& texts, const CompanionCue& cue,
                                          const CompanionFacts& facts);
MascotMood companionMood(CompanionState state);
QString companionStateName(CompanionState state);

// "MONDAY · 14 DEC" in English.
QString localizedMorningEyebrow(const AppLocalizations& texts, const QDateTime& localTime);
// Every occurrence count of the three top-error lists added up.
std::int64_t topErrorTotal(const HomeDashboard& dashboard);
bool hasTopErrors(const HomeDashboard& dashboard, bool showGrammar);

// The streak calendar.
std::vector<QDateTime> lastDays(int count, const QDateTime& now = QDateTime::currentDateTime());
QString isoDay(const QDateTime& day);
// Sessions above 0 and a duration above 0.
bool isPracticed(const PracticeActivityDay* day);
bool hasPracticeToday(const std::vector<PracticeActivityDay>& activity,
                      const QDateTime& now = QDateTime::currentDateTime());
int activityLevel(int sessions);  // 0 … 4
// A day's practice time in the language's short units: "21 sec", "5 min", "1.5 hr" in English,
// "21 秒" in Japanese.
QString formatPracticeDuration(const QString& localeName, double seconds);
struct CalendarGridMetrics {
    int gap = 4;
    int cellWidth = 20;
    static constexpr int cellHeight = 18;
};
CalendarGridMetrics calendarGridMetrics(double availableWidth);
// The tooltip of a cell with sessions: the date, the total, at most four entries, "+N more";
// dates and times as the interface language writes them.
QString activityTooltip(const AppLocalizations& texts, const QDateTime& day,
                        const PracticeActivityDay& activity);
// The same with the date and total of `activity` (the day's slots) over the given entries: the
// day's own read, one per take.
QString activityTooltip(const AppLocalizations& texts, const QDateTime& day,
                        const PracticeActivityDay& activity, std::vector<PracticeActivityEntry> entries);

// The route grid: 1, 2 or 3 columns by width and number of cards.
int numberedGridColumns(int width, int actionCount);

// Watches today's minutes against the goal; `update` answers true once per crossing.
class DailyGoalWatch {
  public:
    static bool reached(int minutes, int goalMinutes) { return goalMinutes >= 1 && minutes >= goalMinutes; }
    static double fraction(int minutes, int goalMinutes);
    void start(int minutes, int goalMinutes) { wasAtGoal_ = reached(minutes, goalMinutes); }
    bool update(int minutes, int goalMinutes) {
        const bool now = reached(minutes, goalMinutes);
        const bool celebrate = now && !wasAtGoal_;
        wasAtGoal_ = now;
        return celebrate;
    }
    bool wasAtGoal() const { return wasAtGoal_; }

  private:
    bool wasAtGoal_ = false;
};

struct ConfettiParticle {
    double angle = 0, distance = 0, drop = 0, size = 0, spin = 0;
    QRgb color = 0;
};
// 72 particles from a generator seeded with 42: every burst looks the same.
std::vector<ConfettiParticle> buildConfettiParticles();
struct ConfettiPlacement {
    QPointF centre;
    double rotation = 0;
    double opacity = 1;
};
ConfettiPlacement placeConfetti(const ConfettiParticle& particle, double value, double width);

// The body's layout by its own width.
inline bool homeBodyIsWide(int width) {
    return width >= 960;
}
inline int homeBodySidePadding(int width) {
    return width >= 720 ? 40 : 16;
}

}  // namespace tarvello::app
