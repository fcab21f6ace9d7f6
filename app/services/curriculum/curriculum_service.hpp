#pragma once
// The curriculum as the running App offers it to screens, the workout and the sync: every call
// opens the active account's library, works through it and closes it on every path.

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "services/curriculum/curriculum_plan.hpp"
#include "services/curriculum/curriculum_progress.hpp"

namespace tarvello::app {

class ErrorLibrary;

class CurriculumService {
  public:
    using OpenLibrary = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;
    CurriculumService(OpenLibrary open, RecordUsageEvent recordEvent)
        : open_(std::move(open)), recordEvent_(std::move(recordEvent)) {}

    QFuture<ResolvedCurriculumPlan> resolve(const QString& language, const QString& level,
                                            const std::optional<QString>& scenarioId = std::nullopt) const;
    QFuture<QSet<QString>> completedStepIds(const QString& language, const std::optional<QString>& level,
                                            const std::optional<QString>& scenarioId = std::nullopt) const;
    QFuture<bool> markStepCompleted(const QString& language, const QString& stepId,
                                    const std::optional<QString>& scenarioId = std::nullopt) const;
    // Resolves the learner's path and reports its position; never fails.
    QFuture<void> reportProgress(const QString& language, const QString& level) const;
    QFuture<QList<CurriculumProgressSnapshot>> snapshots() const;
    QFuture<bool> mergeSnapshot(const CurriculumProgressSnapshot& snapshot) const;

  private:
    OpenLibrary open_;
    RecordUsageEvent recordEvent_;
};

}  // namespace tarvello::app
