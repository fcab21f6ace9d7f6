/*
 * Turns a dashboard snapshot, a list of practice days and a clock reading into what the home
 * widgets show: action suggestions, companion facts and copy, calendar days, labels, tooltips and
 * confetti positions. Days are matched through one key, the local calendar date held as midnight
 * UTC: homeDayKey makes it, activityOn looks it up, and the counters, the companion facts and the
 * calendar build on those two. The time is passed in as a parameter, so results that have to agree
 * around midnight must be computed from the same value.
 */
#include "screens/home_dashboard/home_dashboard_logic.hpp"

#include <QLocale>
#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "l10n/app_localizations.hpp"
#include "l10n/local_dates.hpp"
#include "util/core/sentence_case.hpp"

namespace tarvello::app {

QString toString(HomeActionTone tone) {
    switch (tone) {
        case HomeActionTone::neutral:
            return QStringLiteral("HomeActionTone.neutral");
        case HomeActionTone::primary:
            return QStringLiteral("HomeActionTone.primary");
        case HomeActionTone::done:
            return QStringLiteral("HomeActionTone.done");
    }
    // Reached only by a value outside the three enumerators; the result is then a null string.
    return {};
}

// Suggestions keep the order in which resolveTodayLoop lists the steps. Only routes that are kept
// take a number, so a skipped word practice leaves no gap: word practice, passage, pitch gives
// passage 1 and pitch 2.
std::vector<HomeActionSuggestion> homeActions(const HomeDashboard& dashboard, const AppLocalizations& texts,
                                              const HomeActionCallbacks& callbacks) {
    std::optional<Capture> latest;
    // The front entry is taken as the latest, so the list must arrive newest first. With no
    // captures the optional stays empty and is handed on that way.
    if (!dashboard.recentCaptures.empty()) latest = dashboard.recentCaptures.front();
    std::vector<HomeActionSuggestion> out;
    int route = 0;
    for (const TodayLoopStep& step : resolveTodayLoop(latest)) {
        HomeActionSuggestion s;
        switch (step.kind) {
            case TodayLoopStepKind::wordPractice:
                continue;  // not offered on the home screen
            case TodayLoopStepKind::readPassage:
                // The braces fill the fields by position, so the values must stay in the
                // declaration order of HomeActionSuggestion.
                s = {QStringLiteral("passage"),
                     ++route,
                     texts.homeGuidedEyebrow(),
                     texts.homeReadPassageTitle(),
                     texts.homeReadPassageBody(),
                     HomeActionTone::primary,
                     texts.homeStartNow(),
                     callbacks.onPassage,
                     std::nullopt};
                break;
            case TodayLoopStepKind::pitch:
                s = {QStringLiteral("pitch"),
                     ++route,
                     texts.homePitchEyebrow(),
                     texts.homePitchTitle(),
                     texts.homePitchBody(),
                     HomeActionTone::neutral,
                     texts.homePitchActionLabel(),
                     callbacks.onPitch,
                     std::nullopt};
                break;
            case TodayLoopStepKind::freeSpeech:
                s = {QStringLiteral("free-speech"),
                     ++route,
                     texts.homeCaptureEyebrow(),
                     texts.homeFreeSpeechTitle(),
                     texts.homeFreeSpeechBody(),
                     HomeActionTone::neutral,
                     texts.homeStartNow(),
                     callbacks.onFreeSpeech,
                     std::nullopt};
                break;
            case TodayLoopStepKind::reviewLastTake: {
                // Needs latest to be set, so resolveTodayLoop may yield this step only when it was
                // given a capture. The copy lets the tap handler outlive the dashboard it came
                // from.
                const Capture take = *latest;
                const auto open = callbacks.onOpenCapture;
                s.id = QStringLiteral("last-take");
                s.number = 0;
                // Seconds are rounded to the nearest whole one: 12.5 becomes 13.
                s.eyebrow = texts.homeLastTakeEyebrow(std::llround(take.durationS));
                s.title = step.title;
                s.body = step.score ? texts.homeReviewLastTakeWithScoreBody(QString::number(*step.score))
                                    : texts.homeReviewLastTakeNoScoreBody();
                s.tone = HomeActionTone::done;
                s.actionLabel = texts.homeReviewLabel();
                // The handler is set even when onOpenCapture is empty, so a check of onTap alone
                // does not tell whether a tap does anything; the test runs at tap time.
                s.onTap = [open, take] {
                    if (open) open(take);
                };
                s.score = step.score;
                break;
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

// At 00:30 on 15 March in a zone two hours ahead, UTC still says 14 March, yet the key is 15 March
// 00:00 UTC. Midnights in UTC are exactly 24 hours apart, which the day arithmetic below relies on
// across clock changes.
QDateTime homeDayKey(const QDateTime& now) {
    return QDateTime(now.toLocalTime().date(), QTime(0, 0), QTimeZone::utc());
}

// Compares dates only, so a time of day in either value does not matter. The first match wins if a
// date occurs twice. The pointer leads into the caller's vector and is valid only as long as that
// vector is alive and unchanged.
const PracticeActivityDay* activityOn(const std::vector<PracticeActivityDay>& activity,
                                      const QDateTime& dayKey) {
    const QDate date = dayKey.toUTC().date();
    for (const PracticeActivityDay& day : activity)
        if (day.day.toUTC().date() == date) return &day;
    return nullptr;
}

int minutesPracticedToday(const std::vector<PracticeActivityDay>& activity, const QDateTime& now) {
    const PracticeActivityDay* today = activityOn(activity, homeDayKey(now));
    // 89 seconds give 1 minute, 90 give 2, and 29 give 0, so a day can have sessions and still
    // count no minutes.
    return today ? static_cast<int>(std::llround(today->durationS() / 60.0)) : 0;
}

CompanionFacts companionFacts(const std::vector<PracticeActivityDay>& activity,
                              std::optional<int> challengeDaysLeft, int streakDays, int goalMinutes,
                              const QDateTime& now) {
    const QDateTime today = homeDayKey(now);
    const PracticeActivityDay* todays = activityOn(activity, today);
    CompanionFacts f;
    f.minutesToday = minutesPracticedToday(activity, now);
    f.sessionsToday = todays ? todays->sessions() : 0;
    f.dailyGoalMinutes = goalMinutes;
    f.streakDays = streakDays;
    for (const PracticeActivityDay& day : activity) {
        const QDateTime key = day.day.toUTC();
        // Today and later days are left out, so practice today never shortens the gap. A day needs
        // both a session and some duration, the same rule as isPracticed.
        if (key >= today || day.sessions() <= 0 || day.durationS() <= 0) continue;
        // Both ends are UTC midnights, so the division is exact: 12 March to 15 March is
        // 259,200,000 ms, or 3 days.
        const auto days = static_cast<int>(key.msecsTo(today) / 86'400'000);
        // Keeping the smallest gap makes the order of the list irrelevant. With no earlier
        // practised day the optional stays empty, which differs from 0.
        if (!f.daysSinceLastPractice || days < *f.daysSinceLastPractice) f.daysSinceLastPractice = days;
    }
    // Read from the clock value itself, since the day key is always at hour 0.
    f.localHour = now.toLocalTime().time().hour();
    // Zero-based: 1 January gives 0.
    f.dayOfYear = today.date().dayOfYear() - 1;
    f.challengeDaysLeft = challengeDaysLeft;
    return f;
}

std::pair<QString, QString> companionCopy(const AppLocalizations& t, const CompanionCue& cue,
                                          const CompanionFacts& f) {
    // Variant 1 picks the B texts; any other value falls to the A texts.
    const bool b = cue.variant == 1;
    // A goal of zero or less is shown as 1 minute.
    const int goal = std::max(f.dailyGoalMinutes, 1);
    const int streak = f.streakDays;
    switch (cue.state) {
        case CompanionState::freshStart:
            return {b ? t.companionFreshTitleB() : t.companionFreshTitleA(),
                    b ? t.companionFreshBodyB() : t.companionFreshBodyA()};
        case CompanionState::lateNudge: {
            QString body;
            // A running challenge outranks the streak, and the streak is mentioned only from 2
            // days on.
            if (f.challengeDaysLeft)
                body = t.companionLateBodyChallenge(*f.challengeDaysLeft);
            else if (streak < 2)
                body = b ? t.companionLateBodyB() : t.companionLateBodyA();
            else
                body = t.companionLateBodyStreak(streak);
            return {b ? t.companionLateTitleB() : t.companionLateTitleA(), body};
        }
        case CompanionState::windDown:
            return {t.companionWindDownTitle(), t.companionWindDownBody()};
        case CompanionState::inProgress: {
            // Never tells the user that 0 minutes are left: a goal of 10 with 4 done leaves 6,
            // while 10 with 10 done still says 1.
            const int left = std::clamp(goal - f.minutesToday, 1, 1'048'576);
            return {t.companionProgressTitle(f.minutesToday, goal),
                    b ? t.companionProgressBodyB(left) : t.companionProgressBodyA(left)};
        }
        case CompanionState::goalReached:
            return {b ? t.companionGoalTitleB() : t.companionGoalTitleA(),
                    streak < 2 ? t.companionGoalBody() : t.companionGoalBodyStreak(streak)};
        case CompanionState::overachieved:
            return {t.companionOverTitle(), t.companionOverBody()};
        case CompanionState::streakMilestone:
            return {t.companionMilestoneTitle(streak), t.companionMilestoneBody()};
        case CompanionState::welcomeBack:
            return {t.companionBackTitle(), t.companionBackBody()};
    }
    // Two null strings, for a state outside the enumerators.
    return {};
}

MascotMood companionMood(CompanionState state) {
    switch (state) {
        case CompanionState::freshStart:
            return MascotMood::curious;
        case CompanionState::lateNudge:
            return MascotMood::worried;
        case CompanionState::windDown:
            return MascotMood::sleepy;
        case CompanionState::inProgress:
            return MascotMood::determined;
        case CompanionState::goalReached:
            return MascotMood::happy;
        case CompanionState::overachieved:
            return MascotMood::proud;
        case CompanionState::streakMilestone:
            return MascotMood::cheer;
        case CompanionState::welcomeBack:
            return MascotMood::gentle;
    }
    return MascotMood::idle;
}

// CompanionCard appends this name to its object name, so changing a string here also changes the
// key by which that card is found.
QString companionStateName(CompanionState state) {
    switch (state) {
        case CompanionState::freshStart:
            return QStringLiteral("freshStart");
        case CompanionState::lateNudge:
            return QStringLiteral("lateNudge");
        case CompanionState::windDown:
            return QStringLiteral("windDown");
        case CompanionState::inProgress:
            return QStringLiteral("inProgress");
        case CompanionState::goalReached:
            return QStringLiteral("goalReached");
        case CompanionState::overachieved:
            return QStringLiteral("overachieved");
        case CompanionState::streakMilestone:
            return QStringLiteral("streakMilestone");
        case CompanionState::welcomeBack:
            return QStringLiteral("welcomeBack");
    }
    return {};
}

// The date text and its capitals are made with the same locale name, so both steps work in one
// language.
QString localizedMorningEyebrow(const AppLocalizations& t, const QDateTime& localTime) {
    return localeUpperCase(t.localeName(), l10n::localWeekdayMonthDay(t.localeName(), localTime));
}

// Adds up the whole lists, not just the three entries per column that the cards show, and includes
// grammar whether or not its column is displayed.
std::int64_t topErrorTotal(const HomeDashboard& d) {
    std::int64_t total = 0;
    for (const auto& s : d.topSounds) total += s.count;
    for (const auto& w : d.topWords) total += w.count;
    for (const auto& g : d.grammarPatterns) total += g.count;
    return total;
}

// Grammar findings alone count only when grammar is shown; otherwise the section would open with
// nothing but empty columns.
bool hasTopErrors(const HomeDashboard& d, bool showGrammar) {
    return !d.topSounds.empty() || !d.topWords.empty() || (showGrammar && !d.grammarPatterns.empty());
}

std::vector<QDateTime> lastDays(int count, const QDateTime& now) {
    const QDateTime today = homeDayKey(now);
    std::vector<QDateTime> out;
    // A negative count would turn into a huge unsigned size here; with the guard it simply yields
    // an empty list.
    out.reserve(std::max(count, 0));
    // Runs from oldest to newest and ends with today: a count of 3 on 15 March gives 13, 14 and 15
    // March.
    for (int i = count - 1; i >= 0; --i) out.push_back(today.addSecs(-86'400LL * i));
    return out;
}

// The zero padding matters because the widgets look this string up in the set of protected days: 5
// March 2025 must read 2025-03-05. The date is taken in the value's own time zone, so pass a UTC
// day key.
QString isoDay(const QDateTime& day) {
    const QDate d = day.date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

bool isPracticed(const PracticeActivityDay* day) {
    return day && day->sessions() > 0 && day->durationS() > 0;
}

bool hasPracticeToday(const std::vector<PracticeActivityDay>& activity, const QDateTime& now) {
    return isPracticed(activityOn(activity, homeDayKey(now)));
}

// The result indexes the five colours of ActivityPalette, so it must stay within 0 to 4. Four
// sessions and forty look the same.
int activityLevel(int sessions) {
    return std::clamp(sessions, 0, 4);
}

QString formatPracticeDuration(const QString& localeName, double seconds) {
    using l10n::TimeUnit;
    const auto amount = [&](double value, TimeUnit unit, int decimals) {
        return l10n::timeAmount(localeName, value, unit, decimals, l10n::UnitWidth::shortForm);
    };
    // Negative input becomes 0, and the upper bound turns an infinite input into a number that
    // llround can convert.
    const double s = std::clamp(std::round(seconds), 0.0, 2'147'483'648.0);
    if (s < 60) return amount(s, TimeUnit::second, 0);
    // The unit is chosen before rounding, so 3,580 seconds read as 60 minutes, not as 1 hour.
    if (s < 3600) return amount(double(std::llround(s / 60)), TimeUnit::minute, 0);
    const double h = s / 3600;
    if (h < 2) {
        const double tenths = std::round(h * 10) / 10;
        // A whole result drops its decimal: 5,400 s gives 1.5, while 3,700 s rounds to 1.0 and is
        // written as 1.
        return amount(tenths, TimeUnit::hour, tenths == std::floor(tenths) ? 0 : 1);
    }
    return amount(double(std::llround(h)), TimeUnit::hour, 0);
}

CalendarGridMetrics calendarGridMetrics(double w) {
    if (!std::isfinite(w)) w = 284;
    CalendarGridMetrics m;
    m.gap = w >= 284 ? 4 : 3;
    // Twelve columns share the width left by eleven gaps, cut down so the grid does not outgrow
    // it. 284 gives (284 - 44) / 12 = 20; 260 gives (260 - 33) / 12 = 18.9, so 18. Below 201 the
    // cell stays at 14 and the grid is wider than the space.
    m.cellWidth = static_cast<int>(std::trunc(std::clamp((w - 11 * m.gap) / 12, 14.0, 20.0)));
    return m;
}

QString activityTooltip(const AppLocalizations& texts, const QDateTime& day,
                        const PracticeActivityDay& activity) {
    return activityTooltip(texts, day, activity, activity.entries);
}

// The entries come by value, so the sort below reorders a private copy and the caller's day keeps
// its order.
QString activityTooltip(const AppLocalizations& texts, const QDateTime& day,
                        const PracticeActivityDay& activity, std::vector<PracticeActivityEntry> entries) {
    QStringList lines;
    lines << l10n::fullDate(texts.localeName(), day.toUTC().date());
    const int sessions = activity.sessions();
    lines << formatPracticeDuration(texts.localeName(), activity.durationS()) + QStringLiteral(" - ") +
                 texts.activitySessions(sessions);
    // Entries with the same time keep their incoming order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.at < b.at; });
    for (std::size_t i = 0; i < entries.size() && i < 4; ++i)
        lines << l10n::localClockTime(texts.localeName(), entries[i].at) + QStringLiteral(" - ") +
                     formatPracticeDuration(texts.localeName(), entries[i].durationS) +
                     QStringLiteral(" - ") + QString::fromStdString(entries[i].title);
    // Seven entries give four lines and a remainder of 3.
    if (entries.size() > 4) lines << texts.activityMoreEntries(qint64(entries.size() - 4));
    return lines.join(QLatin1Char('\n'));
}

// Three columns need both 900 pixels and exactly three cards: four cards at 1000 pixels get two
// columns, and so do three cards at 899.
int numberedGridColumns(int width, int actionCount) {
    if (width < 620) return 1;
    return width >= 900 && actionCount == 3 ? 3 : 2;
}

double DailyGoalWatch::fraction(int minutes, int goalMinutes) {
    // Avoids dividing by zero; without a goal the bar stays empty.
    if (goalMinutes <= 0) return 0;
    return std::clamp(static_cast<double>(minutes) / goalMinutes, 0.0, 1.0);
}

std::vector<ConfettiParticle> buildConfettiParticles() {
    static constexpr QRgb colors[] = {0xFF16D488, 0xFF0E8A5A, 0xFFFFD166, 0xFFEF476F, 0xFF118AB2};
    QRandomGenerator random(42);
    std::vector<ConfettiParticle> out;
    out.reserve(72);
    constexpr double pi = std::numbers::pi;
    for (int i = 0; i < 72; ++i) {
        // The generator is advanced in a fixed order, five draws and then the colour index. Moving
        // or adding a draw changes every later particle.
        const double u1 = random.generateDouble(), u2 = random.generateDouble(), u3 = random.generateDouble(),
                     u4 = random.generateDouble(), u5 = random.generateDouble();
        const auto index = random.bounded(5);
        out.push_back(
            {u1 * pi - pi, u2 * 170 + 70, u3 * 90 + 20, u4 * 6 + 4, (u5 - 0.5) * 4 * pi, colors[index]});
    }
    return out;
}

ConfettiPlacement placeConfetti(const ConfettiParticle& p, double v, double width) {
    // Fast at first, then slowing: halfway through the time, t is already 1 - 0.125 = 0.875. The
    // drop grows with t squared, so it sets in after the outward push. All particles start at the
    // middle of the width, 22 pixels down, and are fully transparent at v = 1.
    const double t = 1 - std::pow(1 - v, 3);
    const double opacity = std::clamp(1 - v * v * v, 0.0, 1.0);
    return {QPointF(std::cos(p.angle) * p.distance * t + width / 2,
                    std::sin(p.angle) * p.distance * t + p.drop * t * t + 22),
            p.spin * t, opacity};
}

}  // namespace tarvello::app
