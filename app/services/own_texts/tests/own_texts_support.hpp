#pragma once
// What the own-texts tests share: waiting on futures on the test thread's loop, and a
// preference file that can be closed and opened again between steps.

#include <QTemporaryDir>

#include <memory>

#include "services/models/tests/await.hpp"
#include "services/prefs/preference_store.hpp"

namespace tarvello::app::testing {

// A real preference file; `reopen` flushes it and reads it again from disk.
struct PrefsFile {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> prefs = std::make_unique<PreferenceStore>(dir.filePath("prefs.json"));

    PreferenceStore& reopen() {
        settle(prefs->flush());
        prefs.reset();
        prefs = std::make_unique<PreferenceStore>(dir.filePath("prefs.json"));
        return *prefs;
    }
};

// The future's value after the loop ran it; fails the test when it does not finish.
template <typename T>
T await(const QFuture<T>& future) {
    EXPECT_TRUE(settle(future));
    if constexpr (!std::is_void_v<T>)
        return QFuture<T>(future).result();
    else
        QFuture<T>(future).waitForFinished();
}

}  // namespace tarvello::app::testing
