#pragma once
// One task on a freshly opened error library, which is closed after the task on every path.

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "engine/dao/error_library.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

// Runs `use` on a freshly opened library and closes it whatever `use` answered; the answer (or
// the failure of the open or of `use`) reaches the returned future after the close.
template <typename T>
QFuture<T> withOpenedLibrary(const std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>& open,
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
    thenOn(opened, loop, [promise, use, loop, fail](QFuture<std::shared_ptr<ErrorLibrary>> done) {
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
        thenOn(work, loop, [promise, library, loop](QFuture<T> finished) {
            thenOn(library->close(), loop, [promise, library, finished](QFuture<void>) mutable {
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

}  // namespace tarvello::app
