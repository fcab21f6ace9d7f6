#include "screens/gates/auth_form.hpp"

#include "l10n/localization.hpp"
#include "screens/gates/first_launch_labels.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QFutureWatcher>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

void clearColumn(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout* inner = item->layout()) clearColumn(inner);
        delete item;
    }
}

TvText* label(QWidget* parent, const QString& text, double size, ColorRole color = onSurface(),
              int weight = 400) {
    tokens::TvTextStyle style;
    style.size = size;
    style.weight = weight;
    style.height = size >= 32 ? 1.1 : 1.4;
    return new TvText({.text = text, .style = style, .color = std::move(color), .wrap = true}, parent);
}

}  // namespace

AuthForm::AuthForm(Config config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      signIn_(config_.startInSignIn),
      column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("auth-form"));
    column_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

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
    rebuild();
    QPointer<AuthForm> self(this);
    auto* watcher = new QFutureWatcher<AuthOutcome>(this);
    connect(watcher, &QFutureWatcher<AuthOutcome>::finished, this, [self, watcher, email] {
        watcher->deleteLater();
        if (!self) return;
        AuthOutcome outcome;
        try {
            QFuture<AuthOutcome> f = watcher->future();
            f.waitForFinished();
            if (f.resultCount() > 0) outcome = f.result();
        } catch (const std::exception& e) {
            outcome.error = QString::fromUtf8(e.what());
        }
        self->busy_ = false;
        if (!outcome.userId) {
            if (outcome.mustVerifyEmail) {
                self->verify_ = email;
                self->signIn_ = true;
            } else {
                self->error_ = outcome.error;
            }
        }
        self->rebuild();
    });
    watcher->setFuture(config_.submit(signIn_, email, password));
}

void AuthForm::rebuild() {
    clearColumn(column_);
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (verify_) {
        column_->addWidget(label(this, texts.authVerifyEmailTitle(), 32, onSurface(), 700));
        column_->addSpacing(8);
        column_->addWidget(label(this, texts.authVerifyEmailBody(*verify_), 18, onSurfaceVariant()));
        column_->addSpacing(20);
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
    const auto field = [&](const QString& caption, QString* value, bool secret, const char* key) {
        column_->addWidget(label(this, caption, 14, onSurfaceVariant()));
        auto* edit = new QLineEdit(*value, this);
        edit->setObjectName(QString::fromLatin1(key));
        edit->setEnabled(!busy_);
        if (secret) edit->setEchoMode(QLineEdit::Password);
        connect(edit, &QLineEdit::textChanged, this, [value](const QString& t) { *value = t; });
        if (secret) connect(edit, &QLineEdit::returnPressed, this, [this] { submitNow(); });
        column_->addWidget(edit);
    };
    field(texts.onboardingEmailLabel(), &email_, false, "auth-email");
    column_->addSpacing(12);
    field(texts.onboardingPasswordLabel(), &password_, true, "auth-password");
    if (!error_.isEmpty()) {
        column_->addSpacing(12);
        auto* e = label(this, error_, 14, fixedColor(kSetupRed));
        e->setObjectName(QStringLiteral("auth-error"));
        column_->addWidget(e);
    }
    column_->addSpacing(16);
    column_->addWidget(new TvButton(
        {.onPressed = (config_.submit && !busy_) ? std::function<void()>([this] { submitNow(); })
                                                 : std::function<void()>(),
         .label = signIn_ ? texts.onboardingAccountSignInCta() : texts.onboardingAccountCreateCta(),
         .key = QStringLiteral("auth-submit")},
        this));
}

LoginScreen::LoginScreen(bool firstTime, AuthForm::Config::Submit submit, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sign-in"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    auto* outer = new QHBoxLayout(this);
    auto* column = new QWidget(this);
    column->setMaximumWidth(420);
    auto* col = new QVBoxLayout(column);
    col->addStretch(1);
    auto* title = label(column, texts.onboardingAccountTitle(), 48, onSurface(), 700);
    col->addWidget(title);
    col->addSpacing(8);
    col->addWidget(label(column, texts.onboardingAccountSubtitle(), 18, onSurfaceVariant()));
    col->addSpacing(20);
    col->addWidget(new AuthForm({.startInSignIn = !firstTime, .submit = std::move(submit)}, column));
    col->addStretch(1);
    outer->addStretch(1);
    outer->addWidget(column, 100);
    outer->addStretch(1);
}

}  // namespace tarvello::app
