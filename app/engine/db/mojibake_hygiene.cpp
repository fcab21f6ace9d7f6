/*
 * Hands back a future already finished with one result, nullopt, which is not the same as having
 * no result.
 */
#include "engine/db/mojibake_hygiene.hpp"

#include <QPromise>

namespace tarvello::app {

QFuture<std::optional<QHash<QString, int>>> MojibakeDbHygiene::runOnce() {
    QPromise<std::optional<QHash<QString, int>>> promise;
    auto future = promise.future();
    promise.start();
    promise.addResult(std::nullopt);
    promise.finish();
    return future;
}

}  // namespace tarvello::app
