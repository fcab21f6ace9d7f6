#pragma once

// Delivers a future's outcome to a callback on the UI thread while `context` lives.

#include <QObject>

#include <functional>
#include <optional>

#include "util/core/then_on.hpp"

namespace tarvello::app {

// `done(value or none, error text)`, on `context`, once `future` finished; never after
// `context` is gone. A future that ends without a value and without a failure (cancelled)
// reads "no result".
template <typename T>
void whenFinished(QObject* context, QFuture<T> future, std::function<void(std::optional<T>, QString)> done) {
    onOutcomeOn(future, context, [done = std::move(done)](std::optional<T> value, QString error) {
        if (!value && error.isEmpty()) error = QStringLiteral("no result");
        done(std::move(value), error);
    });
}

inline void whenFinished(QObject* context, QFuture<void> future, std::function<void(QString)> done) {
    onOutcomeOn(future, context, std::move(done));
}

}  // namespace tarvello::app
