#pragma once

// What the onboarding tests share: a real settings store over a temporary guest
// account, a themed window with an English catalogue, and an environment whose hooks
// the test scripts.

#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/home/nav_items.hpp"
#include "screens/onboarding/onboarding_flow.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/core/typed_children.hpp"

namespace tarvello::app::testing {

template <typename T>
T await(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

inline void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs the event loop until `done` holds, for at most two seconds; returns whether it held.
inline bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    settle();
    return done();
}

// A guest account in a temporary data folder; `prefill` writes preferences before load.
struct StoreAccount {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    explicit StoreAccount(std::function<void(PreferenceStore&, const QString& prefix)> prefill = {}) {
        account.setKey("acct_onboard");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        if (prefill) prefill(*prefs, account.prefsPrefix());
        load();
    }
    void load() {
        store.reset();
        // The database copies are another module's concern: none here, which keeps loads quick.
        store = await(SettingsStore::load(
            *prefs, account,
            [] {
                return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
                    std::make_exception_ptr(std::runtime_error("no database in this test")));
            },
            log));
    }
    ~StoreAccount() { store.reset(); }
};

class OnboardingWindow final : public QWidget {
  public:
    explicit OnboardingWindow(QSize size, tokens::Brightness b = tokens::Brightness::light)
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
        child_ = child;
        show();
        child->show();
        settle();
        return child;
    }

  protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (child_) child_->setGeometry(rect());
    }

  private:
    // Laid out as the App lays out its root: on this, the top-level window.
    AppScopes scopes_;
    QPointer<QWidget> child_;
};

template <typename W = QWidget>
W* find(const QObject* root, const QString& key) {
    return childOfType<W>(root, key);
}

inline void press(const QObject* root, const QString& key) {
    auto* b = find<QAbstractButton>(root, key);
    ASSERT_NE(b, nullptr) << key.toStdString();
    ASSERT_TRUE(b->isEnabled()) << key.toStdString();
    b->click();
    settle();
}

inline bool enabled(const QObject* root, const QString& key) {
    auto* w = find<QWidget>(root, key);
    return w && w->isEnabled();
}

inline QStringList events(const CaptureLog& log) {
    QStringList out;
    for (const auto& e : log.snapshot()) out.prepend(e.event);
    return out;
}

}  // namespace tarvello::app::testing
