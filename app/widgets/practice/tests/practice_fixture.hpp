#pragma once

// What the practice controls' tests share: a themed window laid out as the App's root
// (English catalogue, theme), a real settings store over a temporary guest account, and
// lookups by automation key. Test-only code.

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/scopes/app_scopes.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarvello::app::practice_testing {

inline bool spinFor(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

inline void flushEvents() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A guest account in a temporary data folder with its settings store.
struct PracticeAccount {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    PracticeAccount() {
        account.setKey("acct_practice");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        auto loading = SettingsStore::load(
            *prefs, account, [this] { return ErrorLibrary::open(account, NotationServices{}); }, log);
        EXPECT_TRUE(spinFor([&] { return loading.isFinished(); }));
        store = loading.result();
    }
    ~PracticeAccount() {
        store.reset();
        auto closing = AppDatabase::closeAllShared();
        spinFor([&] { return closing.isFinished(); });
    }
};

// A top-level window with the theme and an English catalogue; controls go into `body`.
class PracticeWindow final : public QWidget {
  public:
    explicit PracticeWindow(QSize size = {480, 320})
        : scopes_(this, AppLocale::fromTag(u"en"), {.mode = tokens::ThemeMode::light}) {
        setAttribute(Qt::WA_DontShowOnScreen, qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen");
        body = new QVBoxLayout(this);
        resize(size);
        show();
    }
    template <typename W>
    W* add(W* widget) {
        body->addWidget(widget);
        widget->show();
        flushEvents();
        return widget;
    }
    QVBoxLayout* body;

  private:
    AppScopes scopes_;
};

// The visible widgets under `root` whose object name starts with `prefix`, by name.
inline QStringList visibleKeys(const QWidget* root, const QString& prefix) {
    QStringList keys;
    for (const QWidget* w : root->findChildren<QWidget*>())
        if (w->objectName().startsWith(prefix) && w->isVisibleTo(root) && !keys.contains(w->objectName()))
            keys << w->objectName();
    keys.sort();
    return keys;
}

inline QAbstractButton* buttonKeyed(const QWidget* root, const QString& key) {
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>(key))
        if (b->isVisibleTo(root)) return b;
    return nullptr;
}

}  // namespace tarvello::app::practice_testing
