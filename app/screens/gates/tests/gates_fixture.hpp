#pragma once

// What the gates' tests share: a themed window with an English catalogue, and a
// first-launch set-up whose collaborators the test scripts.

#include "../../../engine/db/tests/db_test_support.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/gates/gates.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"
#include "widgets/scopes/app_scopes.hpp"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>
#include "util/core/typed_children.hpp"

namespace tarvello::app::testing {

inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class GateWindow final : public QWidget {
  public:
    explicit GateWindow(QSize size, tokens::Brightness b = tokens::Brightness::light)
        : scopes_(
              this, AppLocale::fromTag(u"en"),
              {.mode = b == tokens::Brightness::dark ? tokens::ThemeMode::dark : tokens::ThemeMode::light}) {
        setAttribute(Qt::WA_DontShowOnScreen, qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen");
        resize(size);
    }
    template <typename W>
    W* hold(W* child) {
        child->setParent(this);
        child->setGeometry(rect());
        show();
        child->show();
        settle();
        return child;
    }

    void setLocale(const char* tag) {
        scopes_.texts().setLocale(AppLocale::fromTag(QString::fromLatin1(tag)));
    }

  private:
    // Laid out as the App lays out its root: on this, the top-level window.
    AppScopes scopes_;
};

// A guest account's settings store in a temporary data folder.
struct GuestSettings {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    GuestSettings() {
        account.setKey("acct_gates");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = await(SettingsStore::load(
            *prefs, account, [this] { return ErrorLibrary::open(account, NotationServices{}); }, log));
    }
    ~GuestSettings() {
        store.reset();
        await(AppDatabase::closeAllShared());
    }
};

// A set-up over present models whose warm-up ends only when the test says so; tests set
// the status they need after it started.
// With `present` false the set-up finds no models and its run waits (on the reset to the
// default models) for as long as the test drives the statuses itself.
struct ScriptedSetup {
    int starts = 0;
    std::shared_ptr<QPromise<void>> warm;
    std::shared_ptr<QPromise<void>> reset;
    std::unique_ptr<FirstLaunchSetup> setup;
    explicit ScriptedSetup(bool present = true) {
        FirstLaunchSetup::Collaborators c;
        c.hasAllModels = [present] { return present; };
        c.activeIsDefault = [] { return false; };
        c.resetSelectionToDefault = [this] {
            ++starts;
            reset = std::make_shared<QPromise<void>>();
            reset->start();
            return reset->future();
        };
        c.warmupAtBoot = [this] {
            ++starts;
            warm = std::make_shared<QPromise<void>>();
            warm->start();
            return warm->future();
        };
        c.log = [](const QString&, const CaptureLogData&) {};
        setup = std::make_unique<FirstLaunchSetup>(std::move(c));
    }
    ~ScriptedSetup() {
        // The warm-up ends while the set-up still exists, so its continuation finds it.
        if (warm && !warm->future().isFinished()) warm->finish();
        if (reset && !reset->future().isFinished()) {
            reset->setException(std::make_exception_ptr(std::runtime_error("the test is over")));
            reset->finish();
        }
        settle();
        setup.reset();
    }
};

inline ModelDownloadProgress model(RuntimeModelKind kind, std::optional<double> fraction = std::nullopt) {
    ModelDownloadProgress m;
    m.kind = kind;
    m.fraction = fraction;
    return m;
}

inline FirstLaunchStatus statusOf(FirstLaunchPhase phase, QList<ModelDownloadProgress> models = {}) {
    FirstLaunchStatus s;
    s.phase = phase;
    s.models = std::move(models);
    return s;
}

template <typename W = QWidget>
W* find(const QWidget* root, const char* key) {
    return childOfType<W>(root, QString::fromLatin1(key));
}

}  // namespace tarvello::app::testing
