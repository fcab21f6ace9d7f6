#pragma once
// A future that answers `fallback` where the given one fails or is cancelled. The cancel
// handler comes first: in Qt 6.4 a failure handler over a cancelled future without an
// exception reads a result that is not there.

#include <QFuture>

namespace tarvello::app {

template <class T>
QFuture<T> orFallback(QFuture<T> future, T fallback) {
    return future.onCanceled([fallback] { return fallback; }).onFailed([fallback] { return fallback; });
}

}  // namespace tarvello::app
