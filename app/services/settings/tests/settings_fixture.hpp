#pragma once
// Test support for the settings store: an account in a private folder and waiting on futures.

#include <QCoreApplication>
#include <QFuture>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

#include "engine/dao/error_library.hpp"
#include "services/settings/settings_store.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app::testing_support {

// Runs the event loop until the future is done (the store's steps continue on it).
template <typename T>
T await(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (std::is_void_v<T>) {
        f.waitForFinished();
    } else {
        return f.result();
    }
}

// An opener for stores whose database copies do not matter to the test.
inline SettingsStore::LibraryOpener noLibrary() {
    return [] {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
            std::make_exception_ptr(std::runtime_error("no database in this test")));
    };
}

}  // namespace tarvello::app::testing_support
