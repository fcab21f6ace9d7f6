#pragma once
// The pinned plan: the last composed path of a language, scenario and level, kept in an app
// preference row ("curriculum_progress.<language>.<scenario>.<LEVEL>.plan") so that a new
// release's composition can be reconciled with it (completed steps stay; steps of retired
// kinds are hidden but kept), and the resolver, the one entry point to a learner's path.

#include <QFuture>
#include <QSet>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "services/curriculum/composed_path.hpp"
#include "services/curriculum/curriculum_path.hpp"

namespace tarvello::app {

class ErrorLibrary;
struct AppPreferenceRow;

nlohmann::ordered_json encodeComposedPath(const ComposedPath& plan);
// None for a value that is no plan of a version this build reads; throws nlohmann's type
// error for members of the wrong type (a failed read).
std::optional<ComposedPath> decodeComposedPath(const nlohmann::ordered_json& value);
// The plan a read of its preference row holds: none when the row is missing, holds no plan, or
// the read failed or was cancelled (a database that closed with the read queued).
QFuture<std::optional<ComposedPath>> storedComposedPath(QFuture<std::optional<AppPreferenceRow>> row);
// 8 lower-case hex digits of the plan's shape: stages, steps, kinds, bands and session counts.
QString composedPathRevision(const ComposedPath& plan);
// The plan without the steps whose kind (after the legacy mapping) is no exercise kind; the
// steps kept are unchanged, emptied stages are dropped.
ComposedPath retireMissingKinds(const ComposedPath& plan);
// The latest plan, plus every completed step of the pinned plan that the latest no longer has,
// at the end of its old stage (or of a trailing stage of that id).
ComposedPath reconcileCurriculumPath(const QSet<QString>& completedIds, const ComposedPath& latest,
                                     const std::optional<ComposedPath>& pinned);

class CurriculumPlanStore {
  public:
    explicit CurriculumPlanStore(ErrorLibrary& library) : library_(&library) {}
    static QString keyForLanguage(const QString& language, const QString& level,
                                  const std::optional<QString>& scenarioId = std::nullopt);
    // None when the row is missing or anything in reading it fails.
    QFuture<std::optional<ComposedPath>> read(const QString& language, const QString& level,
                                              const std::optional<QString>& scenarioId = std::nullopt);
    // Failures are swallowed.
    QFuture<void> write(const QString& language, const ComposedPath& plan, const QString& level,
                        const std::optional<QString>& scenarioId = std::nullopt);

  private:
    ErrorLibrary* library_;
};

struct ResolvedCurriculumPlan {
    std::optional<CurriculumPath> path;  // none: the language has no curriculum
};

class CurriculumPlanResolver {
  public:
    explicit CurriculumPlanResolver(ErrorLibrary& library) : library_(&library) {}
    // The learner's path: the fresh composition reconciled with the pinned plan (which is
    // rewritten when it changed), its states from the completed ids (read from the progress
    // store unless given). A language with nothing to compose gets its authored path.
    QFuture<ResolvedCurriculumPlan> resolve(
        const QString& language, const QString& level,
        const std::optional<QSet<QString>>& completedStepIds = std::nullopt,
        const std::optional<QString>& scenarioId = std::nullopt);

  private:
    ErrorLibrary* library_;
};

// The resolution's pure part: the path of a latest plan reconciled with a pinned one, and the
// plan to pin when it differs from what was pinned (none when nothing needs writing).
struct CurriculumPlanResolution {
    CurriculumPath path;
    std::optional<ComposedPath> planToPin;
};
CurriculumPlanResolution resolveComposedPlan(const ComposedPath& latest,
                                             const std::optional<ComposedPath>& pinned,
                                             const QSet<QString>& completedIds);

}  // namespace tarvello::app
