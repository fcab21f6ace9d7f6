// The appearance, privacy, about, coach and updates panels, the placeholder, and the table
// of the panels this module builds.
#include "l10n/localization.hpp"
#include "screens/settings/settings_panels.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/review/intonation_preferences.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/settings/set_card.hpp"
#include "widgets/take_summary/capture_controls.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

constexpr QRgb kBrandGreen = 0xFF16D488;
constexpr QRgb kBrandDarkGreen = 0xFF0E8A5A;
constexpr QRgb kBrandPaleGreen = 0xFFD8FBE8;

QVBoxLayout* fill(QWidget* host) {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

QWidget* gap(int height, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setFixedHeight(height);
    return w;
}

TvText* mono(const QString& text, const QString& key, QWidget* parent, int size = 13) {
    auto* t =
        new TvText({.text = text, .style = {tokens::kFamilyMono, static_cast<double>(size), 400}}, parent);
    t->setObjectName(key);
    return t;
}

TvButton* outlined(const QString& label, std::function<void()> onPressed, const QString& key,
                   QWidget* parent) {
    return new TvButton({.onPressed = std::move(onPressed),
                         .label = label,
                         .kind = TvButtonKind::outline,
                         .size = TvButtonSize::sm,
                         .shrinkWrap = true,
                         .key = key},
                        parent);
}

}  // namespace

QAbstractButton* makeSettingSwitch(Notifier<bool>& setting, std::function<void(bool)> write,
                                   const QString& key, QWidget* parent) {
    auto* sw = new PreferenceSwitch(parent);
    sw->setObjectName(key);
    sw->setChecked(setting.value());
    QObject::connect(sw, &QAbstractButton::clicked, sw, [write = std::move(write)](bool on) { write(on); });
    // The switch lives as long as its subscription: the listener goes with the widget.
    auto sub =
        std::make_shared<Subscription>(setting.listen([guard = QPointer<PreferenceSwitch>(sw)](bool on) {
            if (guard && guard->isChecked() != on) guard->setChecked(on);
        }));
    QObject::connect(sw, &QObject::destroyed, [sub]() mutable { sub.reset(); });
    return sw;
}

// ---- placeholder ---------------------------------------------------------------------------

StubPanel::StubPanel(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settings-stub-panel"));
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto* column = new QWidget(this);
    column->setMaximumWidth(420);
    auto* col = new QVBoxLayout(column);
    col->setSpacing(12);
    auto* tile = new TvText({.text = QStringLiteral("◌"),
                             .style = {tokens::kFamilyInter, 24, 600},
                             .color = fixedColor(kBrandGreen),
                             .alignment = Qt::AlignCenter},
                            column);
    tile->setFixedSize(48, 48);
    tile->setAutoFillBackground(true);
    QPalette pal = tile->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(kBrandPaleGreen));
    tile->setPalette(pal);
    col->addWidget(tile, 0, Qt::AlignHCenter);
    auto* name = new TvText(
        {.text = title, .style = {tokens::kFamilyInter, 17, 600}, .alignment = Qt::AlignCenter}, column);
    name->setObjectName(QStringLiteral("settings-stub-title"));
    col->addWidget(name);
    col->addWidget(new TvText({.text = AppLocalizations::of(parent ? parent : this).settingsStubComingSoon(),
                               .style = {tokens::kFamilyInter, 14, 400},
                               .color = onSurfaceVariant(),
                               .alignment = Qt::AlignCenter},
                              column));
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(2);
}

// ---- appearance ----------------------------------------------------------------------------

AppearancePanel::AppearancePanel(SettingsStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("appearance-panel"));
    fill(this);
    rebuild();
    const auto again = [this](auto) { QTimer::singleShot(0, this, [this] { rebuild(); }); };
    subs_.push_back(store_.themeMode.listen(again));
    subs_.push_back(store_.readingTextScale.listen(again));
    subs_.push_back(store_.reviewTextScale.listen(again));
}

void AppearancePanel::rebuild() {
    const auto& t = AppLocalizations::of(this);
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    SettingsStore* store = &store_;
    auto* theme =
        new Segmented<ThemeMode>({.options = {{ThemeMode::light, t.appearanceLight()},
                                              {ThemeMode::dark, t.appearanceDark()},
                                              {ThemeMode::system, t.appearanceAuto()}},
                                  .value = store_.themeMode.value(),
                                  .onChanged = [store](const ThemeMode& m) { (void)store->setThemeMode(m); },
                                  .key = QStringLiteral("appearance-theme")});
    auto* reading = new ReadingTextSizeControl(
        {.scale = store_.readingTextScale.value(),
         .onChanged = [store](double s) { (void)store->setReadingTextScale(steppedTextScale(s)); },
         .keyPrefix = QStringLiteral("reading-text")});
    auto* review = new ReadingTextSizeControl(
        {.scale = store_.reviewTextScale.value(),
         .onChanged = [store](double s) { (void)store->setReviewTextScale(steppedTextScale(s)); },
         .keyPrefix = QStringLiteral("review-text")});
    // The one density there is: choosing it changes nothing.
    auto* density =
        new Segmented<QString>({.options = {{QStringLiteral("comfort"), t.appearanceDensityComfort(),
                                             std::nullopt, t.appearanceComingSoon()}},
                                .value = QStringLiteral("comfort"),
                                .onChanged = [](const QString&) {},
                                .key = QStringLiteral("appearance-density")});
    density->setToolTip(t.appearanceComingSoon());
    auto* card = new SetCard(
        {.title = t.appearanceTitle(),
         .subtitle = t.appearanceSubtitle(),
         .key = QStringLiteral("appearance-card")},
        {new SetRow({.label = t.appearanceThemeLabel(), .hint = t.appearanceThemeHint()}, theme),
         new SetRow({.label = t.readingTextSizeLabel(), .hint = t.readingTextSizeHint()}, reading),
         new ReadingTextSizePreview(store_.readingTextScale.value(), false,
                                    QStringLiteral("reading-text-preview")),
         new SetRow({.label = t.reviewTextSizeLabel(), .hint = t.reviewTextSizeHint()}, review),
         new ReadingTextSizePreview(store_.reviewTextScale.value(), true,
                                    QStringLiteral("review-text-preview")),
         new SetRow({.label = t.appearanceDensityLabel(), .hint = t.appearanceComingSoon()}, density)});
    body_ = new SettingsPanelList({card}, this);
    layout()->addWidget(body_);
    body_->show();
}

// ---- privacy -------------------------------------------------------------------------------

PrivacyPanel::PrivacyPanel(const SettingsScreenEnv& env, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("privacy-panel"));
    const auto& t = AppLocalizations::of(parent);
    SettingsStore* s = env.settings;
    const auto switchRow = [&](const QString& label, const QString& hint, Notifier<bool>& setting,
                               QFuture<void> (SettingsStore::*setter)(bool), const QString& key) {
        return new SetRow({.label = label, .hint = hint},
                          makeSettingSwitch(
                              setting, [s, setter](bool on) { (void)(s->*setter)(on); }, key, this));
    };
    QPointer<PrivacyPanel> self(this);
    const auto legal = [&](const QString& label, const QString& url, const QString& key) {
        auto open = [self, env, url] {
            QFuture<bool> opened = env.open(url);
            thenOn(opened, self.data(), [self](QFuture<bool> f) {
                bool ok = false;
                try {
                    ok = f.result();
                } catch (...) {
                }
                if (!ok && self) TvSnackBar::show(self, AppLocalizations::of(self).privacyOpenFailed(), 4000);
            });
        };
        return new SetRow({.label = label}, outlined(t.updatesVisitSite(), open, key, this));
    };
    auto* usage = new SetCard(
        {.title = t.privacyUsageTitle(), .subtitle = t.privacyUsageSubtitle()},
        {switchRow(t.privacyShareUsage(), t.privacyShareUsageHint(), s->shareUsageData,
                   &SettingsStore::setShareUsageData, QStringLiteral("privacy-share-usage-switch"))});
    auto* sync =
        new SetCard({.title = t.privacyLearnerSyncTitle(), .subtitle = t.privacyLearnerSyncSubtitle()},
                    {switchRow(t.privacySyncPersonalTexts(), t.privacySyncPersonalTextsHint(),
                               s->syncPersonalTexts, &SettingsStore::setSyncPersonalTexts,
                               QStringLiteral("privacy-sync-personal-texts-switch"))});
    auto* precision =
        new SetCard({.title = t.privacyPrecisionTitle(), .subtitle = t.privacyPrecisionSubtitle()},
                    {switchRow(t.privacyShareRecordings(), t.privacyShareRecordingsHint(),
                               s->shareRecordingsForPrecision, &SettingsStore::setShareRecordingsForPrecision,
                               QStringLiteral("privacy-share-recordings-switch"))});
    auto* docs =
        new SetCard({.title = t.privacyLegalTitle(), .subtitle = t.privacyLegalSubtitle()},
                    {legal(t.privacyPolicy(), t.privacyPolicyUrl(), QStringLiteral("privacy-policy-open")),
                     legal(t.termsOfUse(), t.termsOfUseUrl(), QStringLiteral("privacy-terms-open"))});
    fill(this)->addWidget(new SettingsPanelList(
        {usage, gap(16, this), sync, gap(16, this), precision, gap(16, this), docs}, this));
}

// ---- about ---------------------------------------------------------------------------------

AboutPanel::AboutPanel(const AppVersion& version, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("about-panel"));
    const auto& t = AppLocalizations::of(parent);
    auto* card = new SetCard(
        {.title = t.aboutTitle(), .subtitle = t.aboutSubtitle()},
        {new SetRow({.label = t.aboutVersionLabel()},
                    mono(version.displayVersion(), QStringLiteral("about-version-value"), this, 12)),
         new SetRow({.label = t.aboutBuildNumberLabel()},
                    mono(version.build, QStringLiteral("about-build-number-value"), this, 12))});
    fill(this)->addWidget(new SettingsPanelList({card}, this));
}

// ---- coach ---------------------------------------------------------------------------------

CoachPanel::CoachPanel(const SettingsScreenEnv& env, QWidget* parent)
    : QWidget(parent), store_(*env.settings) {
    setObjectName(QStringLiteral("coach-panel"));
    fill(this);
    rebuild();
    sub_ = store_.appleIntelligenceCoaching.listen([this](bool) { rebuild(); });
    if (!env.coachingAvailable) return;
    // The answer that comes first wins: the host's, or "not available" after 5 s.
    QPointer<CoachPanel> self(this);
    auto settled = std::make_shared<bool>(false);
    availabilityWait_ = env.clockOrSystem().startTimer(kAvailabilityTimeoutMs, [self, settled] {
        if (*settled || !self) return;
        *settled = true;
        self->available_ = false;
        self->rebuild();
    });
    thenOn(env.coachingAvailable(), this, [self, settled](QFuture<bool> f) {
        if (*settled || !self) return;
        *settled = true;
        bool ok = false;
        try {
            ok = f.result();
        } catch (...) {
        }
        self->available_ = ok;
        self->rebuild();
    });
}

void CoachPanel::rebuild() {
    const auto& t = AppLocalizations::of(this);
    if (row_) {
        row_->hide();
        row_->deleteLater();
    }
    const bool on = available_ == true;
    auto* sw = new PreferenceSwitch;
    sw->setObjectName(QStringLiteral("coach-mode-switch"));
    sw->setChecked(on && store_.appleIntelligenceCoaching.value());
    sw->setEnabled(on);
    SettingsStore* store = &store_;
    QObject::connect(sw, &QAbstractButton::clicked, sw,
                     [store](bool value) { (void)store->setAppleIntelligenceCoaching(value); });
    auto* row =
        new SetRow({.label = t.engineCoachingAppleLabel(),
                    .hint = on ? t.engineCoachingAppleOnHint() : t.engineCoachingAppleUnavailableHint()},
                   sw);
    auto* card = new SetCard({.title = t.coachPanelTitle(), .subtitle = t.coachPanelSubtitle()}, {row});
    row_ = new SettingsPanelList({card}, this);
    layout()->addWidget(row_);
    row_->show();
}

// ---- updates -------------------------------------------------------------------------------

namespace {

std::optional<QString> errorSummary(const DesktopUpdateResult& r) {
    if (!r.error) return std::nullopt;
    QString text;
    try {
        std::rethrow_exception(r.error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Error");
    }
    if (r.checkedUri) text += QStringLiteral(" at ") + r.checkedUri->toString();
    return text;
}

}  // namespace

UpdatesPanel::UpdatesPanel(const SettingsScreenEnv& env, QWidget* parent) : QWidget(parent), env_(env) {
    setObjectName(QStringLiteral("updates-panel"));
    service_ = std::make_unique<DesktopUpdateService>(env_.updates, env_.version, env_.clockOrSystem(),
                                                      env_.httpGet);
    fill(this);
    rebuild();
}

bool UpdatesPanel::offered() const {
    return result_ && (result_->status == DesktopUpdateStatus::updateAvailable || result_->required);
}

QString UpdatesPanel::statusLine() const {
    const auto& t = AppLocalizations::of(this);
    if (checking_) return t.updatesChecking();
    if (offered()) return t.updatesAvailable(result_->latestLabel());
    if (!checked_) return {};
    if (result_ && result_->status == DesktopUpdateStatus::current) return t.updatesUpToDate();
    // What the network or the release server said is in the log, not in the learner's sentence.
    return t.updatesCheckFailed();
}

void UpdatesPanel::check() {
    if (checking_) return;
    checking_ = true;
    rebuild();
    QFuture<DesktopUpdateResult> asked;
    try {
        asked = service_->check();
    } catch (...) {
        asked = QtFuture::makeExceptionalFuture<DesktopUpdateResult>(std::current_exception());
    }
    thenOn(asked, this, [this](QFuture<DesktopUpdateResult> f) {
        checking_ = false;
        checked_ = true;
        try {
            result_ = f.result();
        } catch (...) {
            result_.reset();
        }
        if (const std::optional<QString> summary = result_ ? errorSummary(*result_) : std::nullopt)
            CaptureLog::instance().log(QStringLiteral("updates.check.failed"), {{"error", *summary}});
        rebuild();
    });
}

void UpdatesPanel::runUpdate() {
    // The host has no installer here: the download page opens in the browser.
    QString url = result_ && result_->downloadUrl ? result_->downloadUrl->trimmed() : QString();
    if (url.isEmpty()) url = env_.updates.downloadPageUrl();
    if (!url.isEmpty()) (void)env_.open(url);
}

void UpdatesPanel::rebuild() {
    const auto& t = AppLocalizations::of(this);
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
    QPointer<UpdatesPanel> self(this);
    QWidget* action;
    if (offered())
        action = new TvButton({.onPressed =
                                   [self] {
                                       if (self) self->runUpdate();
                                   },
                               .label = t.commonUpdate(),
                               .kind = TvButtonKind::primary,
                               .size = TvButtonSize::sm,
                               .shrinkWrap = true,
                               .key = QStringLiteral("updates-update")});
    else
        action = outlined(checking_ ? t.updatesChecking() : t.updatesCheck(),
                          checking_ ? std::function<void()>{} : [self] { if (self) self->check(); },
                          QStringLiteral("updates-check"), nullptr);
    const QString status = statusLine();
    std::optional<QRgb> color;
    if (!checking_ && !offered() && checked_)
        color =
            result_ && result_->status == DesktopUpdateStatus::current ? kBrandDarkGreen : kSettingsDanger;
    const QString site = env_.updates.origin();
    auto* card = new SetCard(
        {.title = t.updatesTitle(), .subtitle = t.updatesSubtitle(), .key = QStringLiteral("updates-card")},
        {new SetRow({.label = t.updatesCurrentVersion()},
                    mono(env_.version.displayVersion(), QStringLiteral("updates-version-value"), nullptr)),
         new SetRow({.label = t.updatesCheck(),
                     .hint = status.isEmpty() ? std::nullopt : std::optional<QString>(status),
                     .hintColor = color,
                     .key = QStringLiteral("updates-check-row")},
                    action),
         new SetRow({.label = t.updatesWebsite(), .hint = QUrl(site).host()},
                    outlined(
                        t.updatesVisitSite(),
                        [self, site] {
                            if (self && !site.isEmpty()) (void)self->env_.open(site);
                        },
                        QStringLiteral("updates-open-site"), nullptr))});
    card_ = new SettingsPanelList({card}, this);
    layout()->addWidget(card_);
    card_->show();
}

// ---- the panels of this module ---------------------------------------------------------------

std::map<SettingsPanel, SettingsPanelFactory> builtInSettingsPanelViews() {
    std::map<SettingsPanel, SettingsPanelFactory> views;
    views[SettingsPanel::coach] = [](const SettingsScreenEnv& env, QWidget* p) -> QWidget* {
        return new CoachPanel(env, p);
    };
    views[SettingsPanel::appearance] = [](const SettingsScreenEnv& env, QWidget* p) -> QWidget* {
        return new AppearancePanel(*env.settings, p);
    };
    views[SettingsPanel::account] = [](const SettingsScreenEnv& env, QWidget* p) -> QWidget* {
        return new AccountPanel(env, p);
    };
    views[SettingsPanel::privacy] = [](const SettingsScreenEnv& env, QWidget* p) -> QWidget* {
        return new PrivacyPanel(env, p);
    };
    views[SettingsPanel::notifications] = [](const SettingsScreenEnv& env, QWidget* p) -> QWidget* {
        return new NotificationsPanel(env, p);
    };
    views[SettingsPanel::shortcuts] = [](const SettingsScreenEnv& env, QWidget* p) -> QWidget* {
        return new ShortcutsPanel(*env.settings, p);
    };
    views[SettingsPanel::updates] = [](const SettingsScreenEnv& env, QWidget* p) -> QWidget* {
        return new UpdatesPanel(env, p);
    };
    views[SettingsPanel::about] = [](const SettingsScreenEnv& env, QWidget* p) -> QWidget* {
        return new AboutPanel(env.version, p);
    };
    return views;
}

}  // namespace tarvello::app
