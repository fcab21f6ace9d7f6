#pragma once
// The end of today's workout: the summary panel with its five facts, the mascot's message and
// the buttons of the message's actions; and the encore row that offers one group of extra rounds.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include "services/workout/workout_encore.hpp"
#include "services/workout/workout_measure.hpp"
#include "widgets/mascot/mascot.hpp"

namespace tarvello::app {

class AppLocalizations;

// The value lines of the summary's five facts, computed from the day's outcomes.
struct WorkoutSummaryFacts {
    QString activity, path, skill, form, signal;
    bool operator==(const WorkoutSummaryFacts&) const = default;
};
WorkoutSummaryFacts workoutSummaryFacts(const AppLocalizations& texts,
                                        const QList<WorkoutBlockOutcome>& outcomes);

QString workoutConfidenceSummary(const AppLocalizations& texts, bool anyHigh, bool anyWeak, bool anyGood);
QString skillStabilityStateLabel(const AppLocalizations& texts, SkillStabilityState state);
// The message's sentence, its unit named from the "unit_id" fact.
QString workoutMotivationText(const AppLocalizations& texts, const MotivationMessage& message);
// The panel's buttons in order: always `done`, then the message's other actions.
QList<MotivationAction> workoutSummaryActions(const WorkoutFinishResult& result);
MascotMood workoutMessageMood(MotivationTone tone);

class WorkoutSummaryPanel final : public QWidget {
  public:
    struct Config {
        const MascotCharacter* mascot = &MascotCharacter::defaultCharacter();
        QList<WorkoutBlockOutcome> outcomes;
        WorkoutFinishResult result;
        std::function<void(MotivationAction)> onAction;
    };
    explicit WorkoutSummaryPanel(Config config, QWidget* parent = nullptr);
    const WorkoutSummaryFacts& facts() const { return facts_; }

  private:
    Config config_;
    WorkoutSummaryFacts facts_;
};

// One group of encore rounds: the block's icon and label, "×n" for more than one round, the
// minutes of all of them and a chevron; a tap runs the group while enabled.
class WorkoutEncoreRow final : public QWidget {
  public:
    WorkoutEncoreRow(EncoreGroup group, bool enabled, std::function<void()> onTap, QWidget* parent = nullptr);
    const EncoreGroup& group() const { return group_; }
    // "×3", or empty for a single round.
    QString badgeText() const;
    QString minutesText() const;
    void setEnabledRow(bool enabled);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    EncoreGroup group_;
    bool enabled_;
    std::function<void()> onTap_;
    class TvText* minutes_ = nullptr;
};

}  // namespace tarvello::app
