#pragma once

// What the word coach's practice page shares with its callers: a database handle per load that
// is closed afterwards, the repair session of one opening of a word (so a second visit from the
// same opening finds its takes again), the seed of a coached word and the queue's outcome.

#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "widgets/word_repair/single_word_repair_panel.hpp"
#include "widgets/word_repair/word_repair_queue.hpp"

#include <QWidget>

#include <functional>
#include <memory>

namespace tarvello::app {

class ErrorLibrary;

using ErrorLibraryHandleOpener = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;

// Runs `use` on a handle of its own, closed afterwards also on failure.
template <typename T>
QFuture<T> withErrorLibrary(const ErrorLibraryHandleOpener& open,
                            std::function<QFuture<T>(ErrorLibrary&)> use) {
    Completer<T> out;
    QFuture<std::shared_ptr<ErrorLibrary>> opened;
    try {
        opened = open();
    } catch (...) {
        return failedFuture<T>(std::current_exception());
    }
    whenDone<std::shared_ptr<ErrorLibrary>>(
        opened, processContext(), [out, use](QFuture<std::shared_ptr<ErrorLibrary>> f) {
            if (std::exception_ptr failure = failureOf(f)) return out.fail(failure);
            const std::shared_ptr<ErrorLibrary> library = f.result();
            if (!library) return out.fail(std::make_exception_ptr(std::runtime_error("no database")));
            QFuture<T> work;
            try {
                work = use(*library);
            } catch (...) {
                work = failedFuture<T>(std::current_exception());
            }
            whenDone<T>(work, processContext(), [out, library](QFuture<T> done) {
                whenDone<void>(library->close(), processContext(), [out, done](QFuture<void>) {
                    if (std::exception_ptr failure = failureOf(done)) return out.fail(failure);
                    out.complete(QFuture<T>(done).result());
                });
            });
        });
    return out.future();
}

// "wc-" + the opening's time in microseconds + "#" + the take's id (none: empty) + "#" + index.
// The queue's outcome of a word whose repair ended with `status`.
WordRepairQueueOutcome queueOutcomeFor(WordRepairStatus status);

QString wordCoachRepairSessionId(std::int64_t openedUs, std::optional<std::int64_t> captureId, int wordIndex);

// The seed of a coached word: its word, target, the heard IPA and slipped sounds of its take,
// and where in the take it was said.
WordRepairSeed repairSeedForCoachedWord(const WordCoachData& word, const QString& nativeLanguage,
                                        const QString& workspaceId);

}  // namespace tarvello::app
