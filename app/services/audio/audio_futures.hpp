#pragma once

// Small future helpers of the audio services. Everything here completes on the UI
// thread: channel replies and recorder results arrive there, so continuations run
// where the future finishes (Qt's synchronous launch).

#include "channels/binary_messenger.hpp"
#include "channels/method_codec.hpp"
#include "util/core/then_on.hpp"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QVariant>

#include <exception>
#include <memory>
#include <stdexcept>

namespace tarvello::app::audio_detail {

template <typename T>
std::shared_ptr<QPromise<T>> startedPromise() {
    auto p = std::make_shared<QPromise<T>>();
    p->start();
    return p;
}

// Completes `promise` with what `done` holds: its value, its failure, or a
// cancellation as a failure.
template <typename T>
void forward(const std::shared_ptr<QPromise<T>>& promise, QFuture<T> done) {
    try {
        done.waitForFinished();  // rethrows a stored failure
        if constexpr (std::is_void_v<T>) {
            if (done.isCanceled()) throw std::runtime_error("The operation was cancelled");
        } else {
            if (done.resultCount() == 0) throw std::runtime_error("The operation was cancelled");
            promise->addResult(done.result());
        }
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}

// Runs `then` with `future` once it has finished, in a turn of the application thread's event
// loop of its own (also when it already has): futures often finish on a worker (the database's,
// a pool's), and what runs after them updates widgets and state the UI thread owns.
template <typename T, typename F>
void whenDone(QFuture<T> future, F then) {
    auto run = [then = std::move(then)](QFuture<T> done) mutable { then(done); };
    if (QCoreApplication* app = QCoreApplication::instance())
        thenOn(future, app, std::move(run));
    else
        future.then(std::move(run));
}

// The failure a finished future holds, or none.
template <typename T>
std::exception_ptr failureOf(QFuture<T>& done) {
    try {
        done.waitForFinished();
        if (done.isCanceled()) throw std::runtime_error("The operation was cancelled");
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

QString describe(const std::exception_ptr& error);

QFuture<channels::MethodResponse> invokeHost(channels::BinaryMessenger& messenger, const QString& channel,
                                             const QString& method, const QVariant& arguments = {});

QFuture<void> readyVoid();

}  // namespace tarvello::app::audio_detail
