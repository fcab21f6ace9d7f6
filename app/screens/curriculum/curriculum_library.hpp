/*
 * Chains opening, using and closing a library behind a single future. A promise shared by the
 * continuations carries the outcome, and an error from opening or from the task, thrown directly
 * or stored in a future, reaches the caller as an exception in that future. The continuations take
 * the application object as context, so they do not hang on a widget's lifetime.
 */
#pragma once
// One task on a freshly opened learner library, which is closed afterwards on every path.

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/dao/error_library.hpp"
#include "util/core/future_chain.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

using OpenCurriculumLibrary = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;

template <typename T>
QFuture<T> usingCurriculumLibrary(const OpenCurriculumLibrary& open,
                                  std::function<QFuture<T>(ErrorLibrary&)> use) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    // The exception has to go in before finish(), because a finished promise ignores later
    // reports.
    const auto fail = [promise](std::exception_ptr e) {
        promise->setException(e);
        promise->finish();
    };
    if (!open) {
        fail(std::make_exception_ptr(std::runtime_error("no learner library")));
        return promise->future();
    }
    QObject* app = QCoreApplication::instance();
    QFuture<std::shared_ptr<ErrorLibrary>> opening;
    try {
        opening = open();
    } catch (...) {
        fail(std::current_exception());
        return promise->future();
    }
    thenOn(opening, app, [promise, use, app, fail](QFuture<std::shared_ptr<ErrorLibrary>> f) {
        std::shared_ptr<ErrorLibrary> library;
        try {
            if (f.isCanceled()) throw std::runtime_error("opening the library was cancelled");
            library = f.result();
            if (!library) throw std::runtime_error("no learner library");
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        QFuture<T> work;
        // If use throws, no continuation gets attached that would close the library, so the catch
        // closes it.
        try {
            work = use(*library);
        } catch (...) {
            (void)library->close();
            fail(std::current_exception());
            return;
        }
        // Capturing library keeps the object alive while the task works on the bare reference.
        thenOn(work, app, [promise, library](QFuture<T> w) {
            try {
                if (w.isCanceled()) throw std::runtime_error("the library task was cancelled");
                if constexpr (std::is_void_v<T>) {
                    // A void future has no result to fetch; waiting on it is what rethrows its
                    // exception.
                    w.waitForFinished();
                } else {
                    promise->addResult(w.result());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            (void)library->close();
            // Finishing comes last, so close() has been called before a continuation on the
            // returned future runs.
            promise->finish();
        });
    });
    return promise->future();
}

}  // namespace tarvello::app
