#include "services/curriculum/curriculum_service.hpp"

#include <QCoreApplication>
#include <QPromise>

#include "engine/dao/error_library.hpp"

namespace tarvello::app {
namespace {

// Runs `use` on a freshly opened library and closes it whatever `use` answered; the answer (or
// the failure of the open or of `use`) reaches the returned future after the close.
template <typename T>
QFuture<T> withCurriculumLibrary(const CurriculumService::OpenLibrary& open,
                                 std::function<QFuture<T>(ErrorLibrary&)> use) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> out = promise->future();
    QObject* loop = QCoreApplication::instance();
    const auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    QFuture<std::shared_ptr<ErrorLibrary>> opened;
    try {
        opened = open();
    } catch (...) {
        fail(std::current_exception());
        return out;
    }
    opened.then(loop, [promise, use, loop, fail](QFuture<std::shared_ptr<ErrorLibrary>> done) {
        std::shared_ptr<ErrorLibrary> library;
        try {
            library = done.result();
            if (!library) throw std::runtime_error("the error library did not open");
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        QFuture<T> work;
        try {
            work = use(*library);
        } catch (...) {
            work = QtFuture::makeExceptionalFuture<T>(std::current_exception());
        }
        work.then(loop, [promise, library, loop](QFuture<T> finished) {
            library->close().then(loop, [promise, library, finished](QFuture<void>) mutable {
                try {
                    if constexpr (std::is_void_v<T>)
                        finished.waitForFinished();
                    else
                        promise->addResult(finished.result());
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            });
        });
    });
    return out;
}

}  // namespace

QFuture<ResolvedCurriculumPlan> CurriculumService::resolve(const QString& language, const QString& level,
                                                           const std::optional<QString>& scenarioId) const {
    return withCurriculumLibrary<ResolvedCurriculumPlan>(open_, [=](ErrorLibrary& library) {
        return CurriculumPlanResolver(library).resolve(language, level, std::nullopt, scenarioId);
    });
}

QFuture<QSet<QString>> CurriculumService::completedStepIds(const QString& language,
                                                           const std::optional<QString>& level,
                                                           const std::optional<QString>& scenarioId) const {
    return withCurriculumLibrary<QSet<QString>>(open_, [=](ErrorLibrary& library) {
        return CurriculumProgressStore(library).completedStepIds(language, level, scenarioId);
    });
}

QFuture<bool> CurriculumService::markStepCompleted(const QString& language, const QString& stepId,
                                                   const std::optional<QString>& scenarioId) const {
    return withCurriculumLibrary<bool>(open_, [=](ErrorLibrary& library) {
        return CurriculumProgressStore(library).markStepCompleted(language, stepId, scenarioId);
    });
}

QFuture<void> CurriculumService::reportProgress(const QString& language, const QString& level) const {
    const RecordUsageEvent record = recordEvent_;
    QObject* loop = QCoreApplication::instance();
    return withCurriculumLibrary<void>(
               open_,
               [=](ErrorLibrary& library) {
                   return CurriculumPlanResolver(library)
                       .resolve(language, level)
                       .then(loop,
                             [&library, record, language, level](const ResolvedCurriculumPlan& resolved) {
                                 return PathProgressReporter(library, record)
                                     .report(language, level, resolved.path);
                             })
                       .unwrap();
               })
        .onFailed([] {});
}

QFuture<QList<CurriculumProgressSnapshot>> CurriculumService::snapshots() const {
    return withCurriculumLibrary<QList<CurriculumProgressSnapshot>>(
        open_, [](ErrorLibrary& library) { return CurriculumProgressStore(library).snapshots(); });
}

QFuture<bool> CurriculumService::mergeSnapshot(const CurriculumProgressSnapshot& snapshot) const {
    return withCurriculumLibrary<bool>(open_, [snapshot](ErrorLibrary& library) {
        return CurriculumProgressStore(library).mergeSnapshot(snapshot);
    });
}

}  // namespace tarvello::app
