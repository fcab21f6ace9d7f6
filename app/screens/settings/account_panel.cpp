// The account panel: the account card (no service, signed out, signed in), export, deletion
// and the start-over card, with one busy flag over every action that starts work.
#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/gates/auth_form.hpp"
#include "screens/settings/settings_panels.hpp"
#include "services/account/signin/auth_controller.hpp"
#include "services/export/take_export.hpp"
#include "services/settings/settings_store.hpp"
#include "util/core/then_on.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/settings/set_card.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// Every take into the archive at `path`, off the UI thread; the archive streams each take's
// audio from its file, so memory does not follow the size of the history.
QFuture<void> writeArchive(const QString& path, std::vector<Capture> takes) {
    return runOffUiThread([path, takes = std::move(takes)] { TakeExport::exportAllTakes(path, takes); });
}

std::optional<QString> defaultSaveDialog(QWidget* over, const QString& title, const QString& fileName) {
    const QString path = QFileDialog::getSaveFileName(over, title, fileName, QStringLiteral("ZIP (*.zip)"));
    if (path.isEmpty()) return std::nullopt;
    return path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".zip");
}

TvButton* actionButton(const QString& label, std::function<void()> onPressed, const QString& key,
                       QWidget* parent, TvButtonKind kind = TvButtonKind::outline) {
    return new TvButton({.onPressed = std::move(onPressed),
                         .label = label,
                         .kind = kind,
                         .size = TvButtonSize::sm,
                         .shrinkWrap = true,
                         .key = key},
                        parent);
}

}  // namespace

// ---- the delete dialog -----------------------------------------------------------------------

DeleteAccountDialog::DeleteAccountDialog(const QString& expectedEmail, QWidget* parent)
    : QDialog(parent), expected_(expectedEmail) {
    setObjectName(QStringLiteral("delete-account-dialog"));
    setModal(true);
    const auto& t = AppLocalizations::of(parent);
    setWindowTitle(t.accountPanelDeleteAccount());
    setMinimumWidth(460);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(28, 28, 28, 28);
    col->setSpacing(12);
    col->addWidget(new TvDialogHeader({.title = t.accountPanelDeleteAccount(),
                                       .subtitle = t.accountPanelDeleteConfirm(),
                                       .tone = TvDialogTone::danger,
                                       .titleSize = 22},
                                      this));
    auto* warning = new TvText({.text = t.accountPanelDeleteWarning(),
                                .style = {tokens::kFamilyInter, 14, 400},
                                .color = fixedColor(kSettingsDanger),
                                .wrap = true},
                               this);
    warning->setAccessibleName(t.accountPanelDeleteWarning());
    col->addWidget(warning);
    col->addWidget(new TvText({.text = expected_, .style = {tokens::kFamilyMono, 14, 400}}, this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("delete-account-field"));
    field_->setPlaceholderText(t.accountPanelDeleteConfirm());
    field_->setAccessibleName(t.accountPanelDeleteConfirm());
    field_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    col->addWidget(field_);
    auto* cancel = new TvDialogButton({.label = t.commonBack(),
                                       .onPressed = [this] { reject(); },
                                       .kind = TvDialogButtonKind::text,
                                       .key = QStringLiteral("delete-account-cancel")},
                                      this);
    auto* confirm = new TvDialogButton({.label = t.accountPanelDeleteCta(),
                                        .onPressed = [this] { submit(); },
                                        .kind = TvDialogButtonKind::danger,
                                        .key = QStringLiteral("delete-account-confirm")},
                                       this);
    confirm_ = confirm;
    confirm_->setEnabled(false);
    col->addWidget(new TvDialogActions({cancel, confirm}, this));
    QObject::connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const bool now = text.trimmed().toLower() == expected_.toLower();
        if (now == matches_) return;
        matches_ = now;
        confirm_->setEnabled(now);
    });
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { submit(); });
    field_->setFocus();
}

void DeleteAccountDialog::submit() {
    if (!matches_) return;
    result_ = field_->text().trimmed();
    accept();
}

// ---- the panel ---------------------------------------------------------------------------------

AccountPanel::AccountPanel(const SettingsScreenEnv& env, QWidget* parent) : QWidget(parent), env_(env) {
    setObjectName(QStringLiteral("account-panel"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    if (!env_.chooseSaveFile) env_.chooseSaveFile = defaultSaveDialog;
    rebuild();
    if (env_.auth) {
        QPointer<AccountPanel> self(this);
        authSub_ = env_.auth->listen([self] {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        if (self) self->rebuild();
                    },
                    Qt::QueuedConnection);
        });
    }
}

AccountPanel::~AccountPanel() = default;

void AccountPanel::message(const QString& text) {
    TvSnackBar::show(this, text, 4000);
}

void AccountPanel::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    rebuild();
}

void AccountPanel::rebuild() {
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    auto* gap = new QWidget;
    gap->setFixedHeight(16);
    body_ = new SettingsPanelList({accountCard(this), gap, startOverCard(this)}, this);
    layout()->addWidget(body_);
    body_->show();
}

QWidget* AccountPanel::accountCard(QWidget* parent) {
    const auto& t = AppLocalizations::of(parent);
    QPointer<AccountPanel> self(this);
    const auto when = [self, this](void (AccountPanel::*action)()) -> std::function<void()> {
        if (busy_) return {};
        return [self, action] {
            if (self) (self.data()->*action)();
        };
    };
    if (!env_.auth) {
        auto* text = new TvText({.text = t.accountPanelSignedOutBody(),
                                 .style = {tokens::kFamilyInter, 14, 400},
                                 .color = onSurfaceVariant(),
                                 .wrap = true});
        return new SetCard({.title = t.settingsPanelAccount(), .key = QStringLiteral("account-card-none")},
                           {text});
    }
    AuthController* auth = env_.auth;
    if (!auth->user()) {
        AuthForm::Config form;
        form.submit = [auth](bool signIn, const QString& email, const QString& password) {
            return signIn ? auth->signIn(email, password) : auth->signUp(email, password);
        };
        const SettingsScreenEnv env = env_;
        const auto browser = [auth, env](bool apple) {
            return [auth, env, apple] {
                QUrl url;
                try {
                    url = apple ? auth->beginDesktopAppleSignIn() : auth->beginDesktopGoogleSignIn();
                } catch (...) {
                    return;
                }
                (void)env.open(url.toString());
            };
        };
        form.showGoogle = form.showApple = auth->backendEnabled();
        form.onGoogle = browser(false);
        form.onApple = browser(true);
        form.lastAuthMethod = auth->lastAuthMethod();
        form.openUrl = [env](const QString& url) { return env.open(url); };
        form.accountOrigin = auth->client().config().effectiveOrigin();
        return new SetCard({.title = t.accountPanelSignedOutTitle(),
                            .subtitle = t.accountPanelSignedOutBody(),
                            .key = QStringLiteral("account-card-signed-out")},
                           {new AuthForm(std::move(form))});
    }
    std::vector<QWidget*> rows;
    rows.push_back(
        new SetRow({.label = auth->user()->email},
                   actionButton(t.accountPanelSignOut(), when(&AccountPanel::signOut),
                                QStringLiteral("account-sign-out"), nullptr, TvButtonKind::ghost)));
    rows.push_back(new SetRow({.label = t.accountPanelExportData()},
                              actionButton(t.accountPanelExportData(), when(&AccountPanel::exportData),
                                           QStringLiteral("account-export"), nullptr)));
    rows.push_back(
        new SetRow({.label = t.accountPanelDeleteAccount(), .key = QStringLiteral("account-delete-row")},
                   actionButton(busy_ ? t.accountPanelBusy() : t.accountPanelDeleteAccount(),
                                when(&AccountPanel::deleteAccount), QStringLiteral("account-delete"), nullptr,
                                TvButtonKind::destructive)));
    return new SetCard({.title = t.settingsPanelAccount(), .key = QStringLiteral("account-card")}, rows);
}

QWidget* AccountPanel::startOverCard(QWidget* parent) {
    const auto& t = AppLocalizations::of(parent);
    QPointer<AccountPanel> self(this);
    SettingsStore* store = env_.settings;
    const auto when = [self, this](void (AccountPanel::*action)()) -> std::function<void()> {
        if (busy_) return {};
        return [self, action] {
            if (self) (self.data()->*action)();
        };
    };
    auto* replay =
        actionButton(t.settingsReplayIntro(), {}, QStringLiteral("settings-replay-intro"), nullptr);
    return new SetCard(
        {.title = t.onboardingGetStarted(), .key = QStringLiteral("account-get-started")},
        {new SetRow({.label = t.settingsRestartOnboarding(), .hint = t.settingsRestartOnboardingDesc()},
                    actionButton(
                        t.settingsRestartOnboarding(), [store] { (void)store->setOnboardingComplete(false); },
                        QStringLiteral("settings-restart-onboarding"), nullptr)),
         new SetRow({.label = t.settingsReplayIntro(), .hint = t.settingsReplayIntroDesc()}, replay),
         new SetRow({.label = t.settingsResetAllPreferences(), .hint = t.settingsResetAllPreferencesDesc()},
                    actionButton(t.settingsResetAllPreferences(), when(&AccountPanel::resetAllPreferences),
                                 QStringLiteral("settings-reset-all-preferences"), nullptr)),
         new SetRow(
             {.label = t.settingsFactoryReset(),
              .hint = t.settingsFactoryResetDesc(),
              .hintColor = kSettingsDanger},
             actionButton(t.settingsFactoryReset(), when(&AccountPanel::resetLocalData),
                          QStringLiteral("settings-factory-reset"), nullptr, TvButtonKind::destructive))});
}

void AccountPanel::signOut() {
    if (!env_.auth) return;
    setBusy(true);
    QPointer<AccountPanel> self(this);
    thenOn(env_.auth->signOut(), this, [self](QFuture<void> f) {
        try {
            f.waitForFinished();
        } catch (...) {
        }
        if (self) self->setBusy(false);
    });
}

void AccountPanel::exportData() {
    const auto& t = AppLocalizations::of(this);
    setBusy(true);
    // The destination first: the archive is then written straight into it.
    const std::optional<QString> path =
        env_.chooseSaveFile(this, t.accountPanelExportData(), QStringLiteral("tarvello-data.zip"));
    if (!path || !env_.openLibrary) {
        setBusy(false);
        return;
    }
    QPointer<AccountPanel> self(this);
    const QString target = *path;
    const auto failed = [self] {
        if (!self) return;
        self->message(AppLocalizations::of(self).accountExportFailed());
        self->setBusy(false);
    };
    thenOn(env_.openLibrary(), this, [self, target, failed](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
        std::shared_ptr<ErrorLibrary> library;
        try {
            library = opened.result();
        } catch (...) {
            return failed();
        }
        thenOn(library->queryRecentCaptures(1000000), self.data(),
               [self, target, failed, library](QFuture<std::vector<Capture>> queried) {
                   (void)library->close();
                   std::vector<Capture> takes;
                   try {
                       takes = queried.result();
                   } catch (...) {
                       return failed();
                   }
                   thenOn(writeArchive(target, std::move(takes)), self.data(),
                          [self, failed](QFuture<void> w) {
                              try {
                                  w.waitForFinished();
                              } catch (...) {
                                  return failed();
                              }
                              if (!self) return;
                              self->message(AppLocalizations::of(self).accountPanelExportReady());
                              self->setBusy(false);
                          });
               });
    });
}

void AccountPanel::deleteAccount() {
    if (!env_.auth || !env_.auth->user()) return;
    const QString expected = env_.auth->user()->email.trimmed();
    if (expected.isEmpty()) return;
    auto* dialog = new DeleteAccountDialog(expected, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<AccountPanel> self(this);
    QObject::connect(dialog, &QDialog::finished, this, [self, dialog](int) {
        const std::optional<QString> typed = dialog->typedEmail();
        if (!typed || !self) return;
        self->setBusy(true);
        AuthController* auth = self->env_.auth;
        thenOn(auth->deleteAccount(*typed), self.data(), [self, auth](QFuture<bool> f) {
            bool ok = false;
            try {
                ok = f.result();
            } catch (...) {
            }
            if (!self) return;
            self->setBusy(false);
            if (ok) return;
            const auto& t = AppLocalizations::of(self);
            const std::optional<QString> code = auth->client().lastDeleteError();
            self->message(code == u"apple_reauthentication_required" ? t.accountDeleteAppleSignIn()
                                                                     : t.accountDeleteFailed());
        });
    });
    dialog->open();
}

void AccountPanel::resetAllPreferences() {
    const auto& t = AppLocalizations::of(this);
    QPointer<AccountPanel> self(this);
    thenOn(confirmWithTvDialog(this, {.title = t.settingsResetAllPreferences(),
                                      .body = t.settingsResetAllPreferencesConfirm(),
                                      .stayLabel = t.commonCancel(),
                                      .confirmLabel = t.settingsResetAllPreferences(),
                                      .confirmKind = TvDialogButtonKind::primary,
                                      .tone = TvDialogTone::accent,
                                      .key = QStringLiteral("settings-reset-all-dialog")}),
           this, [self](bool yes) {
               if (!yes || !self) return;
               self->setBusy(true);
               thenOn(self->env_.settings->resetAllPreferences(), self.data(), [self](QFuture<void> f) {
                   if (!self) return;
                   self->setBusy(false);
                   f.waitForFinished();  // a failure propagates, with no message
                   self->message(AppLocalizations::of(self).settingsResetAllPreferencesDone());
               });
           });
}

void AccountPanel::resetLocalData() {
    const auto& t = AppLocalizations::of(this);
    QPointer<AccountPanel> self(this);
    thenOn(confirmWithTvDialog(this, {.title = t.settingsFactoryReset(),
                                      .body = t.settingsFactoryResetConfirm(),
                                      .stayLabel = t.commonCancel(),
                                      .confirmLabel = t.settingsFactoryReset(),
                                      .key = QStringLiteral("settings-factory-reset-dialog")}),
           this, [self](bool yes) {
               if (!yes || !self || !self->env_.factoryReset) return;
               self->setBusy(true);
               // The reset signs out first by itself.
               thenOn(self->env_.factoryReset(), self.data(), [self](QFuture<void> f) {
                   if (!self) return;
                   self->setBusy(false);
                   f.waitForFinished();
                   self->message(AppLocalizations::of(self).settingsFactoryResetDone());
               });
           });
}

}  // namespace tarvello::app
