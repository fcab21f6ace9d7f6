#include "services/curriculum/curriculum_service.hpp"

#include "engine/dao/error_library.hpp"
#include "engine/dao/opened_library.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

QFuture<ResolvedCurriculumPlan> CurriculumService::resolve(const QString& language, const QString& level,
                                                           const std::optional<QString>& scenarioId) const {
    return withOpenedLibrary<ResolvedCurriculumPlan>(open_, [=](ErrorLibrary& library) {
        return CurriculumPlanResolver(library).resolve(language, level, std::nullopt, scenarioId);
    });
}

QFuture<QSet<QString>> CurriculumService::completedStepIds(const QString& language,
                                                           const std::optional<QString>& level,
                                                           const std::optional<QString>& scenarioId) const {
    return withOpenedLibrary<QSet<QString>>(open_, [=](ErrorLibrary& library) {
        return CurriculumProgressStore(library).completedStepIds(language, level, scenarioId);
    });
}

QFuture<bool> CurriculumService::markStepCompleted(const QString& language, const QString& stepId,
                                                   const std::optional<QString>& scenarioId) const {
    return withOpenedLibrary<bool>(open_, [=](ErrorLibrary& library) {
        return CurriculumProgressStore(library).markStepCompleted(language, stepId, scenarioId);
    });
}

QFuture<void> CurriculumService::reportProgress(const QString& language, const QString& level) const {
    const RecordUsageEvent record = recordEvent_;
    QObject* loop = QCoreApplication::instance();
    return withOpenedLibrary<void>(
               open_,
               [=](ErrorLibrary& library) {
                   return thenOn(CurriculumPlanResolver(library).resolve(language, level), loop,
                                 [&library, record, language, level](const ResolvedCurriculumPlan& resolved) {
                                     return PathProgressReporter(library, record)
                                         .report(language, level, resolved.path);
                                 })
                       .unwrap();
               })
        .onFailed([] {});
}

QFuture<QList<CurriculumProgressSnapshot>> CurriculumService::snapshots() const {
    return withOpenedLibrary<QList<CurriculumProgressSnapshot>>(
        open_, [](ErrorLibrary& library) { return CurriculumProgressStore(library).snapshots(); });
}

QFuture<bool> CurriculumService::mergeSnapshot(const CurriculumProgressSnapshot& snapshot) const {
    return withOpenedLibrary<bool>(open_, [snapshot](ErrorLibrary& library) {
        return CurriculumProgressStore(library).mergeSnapshot(snapshot);
    });
}

}  // namespace tarvello::app
