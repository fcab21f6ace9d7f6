#include "startup/root_view.hpp"

#include "data/app_languages.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/schema.hpp"
#include "l10n/localization.hpp"
#include "screens/home/home_shell.hpp"
#include "screens/home/routed_shell.hpp"
#include "shortcuts/app_shortcuts.hpp"
#include "util/core/clock.hpp"
#include "util/core/future_chain.hpp"
#include "util/core/then_on.hpp"
#include "widgets/notice/snack_bar.hpp"

#include <QApplication>
#include <QPainter>
#include <QPromise>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// A circular progress indicator: a quarter arc going round, one turn a second, on the
// process clock.
class SplashSpinner final : public QWidget {
  public:
    explicit SplashSpinner(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("auth-splash-spinner"));
        // Built under the root view, whose catalogue is the learner's from the start.
        setAccessibleName(AppLocalizations::of(parent).setupModelLoading());
        setFixedSize(40, 40);
        tick_ = Clock::system().startTimer(
            16,
            [this] {
                angle_ = (angle_ + 6) % 360;
                update();
            },
            true);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::WindowText), 4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        p.drawArc(box, -angle_ * 16, 270 * 16);
    }

  private:
    int angle_ = 0;
    Subscription tick_;
};

// While the stored session is restored: the spinner alone, in the centre.
QWidget* splashPage(QWidget* parent, const QString& key) {
    auto* page = new QWidget(parent);
    page->setObjectName(key);
    auto* col = new QVBoxLayout(page);
    col->addStretch(1);
    col->addWidget(new SplashSpinner(page), 0, Qt::AlignCenter);
    col->addStretch(1);
    return page;
}

// The interface language of a stored code: English for anything the catalogue does not
// serve (an empty, unknown or retired code), so a stored value never leaves the window
// without texts.
AppLocale interfaceLocale(const QString& code) {
    return AppLocale::fromQLocale(localeForUiLanguage(code));
}

}  // namespace

// Logs "app.root.first_frame" at the first paint of the root view or of anything inside
// it: the content covers the root view whole, so the root itself may never paint.
class RootView::FirstFrameWatch final : public QObject {
  public:
    FirstFrameWatch(RootView* root, CaptureLog* log) : QObject(root), root_(root), log_(log) {
        qApp->installEventFilter(this);
    }
    ~FirstFrameWatch() override {
        if (qApp) qApp->removeEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != root_ && !root_->isAncestorOf(widget)) return false;
        done_ = true;
        log_->log(QStringLiteral("app.root.first_frame"));
        qApp->removeEventFilter(this);
        return false;
    }

  private:
    RootView* root_;
    CaptureLog* log_;
    bool done_ = false;
};

RootView::RootView(RootEnv env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("root-view"));
    setWindowTitle(QStringLiteral("Tarvello"));
    const SettingsStore* store = env_.settings->store().get();
    // On the window that holds the root, so that sheets and dialogs opened over the
    // window find them as well as the screens under the root.
    scopes_ = std::make_unique<AppScopes>(
        this, interfaceLocale(store ? store->uiLanguage.value() : QStringLiteral("en")),
        tokens::ThemeSwitch::Config{.mode = store ? store->themeMode.value() : tokens::ThemeMode::system});
    // A widget built outside the window (a fault, logged) still shows the learner's language
    // and theme.
    scopes_->publish();
    texts_ = &scopes_->texts();
    theme_ = &scopes_->theme();
    setAutoFillBackground(true);
    if (env_.auth != nullptr) subs_.push_back(env_.auth->listen([this] { onAuthChanged(); }));
    subs_.push_back(env_.settings->listen([this](const auto&) { followSettings(); }));
    followSettings();
    // Command+comma and Control+comma open the settings from anywhere in the window; two
    // chords that come out as one key sequence get one shortcut (two would be ambiguous).
    QList<QKeySequence> bound;
    for (const auto& [chord, open] : standardSettingsShortcutBindings([this] { openSettingsShortcut(); })) {
        const std::optional<QKeySequence> keys = keySequenceFor(chord);
        if (!keys || bound.contains(*keys)) continue;
        bound.append(*keys);
        auto* shortcut = new QShortcut(*keys, this);
        shortcut->setObjectName(QStringLiteral("settings-shortcut"));
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(chord.includeRepeats);
        connect(shortcut, &QShortcut::activated, this, open);
    }
    firstFrame_ = new FirstFrameWatch(this, env_.log);
    rebuildContent();
    // A settings file found damaged at start-up, or a file of the learner's own texts that cannot
    // be read: the learner reads what became of them, in one bar.
    const bool recovered = store && store->recoveryOnLoad() != SettingsRecovery::none;
    if (recovered || (store && store->ownTextsFileUnreadable()))
        QTimer::singleShot(
            0, this,
            [this, recovered, restored = store->recoveryOnLoad() == SettingsRecovery::restored,
             unreadable = store->settingsFileUnreadable(), ownTexts = store->ownTextsFileUnreadable()] {
                const auto& t = texts_->catalogue();
                QStringList told;
                if (recovered)
                    told << (unreadable
                                 ? (restored ? t.settingsFileUnreadableRestored()
                                             : t.settingsFileUnreadableUnrecoverable())
                                 : (restored ? t.settingsFileRestored() : t.settingsFileUnrecoverable()));
                if (ownTexts) told << t.ownTextsFileUnreadable();
                TvSnackBar::show(this, told.join(QLatin1Char(' ')), 12'000);
            });
    tellOfAForeignLibrary();
}

void RootView::tellOfAForeignLibrary() {
    // Another program's SQLite file where the learner's takes are kept is refused untouched;
    // every read of it then fails, and the learner reads why their practice is not there.
    if (env_.account == nullptr) return;
    auto opened = std::make_shared<std::shared_ptr<AppDatabase>>();
    QFuture<void> used = chainFuture(AppDatabase::openForActiveAccount(*env_.account), this,
                                     [opened](std::shared_ptr<AppDatabase> db) {
                                         *opened = db;
                                         return db->run<void>([](Connection&) {});
                                     });
    onFinishedOn(used, this, [this, opened](QFuture<void> done) {
        if (auto db = std::exchange(*opened, nullptr)) (void)db->close();
        try {
            done.waitForFinished();
        } catch (const ForeignDatabaseError&) {
            if (env_.log) env_.log->log(QStringLiteral("library.foreign_file.refused"));
            TvSnackBar::show(this, texts_->catalogue().libraryForeignFile(), 12'000);
        } catch (...) {
            // Any other failure of the database is its readers' to report.
        }
    });
}

void RootView::openSettingsShortcut() {
    // The running session is asked first; without the home shell (a gate, the sign-in)
    // there is no settings destination to go to.
    auto* nav = content_ ? content_->findChild<ShellNavigator*>() : nullptr;
    if (nav == nullptr) return;
    (void)selectShellNav(nav, NavItem::settings);
}

RootView::~RootView() = default;

void RootView::followSettings() {
    storeSubs_.clear();
    SettingsStore* store = env_.settings->store().get();
    // English and the system look without settings; a window title that never changes.
    texts_->setLocale(interfaceLocale(store ? store->uiLanguage.value() : QStringLiteral("en")));
    theme_->setMode(store ? store->themeMode.value() : tokens::ThemeMode::system);
    if (store == nullptr) return;
    storeSubs_.push_back(
        store->uiLanguage.listen([this](const QString& code) { texts_->setLocale(interfaceLocale(code)); }));
    storeSubs_.push_back(store->themeMode.listen([this](tokens::ThemeMode mode) { theme_->setMode(mode); }));
}

void RootView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (content_) content_->setGeometry(rect());
}

QWidget* RootView::gateChain(QWidget* parent, bool signedOut) {
    RootEnv* env = &env_;
    RootView* root = this;
    return new DependencyHealthGate(
        *env_.health,
        [env, root, signedOut](QWidget* p) -> QWidget* {
            return new ProvisioningGate(
                *env->setup,
                [env, root, signedOut](QWidget* q) -> QWidget* {
                    if (signedOut) {
                        return new LoginScreen(!env->auth->hasSignedInBefore(), root->signInForm(), q,
                                               env->settings->store().get());
                    }
                    SettingsStore* store = env->settings->store().get();
                    OnboardingEnvPtr onboarding = env->onboardingEnv ? env->onboardingEnv(store) : nullptr;
                    if (!onboarding) {
                        auto plain = std::make_shared<OnboardingEnv>();
                        plain->setup = env->setup;
                        plain->log = env->log;
                        onboarding = plain;
                    }
                    return new OnboardingGate(
                        store,
                        [env, store](QWidget* r) -> QWidget* {
                            auto shellEnv = std::make_shared<ShellEnv>(env->shellEnv ? *env->shellEnv(store)
                                                                                     : ShellEnv{});
                            if (!shellEnv->settings) shellEnv->settings = store;
                            // Built under the gate's parent, which has the catalogue; the gate then takes it.
                            auto* shell = new HomeShell(std::move(shellEnv), r);
                            if (!env->update.check) return shell;
                            return new DesktopUpdateGate(env->update, shell, r);
                        },
                        std::move(onboarding), q);
                },
                p, env->settings->store().get());
        },
        *env_.log, parent, env_.settings->store().get());
}

std::optional<QString> RootView::signedInUserId() const {
    if (env_.auth == nullptr || !env_.auth->user()) return std::nullopt;
    return env_.auth->user()->id;
}

AuthForm::Config RootView::signInForm() {
    AuthForm::Config form;
    AuthController* auth = env_.auth;
    form.submit = [auth](bool signIn, const QString& email, const QString& password) {
        return signIn ? auth->signIn(email, password) : auth->signUp(email, password);
    };
    form.openUrl = env_.update.openUrl;  // the browser, as for release pages
    // The start address goes to the browser; the sign-in ends when its "tarvello" link
    // comes back to the running application.
    const auto browser = [auth, open = form.openUrl, log = env_.log](bool apple) {
        return [auth, open, log, apple] {
            const QUrl start = apple ? auth->beginDesktopAppleSignIn() : auth->beginDesktopGoogleSignIn();
            if (!open) return;
            thenOn(open(start.toString(QUrl::FullyEncoded)), nullptr, [log](QFuture<bool> opened) {
                bool ok = false;
                try {
                    ok = opened.result();
                } catch (...) {
                }
                if (!ok) log->log(QStringLiteral("account.oauth.browser.failed"));
            });
        };
    };
    form.showGoogle = form.showApple = auth->backendEnabled();
    form.onGoogle = browser(false);
    form.onApple = browser(true);
    form.lastAuthMethod = auth->lastAuthMethod();
    form.accountOrigin = auth->client().config().effectiveOrigin();
    return form;
}

void RootView::rebuildContent() {
    const QString key = QStringLiteral("acct-") + env_.account->key();
    QString kind;
    if (env_.auth != nullptr && env_.auth->initializing())
        kind = QStringLiteral("splash");
    else if (env_.auth != nullptr && !env_.auth->user())
        kind = QStringLiteral("sign-in");
    else
        kind = QStringLiteral("gates");
    if (content_ && content_->objectName() == key && kind == kind_) return;
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    kind_ = kind;
    if (kind == u"splash")
        content_ = splashPage(this, key);
    else
        content_ = gateChain(this, kind == u"sign-in");
    content_->setObjectName(key);
    content_->setGeometry(rect());
    content_->show();
}

void RootView::followSignedInAccount() {
    // The server remembers a finished onboarding: this machine need not ask again.
    SettingsStore* store = env_.settings->store().get();
    if (store && env_.auth && env_.auth->serverOnboardingComplete() == true && !store->complete.value() &&
        !store->onboardingRestartInProgress())
        (void)store->setOnboardingComplete(true);
    rebuildContent();
}

void RootView::onAuthChanged() {
    // A change that comes in while a switch runs is looked at again when the switch ends.
    if (env_.auth == nullptr || switching_) return;
    const std::optional<QString> user = signedInUserId();
    if (ActiveAccount::accountKeyFor(user) == env_.account->key()) {
        followSignedInAccount();
        return;
    }
    (void)switchAccount(user);
}

QFuture<void> RootView::switchAccount(std::optional<QString> userId) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    const QString key = ActiveAccount::accountKeyFor(userId);
    if (switching_ || key == env_.account->key()) {
        promise->finish();
        return result;
    }
    switching_ = true;
    QPointer<RootView> self(this);
    auto finish = [self, promise] {
        if (self) {
            self->switching_ = false;
            // The signed-in user may have changed while the switch ran: compare again.
            if (self->env_.auth != nullptr &&
                ActiveAccount::accountKeyFor(self->signedInUserId()) != self->env_.account->key())
                (void)self->switchAccount(self->signedInUserId());
            else
                self->followSignedInAccount();
        }
        promise->finish();
    };
    auto reload = [self, key, finish] {
        if (!self) return finish();
        self->env_.account->setKey(key);
        if (!self->env_.reloadSettings) return finish();
        onOutcomeOn(
            self->env_.reloadSettings(), self.data(),
            [self, finish](std::optional<std::shared_ptr<SettingsStore>> store, QString error) {
                if (!self) return finish();
                if (!error.isEmpty() || !store || !*store) {
                    // The previous store stays in use; the key has changed already.
                    self->env_.log->log(QStringLiteral("account.switch.reload.failed"), {{"err", error}});
                    return finish();
                }
                self->env_.settings->set(*store);
                if (self->env_.storeReloaded) self->env_.storeReloaded(*store);
                finish();
            });
    };
    if (userId && env_.adoptGuest) {
        onOutcomeOn(env_.adoptGuest(key), this, [reload](QString) { reload(); });
    } else {
        reload();
    }
    return result;
}

}  // namespace tarvello::app
