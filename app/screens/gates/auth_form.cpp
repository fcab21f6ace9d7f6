/*
 * Builds the account form for signing in or creating an account, and the screen that frames it.
 * The form keeps its whole state in fields, and rebuild() discards the widgets and lays them out
 * again from those fields, so a change sets the fields first and then rebuilds. Submitting and
 * password recovery both set busy_, rebuild, start a callback from the Config and finish in a
 * handler that clears busy_ and rebuilds once more. LoginScreen hosts the form and learns the
 * current mode through onModeShown, which each rebuild calls.
 */
#include "screens/gates/auth_form.hpp"

#include "l10n/localization.hpp"
#include "screens/gates/first_launch_labels.hpp"
#include "screens/gates/gates.hpp"
#include "util/core/then_on.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// Deletion is deferred because a rebuild often runs inside the callback of a button that is being
// replaced. Until the event loop gets to it the old widget still exists, so it is hidden at once
// to keep it from showing beside the new ones.
void clearColumn(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // Rows such as the mode buttons are nested layouts. Their widgets belong to the form and
        // not to the layout, so deleting the row alone would leave them on screen.
        if (QLayout* inner = item->layout()) clearColumn(inner);
        // takeAt() hands over ownership of the item. For a nested row the item is the layout
        // itself, so it may only go after the recursion above.
        delete item;
    }
}

TvText* label(QWidget* parent, const QString& text, double size, ColorRole color = onSurface(),
              int weight = 400) {
    tokens::TvTextStyle style;
    style.size = size;
    style.weight = weight;
    // Large titles (32 and 48 here) get tight lines, while the 14 and 18 texts get looser ones for
    // reading.
    style.height = size >= 32 ? 1.1 : 1.4;
    return new TvText({.text = text, .style = style, .color = std::move(color), .wrap = true}, parent);
}

constexpr QRgb kBadgeFill = 0xFFD8F8EA;  // light green
constexpr QRgb kBadgeText = 0xFF0B6B45;  // dark green

// "Last used" on a fully rounded light-green pill; it takes no pointer input.
class LastUsedBadge final : public QWidget {
  public:
    LastUsedBadge(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setObjectName(QStringLiteral("auth-last-used"));
        setAccessibleName(text);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f = font();
        f.setPixelSize(14);
        // The painter starts with the widget's font, so the text is drawn in the same font it is
        // measured with below.
        setFont(f);
        // Leaves 8 px on each side of the text and 2 px above and below. The size is fixed once,
        // which suffices because a rebuild creates a new badge for a new language.
        setFixedSize(QFontMetrics(f).horizontalAdvance(text_) + 16, QFontMetrics(f).height() + 4);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kBadgeFill));
        // A radius of half the height turns both ends into half circles.
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        p.setPen(QColor::fromRgba(kBadgeText));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

  private:
    QString text_;
};

// Lays the badge over the trailing end of `button`, 8 px from its edge, centred.
void overlayBadge(QWidget* button, const QString& text) {
    // The layout is installed on the button itself, and a widget takes only one, so the button
    // must not have a layout already. The badge becomes a child of the button and is deleted with
    // it.
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 8, 0);
    row->addStretch(1);
    row->addWidget(new LastUsedBadge(text, button), 0, Qt::AlignVCenter);
}

const QStringList& recoveryPageLanguages() {
    static const QStringList codes{"en", "fr", "es", "ru", "nl", "zh", "pt", "de", "ja", "ko", "it", "tr"};
    return codes;
}

}  // namespace

// The origin loses outer blanks and trailing slashes so that exactly one slash follows it:
// "host//" with "de" gives "host/de/forgot-password". The code must match the list exactly, so
// "pl" or "de-AT" leads to the English page. An empty origin would leave a bare path, which
// recoverPassword() rules out beforehand.
QString AuthForm::passwordRecoveryUrl(const QString& accountOrigin, const QString& languageCode) {
    QString origin = accountOrigin.trimmed();
    while (origin.endsWith(u'/')) origin.chop(1);
    const QString code = recoveryPageLanguages().contains(languageCode) ? languageCode : QStringLiteral("en");
    return origin + u'/' + code + QStringLiteral("/forgot-password");
}

// `config` has been moved from by the time signIn_ is set, so the mode is read from config_. That
// needs config_ to be declared before signIn_ in the class.
AuthForm::AuthForm(Config config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      signIn_(config_.startInSignIn),
      column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("auth-form"));
    column_->setContentsMargins(0, 0, 0, 0);
    // This already calls onModeShown, so whatever that callback touches must exist before the form
    // is constructed.
    rebuild();
}

// The typed text and the mode outlive the rebuild because they are held in fields. The timer is
// tied to this form, so nothing runs if the form is destroyed first.
void AuthForm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // On a turn of its own: the event is still on its way to the widgets a rebuild replaces.
    if (e->type() == QEvent::LanguageChange) QTimer::singleShot(0, this, [this] { rebuild(); });
}

// Refused while a request is running, so the mode on display stays the one that was submitted. The
// old error goes because it belonged to the previous attempt, while the typed address and password
// stay.
void AuthForm::setSignInMode(bool signIn) {
    if (busy_) return;
    signIn_ = signIn;
    error_.clear();
    rebuild();
}

void AuthForm::submitNow() {
    if (busy_ || !config_.submit) return;
    busy_ = true;
    error_.clear();
    // The address without the blanks around it; the password exactly as typed.
    const QString email = email_.trimmed();
    const QString password = password_;
    // Shows the disabled form before the request starts, so that the rebuild in the handler is the
    // later one even if the answer comes at once.
    rebuild();
    onOutcomeOn(config_.submit(signIn_, email, password), this,
                [this, email](std::optional<AuthOutcome> answer, QString failure) {
                    // A failed call brings no answer, so an empty outcome stands in for it. Having
                    // no user, it takes the error path below.
                    AuthOutcome outcome = answer.value_or(AuthOutcome{});
                    // A thrown failure carries a developer's text: the learner reads the catalogue's.
                    if (!failure.isEmpty()) outcome.error = AppLocalizations::of(this).authSubmitFailed();
                    busy_ = false;
                    // With a user the form only becomes usable again; it does not move on to
                    // another screen by itself. Without one, a pending verification takes
                    // precedence over an error.
                    if (!outcome.user) {
                        if (outcome.verificationPending) {
                            // Keeps the address that was submitted, for the text of the
                            // verification page. The mode switches to sign-in because that is the
                            // form the learner returns to from there.
                            verify_ = email;
                            signIn_ = true;
                        } else {
                            // An outcome with neither a user nor an error set still gets the
                            // general message, so the attempt does not end in silence.
                            error_ = outcome.error.value_or(AppLocalizations::of(this).authSubmitFailed());
                        }
                    }
                    rebuild();
                });
}

void AuthForm::recoverPassword() {
    // An origin of blanks counts as missing. rebuild() uses the same conditions for its link, and
    // the two should change together.
    if (busy_ || !config_.submit || config_.accountOrigin.trimmed().isEmpty()) return;
    busy_ = true;
    rebuild();
    const QString url = passwordRecoveryUrl(config_.accountOrigin, AppLocalizations::of(this).localeName());
    QFuture<bool> opened;
    // openUrl may throw before it returns a future. Uncaught, that would skip the handler below
    // and leave busy_ set, with the form locked for good.
    try {
        opened = config_.openUrl ? config_.openUrl(url) : QtFuture::makeReadyFuture(false);
    } catch (...) {
        opened = QtFuture::makeReadyFuture(false);
    }
    onOutcomeOn(opened, this, [this](std::optional<bool> ok, QString) {
        busy_ = false;
        // A missing openUrl, a throw, a failed future and an answer of false all end here with the
        // same message.
        if (!ok.value_or(false)) error_ = AppLocalizations::of(this).authRecoveryOpenFailed();
        rebuild();
    });
}

// Shows one of two pages: the verification notice while verify_ holds an address, otherwise the
// form. Widgets are never updated in place, so anything that must survive has to be in a field
// before this runs.
void AuthForm::rebuild() {
    // Reported on every rebuild and not only on a change of mode, which lets the host fetch its
    // title again after a language change.
    if (config_.onModeShown) config_.onModeShown(signIn_);
    clearColumn(column_);
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (verify_) {
        column_->addWidget(label(this, texts.authVerifyEmailTitle(), 32, onSurface(), 700));
        column_->addSpacing(8);
        column_->addWidget(label(this, texts.authVerifyEmailBody(*verify_), 18, onSurfaceVariant()));
        column_->addSpacing(20);
        // Clearing verify_ brings back the form, in sign-in mode and with the address and password
        // still filled in.
        column_->addWidget(new TvButton({.onPressed =
                                             [this] {
                                                 verify_.reset();
                                                 rebuild();
                                             },
                                         .label = texts.authVerifyEmailSignInCta(),
                                         .key = QStringLiteral("auth-verified")},
                                        this));
        return;
    }
    auto* modes = new QHBoxLayout;
    // While a request runs the button gets an empty function, so a press cannot change the mode.
    // The segment whose mode equals signIn_ is drawn as the chosen one.
    const auto segment = [&](bool signIn, const QString& caption, const char* key) {
        modes->addWidget(new TvButton(
            {.onPressed = busy_ ? std::function<void()>() : [this, signIn] { setSignInMode(signIn); },
             .label = caption,
             .kind = signIn == signIn_ ? TvButtonKind::secondary : TvButtonKind::ghost,
             .size = TvButtonSize::sm,
             .key = QString::fromLatin1(key)},
            this));
    };
    segment(true, texts.onboardingAccountSignInCta(), "auth-mode-sign-in");
    segment(false, texts.onboardingAccountCreateCta(), "auth-mode-create");
    column_->addLayout(modes);
    column_->addSpacing(16);
    // `value` points at a member of the form and so stays valid longer than the line edit. Each
    // new edit starts from that member and writes every change back to it, which is how typed text
    // survives a rebuild.
    const auto field = [&](const QString& caption, QString* value, bool secret, const char* key) {
        column_->addWidget(label(this, caption, 14, onSurfaceVariant()));
        auto* edit = new QLineEdit(*value, this);
        edit->setObjectName(QString::fromLatin1(key));
        edit->setEnabled(!busy_);
        if (secret) edit->setEchoMode(QLineEdit::Password);
        connect(edit, &QLineEdit::textChanged, this, [value](const QString& t) { *value = t; });
        // Only the password field submits on Return; in the address field the key starts nothing
        // here.
        if (secret) connect(edit, &QLineEdit::returnPressed, this, [this] { submitNow(); });
        column_->addWidget(edit);
    };
    field(texts.onboardingEmailLabel(), &email_, false, "auth-email");
    column_->addSpacing(12);
    field(texts.onboardingPasswordLabel(), &password_, true, "auth-password");
    if (signIn_) {
        auto* forgotRow = new QHBoxLayout;
        forgotRow->addStretch(1);
        // Recovery also needs config_.submit, so a form that cannot sign in does not offer it
        // either.
        const bool canRecover = !busy_ && config_.submit && !config_.accountOrigin.trimmed().isEmpty();
        forgotRow->addWidget(
            new TvButton({.onPressed = canRecover ? std::function<void()>([this] { recoverPassword(); })
                                                  : std::function<void()>(),
                          .label = texts.authForgotPassword(),
                          .kind = TvButtonKind::ghost,
                          .size = TvButtonSize::sm,
                          .shrinkWrap = true,
                          .key = QStringLiteral("auth-forgot-password")},
                         this));
        column_->addLayout(forgotRow);
    }
    if (!error_.isEmpty()) {
        column_->addSpacing(12);
        auto* e = label(this, error_, 14, fixedColor(kSetupRed));
        e->setObjectName(QStringLiteral("auth-error"));
        column_->addWidget(e);
    }
    column_->addSpacing(16);
    // Without a submit callback, or while busy, the button is still shown but has no action.
    auto* submit = new TvButton(
        {.onPressed = (config_.submit && !busy_) ? std::function<void()>([this] { submitNow(); })
                                                 : std::function<void()>(),
         .label = signIn_ ? texts.onboardingAccountSignInCta() : texts.onboardingAccountCreateCta(),
         .key = QStringLiteral("auth-submit")},
        this);
    if (config_.lastAuthMethod == u"email") overlayBadge(submit, texts.authLastUsedBadge());
    column_->addWidget(submit);
    // `method` serves twice: it forms the object key, such as "auth-google", and is compared with
    // lastAuthMethod to place the badge. It must therefore equal the stored method name exactly.
    const auto social = [&](bool show, const std::function<void()>& action, const QString& glyph,
                            const QString& caption, const char* method) {
        if (!show) return;
        column_->addSpacing(12);
        auto* button =
            new TvButton({.onPressed = busy_ ? std::function<void()>() : action,
                          .label = glyph.isEmpty() ? caption : glyph + QStringLiteral("  ") + caption,
                          .kind = TvButtonKind::outline,
                          .key = QStringLiteral("auth-") + QString::fromLatin1(method)},
                         this);
        // Names the button by its caption alone, so a screen reader does not read out the glyph in
        // front of it.
        button->setAccessibleName(caption);
        if (config_.lastAuthMethod == QLatin1String(method)) overlayBadge(button, texts.authLastUsedBadge());
        column_->addWidget(button);
    };
    social(config_.showGoogle, config_.onGoogle, QStringLiteral("G"), texts.onboardingAccountGoogleCta(),
           "google");
    social(config_.showApple, config_.onApple, QString(), texts.onboardingAccountAppleCta(), "apple");
}

// Takes the form's Config by value and overwrites startInSignIn and onModeShown, so values a
// caller sets for these two have no effect.
LoginScreen::LoginScreen(bool firstTime, AuthForm::Config form, QWidget* parent, SettingsStore* settings)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sign-in"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    auto* outer = new QHBoxLayout(this);
    auto* column = new QWidget(this);
    column->setMaximumWidth(420);
    auto* col = new QVBoxLayout(column);
    col->addStretch(1);
    auto* title = label(column, texts.onboardingAccountTitle(), 48, onSurface(), 700);
    title->setObjectName(QStringLiteral("sign-in-title"));
    col->addWidget(title);
    col->addSpacing(8);
    subtitle_ = label(column, texts.onboardingAccountSubtitle(), 18, onSurfaceVariant());
    col->addWidget(subtitle_);
    col->addSpacing(20);
    // This and the callback below must be set before the Config is moved into AuthForm, whose
    // constructor reads the mode and reports it at once.
    form.startInSignIn = !firstTime;
    // The title names what the form does: a returning learner signs in rather than creates.
    QPointer<TvText> shownTitle(title);
    // The callback is stored in the form, so it holds the title through a QPointer, which turns
    // null if the title is deleted first.
    form.onModeShown = [shownTitle](bool signIn) {
        if (!shownTitle) return;
        const AppLocalizations& t = AppLocalizations::of(shownTitle);
        shownTitle->setText(signIn ? t.onboardingAccountSignInCta() : t.onboardingAccountTitle());
    };
    col->addWidget(new AuthForm(std::move(form), column));
    col->addStretch(1);
    outer->addStretch(1);
    // A stretch of 100 against 1 on each side gives the column nearly the whole width of a narrow
    // window. Once it reaches its 420 px maximum, the rest is split evenly and the column stays
    // centred.
    outer->addWidget(column, 100);
    outer->addStretch(1);
    addCornerLanguageSelector(this, settings, QStringLiteral("sign-in-language-selector"));
}

// The subtitle is not part of what the form rebuilds or reports, so it needs its own update here.
// The title changes slightly later, on the turn in which the form rebuilds.
void LoginScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The title follows the form, which lays itself out again in the new language.
    if (e->type() == QEvent::LanguageChange)
        subtitle_->setText(AppLocalizations::of(this).onboardingAccountSubtitle());
}

}  // namespace tarvello::app
