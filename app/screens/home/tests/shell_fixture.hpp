#pragma once

// What the shell's tests share: a themed window with an English catalogue, the
// process-wide shell values reset, and a real settings store over a temporary account.

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/home/home_shell.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/tv_text.hpp"

#include <QCoreApplication>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

#include "../../../engine/db/tests/db_test_support.hpp"

namespace tarvello::app::testing {

inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A guest account in a temporary data folder with its preferences and learner database.
struct StoreAccount {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    StoreAccount() {
        account.setKey("acct_shell");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = await(SettingsStore::load(
            *prefs, account, [this] { return ErrorLibrary::open(account, NotationServices{}); }, log));
    }
    ~StoreAccount() {
        store.reset();
        await(AppDatabase::closeAllShared());
    }
};

// A top-level window with the theme and an English catalogue, at `size`.
class ShellWindow final : public QWidget {
  public:
    explicit ShellWindow(QSize size, tokens::Brightness b = tokens::Brightness::light)
        : scopes_(
              this, AppLocale::fromTag(u"en"),
              {.mode = b == tokens::Brightness::dark ? tokens::ThemeMode::dark : tokens::ThemeMode::light}) {
        setAttribute(Qt::WA_DontShowOnScreen, qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen");
        resize(size);
    }
    // Puts `child` over the whole window and shows it.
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
    void setLocale(const char* tag) {
        scopes_.texts().setLocale(AppLocale::fromTag(QString::fromLatin1(tag)));
        settle();
    }
    void resizeTo(QSize size) {
        resize(size);
        if (child_) child_->setGeometry(rect());
        settle();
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

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ShellState::instance().reset();
        ShellNavSuppression::instance().reset();
        env.health = &health;
        health.setNow(readyAppHealth());
        env.displayVersion = QStringLiteral("1.4.87");
        env.telemetry.recordUsage = [this](const QString& kind, const UsagePayload& payload) {
            usage.append({kind, payload});
            return QtFuture::makeReadyFuture();
        };
    }
    void TearDown() override {
        settle();
        ShellState::instance().reset();
        ShellNavSuppression::instance().reset();
        settle();
    }
    ShellEnvPtr share() { return std::make_shared<ShellEnv>(env); }

    ShellEnv env;
    AppHealthNotifier health;
    QList<QPair<QString, UsagePayload>> usage;
};

inline QString payloadValue(const UsagePayload& payload, const QString& key) {
    for (const auto& [k, v] : payload)
        if (k == key) return v;
    return {};
}

}  // namespace tarvello::app::testing
