#pragma once

// Delivers a future's outcome to a callback on the UI thread while `context` lives.

#include <QFutureWatcher>
#include <QObject>

#include <functional>
#include <optional>

namespace tarvello::app {

// `done(value or none, error text)`, on `context`, once `future` finished; never after
// `context` is gone.
template <typename T>
void whenFinished(QObject* context, QFuture<T> future, std::function<void(std::optional<T>, QString)> done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, done] {
        std::optional<T> value;
        QString error;
        try {
            QFuture<T> f = watcher->future();
            f.waitForFinished();
            if (f.resultCount() > 0)
                value = f.result();
            else
                error = QStringLiteral("no result");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        watcher->deleteLater();
        done(std::move(value), error);
    });
    watcher->setFuture(future);
}

inline void whenFinished(QObject* context, QFuture<void> future, std::function<void(QString)> done) {
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, context, [watcher, done] {
        QString error;
        try {
            watcher->future().waitForFinished();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        watcher->deleteLater();
        done(error);
    });
    watcher->setFuture(future);
}

}  // namespace tarvello::app
