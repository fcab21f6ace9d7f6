#pragma once
// What the workout screen's tests, gallery and benchmark share: a themed window with the English
// catalogue, blocks and plans made the way the planner makes them, and days of activity.

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

#include "l10n/localization.hpp"
#include "screens/home_cards/tests/home_cards_fixture.hpp"
#include "services/activity/daily_activity.hpp"
#include "services/workout/workout_encore.hpp"
#include "services/workout/workout_plan.hpp"
#include "widgets/motion/reduced_motion.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/tv_button.hpp"

namespace tarvello::app::workout_testing {

class ScreenWindow final : public QWidget {
  public:
    explicit ScreenWindow(QSize size = {900, 760}, tokens::ThemeMode mode = tokens::ThemeMode::light)
        : scopes_(this, AppLocale::fromTag(u"en"), {.mode = mode}) {
        setAttribute(Qt::WA_DontShowOnScreen, qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen");
        ReducedMotionScope::install(this, &reduced);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        resize(size);
        show();
    }
    void place(QWidget* w) {
        layout()->addWidget(w);
        w->show();
        QCoreApplication::processEvents();
    }
    Notifier<bool> reduced{true};

  private:
    AppScopes scopes_;
};

// The home cards' days of activity and their wait serve here too.
using home_cards_testing::day;
using home_cards_testing::waitFor;

inline QList<TvButton*> buttonsIn(const QWidget* w) {
    QList<TvButton*> out;
    for (QWidget* child : w->findChildren<QWidget*>())
        if (auto* b = dynamic_cast<TvButton*>(child); b && b->isVisible()) out << b;
    return out;
}

// The visible widget of that name under `w` (controls without Q_OBJECT are matched by name).
inline QWidget* shown(const QWidget* w, const QString& name) {
    for (QWidget* child : w->findChildren<QWidget*>(name))
        if (child->isVisibleTo(w->window())) return child;
    return nullptr;
}

inline WorkoutBlock exerciseBlock(const char* id, const char* kind, int minutes = 3,
                                  WorkoutBlockReason reason = WorkoutBlockReason::errorRepair) {
    WorkoutBlock b;
    b.id = QString::fromLatin1(id);
    b.kind = WorkoutBlockKind::exercise;
    b.reason = reason;
    b.estimatedMinutes = minutes;
    b.exerciseKindId = QString::fromLatin1(kind);
    return b;
}

// Three listening blocks: what a scripted practice can record as perception sessions.
inline QList<WorkoutBlock> threeBlocks() {
    return {exerciseBlock("warmup", "sound.perception", 2, WorkoutBlockReason::warmup),
            exerciseBlock("repair", "sound.perception", 4, WorkoutBlockReason::errorRepair),
            exerciseBlock("transfer", "sound.perception", 3, WorkoutBlockReason::transferCheck)};
}

// Five blocks of different kinds, as a full day's plan has them.
inline QList<WorkoutBlock> fiveBlocks() {
    WorkoutBlock review;
    review.id = QStringLiteral("review");
    review.kind = WorkoutBlockKind::wordReview;
    review.reason = WorkoutBlockReason::dueReview;
    WorkoutBlock step;
    step.id = QStringLiteral("path");
    step.kind = WorkoutBlockKind::pathStep;
    step.reason = WorkoutBlockReason::currentPathStep;
    step.curriculumStepKind = CurriculumStepKind::minimalPairs;
    WorkoutBlock reading;
    reading.id = QStringLiteral("reading");
    reading.kind = WorkoutBlockKind::reading;
    reading.reason = WorkoutBlockReason::connectedSpeech;
    WorkoutBlock free;
    free.id = QStringLiteral("free");
    free.kind = WorkoutBlockKind::freeSpeech;
    free.reason = WorkoutBlockReason::transferCheck;
    free.estimatedMinutes = 2;
    return {review, step, exerciseBlock("drill", "sound.drill", 5), reading, free};
}

inline TodayWorkout todayWith(QList<WorkoutBlock> blocks, QSet<QString> done = {}) {
    TodayWorkout w;
    w.planRowId = 1;
    w.dayKey = QStringLiteral("2026-12-19");
    w.plan.blocks = std::move(blocks);
    w.doneBlockIds = std::move(done);
    w.status = w.doneBlockIds.isEmpty() ? WorkoutPlanStatus::ready : WorkoutPlanStatus::inProgress;
    return w;
}

inline EncoreInputs encoreInputs() {
    return {{QStringLiteral("sound.drill"), QStringLiteral("sound.perception"),
             QStringLiteral("phrase.chunk"), QStringLiteral("speak.free"), QStringLiteral("read.passage")},
            {QStringLiteral("θ"), QStringLiteral("ʁ")}};
}

}  // namespace tarvello::app::workout_testing
