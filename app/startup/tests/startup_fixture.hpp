#pragma once

// A real settings store over a temporary guest account, and a future helper.

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "startup/current_settings.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tarvello::app::testing {

template <typename T>
T await(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Accounts in one temporary data folder, each with its own settings store.
struct Accounts {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    Accounts() { prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath()); }
    // The process-wide log opens its file on a thread of its own: its lines land before the
    // folder goes, or that thread would make the folder again.
    ~Accounts() {
        await(AppDatabase::closeAllShared());
        await(CaptureLog::instance().flush());
    }
    std::shared_ptr<SettingsStore> load(const QString& key) {
        account.setKey(key);
        return await(SettingsStore::load(*prefs, account,
                                         libraryOfAccountActiveNow(account,
                                                                   [](const ActiveAccount& owner) {
                                                                       return ErrorLibrary::open(
                                                                           owner, NotationServices{});
                                                                   }),
                                         log));
    }
};

}  // namespace tarvello::app::testing
