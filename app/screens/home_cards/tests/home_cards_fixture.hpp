/*
 * Makes the cards' inputs in memory, so no library or service has to be opened. The window comes
 * first, since the cards are built under it and the theme, language and motion scopes are set on
 * it; workout then fills a hero card's configuration through block, and day gives the activity
 * that a test sets on that card.
 */
#pragma once
// What the home cards' tests, gallery and benchmark share: a themed window with the English
// catalogue, and records of today's workout and activity made the way the services make them.

#include <QCoreApplication>
#include <QWidget>

#include "l10n/localization.hpp"
#include "services/activity/daily_activity.hpp"
#include "services/workout/workout_plan.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "widgets/motion/reduced_motion.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app::home_cards_testing {

class CardsWindow final : public QWidget {
  public:
    explicit CardsWindow(QSize size = {900, 700}, tokens::ThemeMode mode = tokens::ThemeMode::light)
        : scopes_(this, AppLocale::fromTag(u"en"), {.mode = mode}) {
        // On the offscreen platform the window counts as shown without being put on a screen;
        // elsewhere it appears as usual.
        setAttribute(Qt::WA_DontShowOnScreen, qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen");
        ReducedMotionScope::install(this, &reduced);
        resize(size);
        show();
    }
    // Handed to the scope by address, so a test can switch it after the window is made.
    Notifier<bool> reduced{false};

  private:
    AppScopes scopes_;
};

inline bool waitFor(const std::function<bool()>& done, int ms = 8000) {
    return test_wait::waitUntil(done, ms);
}

inline WorkoutBlock block(const char* id, WorkoutBlockKind kind, WorkoutBlockReason reason, int minutes = 4,
                          std::optional<QString> exercise = std::nullopt) {
    WorkoutBlock b;
    b.id = QString::fromLatin1(id);
    b.kind = kind;
    b.reason = reason;
    b.estimatedMinutes = minutes;
    b.exerciseKindId = std::move(exercise);
    return b;
}

// Four blocks: word review, a sound drill, guided reading and a real-speech check.
inline TodayWorkout workout(QSet<QString> done = {}, WorkoutSituation situation = WorkoutSituation::normal,
                            WorkoutPlanStatus status = WorkoutPlanStatus::inProgress) {
    TodayWorkout w;
    w.planRowId = 1;
    // A fixed day, so the record does not change with the date of the run.
    w.dayKey = QStringLiteral("2026-12-19");
    w.plan.situation = situation;
    w.plan.blocks = {block("review", WorkoutBlockKind::wordReview, WorkoutBlockReason::dueReview, 3),
                     block("drill", WorkoutBlockKind::exercise, WorkoutBlockReason::errorRepair, 5,
                           QStringLiteral("sound.drill")),
                     block("reading", WorkoutBlockKind::reading, WorkoutBlockReason::connectedSpeech, 4),
                     block("free", WorkoutBlockKind::freeSpeech, WorkoutBlockReason::transferCheck, 2)};
    // The ids must be those given to the blocks above. The status is not worked out from them:
    // with all four done it stays inProgress unless the caller passes another.
    w.doneBlockIds = std::move(done);
    w.status = status;
    return w;
}

// A day with `voiceSeconds` spoken, `tiers` tiers practised and `sounds` of three focus sounds.
inline DailyActivity day(int voiceSeconds, int tiers, int sounds, int focusSounds = 3) {
    DailyActivity a;
    // Widened before the multiplication, so a large count of seconds cannot overflow int; 750 s
    // become 750,000 ms.
    a.spokenMs = static_cast<qint64>(voiceSeconds) * 1000;
    const ExerciseTier all[] = {ExerciseTier::sound, ExerciseTier::syllable, ExerciseTier::word,
                                ExerciseTier::phrase, ExerciseTier::passage};
    // No more than five tiers or sounds may be asked for, the length of the arrays.
    for (int i = 0; i < tiers; ++i) a.tiersPractised.insert(all[i]);
    const QString names[] = {QStringLiteral("θ"), QStringLiteral("ʁ"), QStringLiteral("y"),
                             QStringLiteral("ɛ̃"), QStringLiteral("ø")};
    for (int i = 0; i < focusSounds; ++i) a.focusSounds.insert(names[i]);
    // Practised sounds come from the start of the same list, so day(750, 2, 1) practises one of
    // its three focus sounds.
    for (int i = 0; i < sounds; ++i) a.targetsPractised.insert(names[i]);
    return a;
}

}  // namespace tarvello::app::home_cards_testing
