#pragma once
// Waiting for futures and a few fakes shared by the sign-in tests.

#include "services/account/signin/secure_kv_store.hpp"
#include "testsupport/wait/event_wait.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QThread>

#include <functional>
#include <optional>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tarvello::app::signin_test {

inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    return test_wait::waitUntil(done, timeoutMs);
}

// The future's value once it finished; rethrows its failure.
template <typename T>
T await(QFuture<T> future, int timeoutMs = 10000) {
    if (!spinUntil([&] { return future.isFinished(); }, timeoutMs))
        throw std::runtime_error("future timed out");
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished();
    } else {
        return future.result();
    }
}

// The text of the failure a future ended with; empty when it succeeded.
template <typename T>
QString failureOf(QFuture<T> future) {
    try {
        await(future);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A secret store in memory that counts its writes and may be told to fail.
class MemorySecrets final : public SecureKvStore {
  public:
    QFuture<std::optional<QString>> read(const QString& key) override {
        if (failReads) return failed<std::optional<QString>>();
        return QtFuture::makeReadyFuture(items.contains(key) ? std::optional<QString>(items.value(key))
                                                             : std::nullopt);
    }
    QFuture<void> write(const QString& key, const std::optional<QString>& value) override {
        ++writes;
        if (failWrites) return failed<void>();
        if (cancelWrites) return cancelled();
        if (value)
            items.insert(key, *value);
        else
            items.remove(key);
        return QtFuture::makeReadyFuture();
    }
    QHash<QString, QString> items;
    int writes = 0;
    bool failReads = false;
    bool failWrites = false;
    bool cancelWrites = false;  // a write whose work was dropped before it ran

  private:
    static QFuture<void> cancelled() {
        QPromise<void> p;
        p.start();
        p.future().cancel();
        p.finish();
        return p.future();
    }
    template <typename T>
    static QFuture<T> failed() {
        QPromise<T> p;
        p.start();
        p.setException(std::make_exception_ptr(SecureStoreError("Keychain: locked")));
        p.finish();
        return p.future();
    }
};

}  // namespace tarvello::app::signin_test
