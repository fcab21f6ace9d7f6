// The sign-in form: what it hands the auth service, and its failed and verify outcomes.
#include "screens/gates/auth_form.hpp"
#include "gates_fixture.hpp"

#include <QAbstractButton>
#include <QLineEdit>

#include <functional>
#include <stdexcept>

#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

struct Call {
    bool signIn;
    QString email, password;
};

TEST(AuthForm, TrimsTheAddressNotThePasswordAndShowsEachOutcome) {
    GateWindow window({420, 600});
    QList<Call> calls;
    AuthOutcome next;
    auto* form =
        window.hold(new AuthForm({.startInSignIn = true,
                                  .submit =
                                      [&](bool signIn, const QString& email, const QString& password) {
                                          calls.append({signIn, email, password});
                                          return QtFuture::makeReadyFuture(next);
                                      }},
                                 &window));
    const auto type = [&](const char* key, const QString& text) {
        auto* edit = find<QLineEdit>(form, key);
        ASSERT_NE(edit, nullptr) << key;
        edit->setText(text);
    };
    type("auth-email", "  ana@example.org \t");
    type("auth-password", " pa ss ");
    next.error = "Wrong password";
    find<QLineEdit>(form, "auth-password")->returnPressed();
    settle();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].signIn);
    EXPECT_EQ(calls[0].email, "ana@example.org");
    EXPECT_EQ(calls[0].password, " pa ss ");
    EXPECT_EQ(form->error(), "Wrong password");
    EXPECT_FALSE(form->busy());

    // Creating an account that must be verified first shows the check-your-email panel.
    find<QAbstractButton>(form, "auth-mode-create")->click();
    settle();
    EXPECT_FALSE(form->signInMode());
    EXPECT_TRUE(form->error().isEmpty());
    next = {.user = std::nullopt, .error = std::nullopt, .verificationPending = true};
    find<QAbstractButton>(form, "auth-submit")->click();
    settle();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_FALSE(calls[1].signIn);
    EXPECT_EQ(form->awaitingVerification(), QString("ana@example.org"));
    EXPECT_TRUE(form->signInMode());
    find<QAbstractButton>(form, "auth-verified")->click();
    settle();
    EXPECT_EQ(find<QLineEdit>(form, "auth-password")->text(), " pa ss ");  // kept as typed
}

// The screen's title says what the form does: a returning learner's form opens on signing in,
// and the title follows the mode switch either way.
TEST(LoginScreen, TheTitleFollowsTheFormsMode) {
    struct Case {
        bool firstTime;
        const char* title;
        const char* otherMode;
        const char* otherTitle;
    };
    for (const Case& c : {Case{false, "Sign in", "auth-mode-create", "Create your account"},
                          Case{true, "Create your account", "auth-mode-sign-in", "Sign in"}}) {
        SCOPED_TRACE(c.title);
        GateWindow window({420, 700});
        auto* screen = window.hold(new LoginScreen(c.firstTime, {}, &window));
        settle();
        auto* title = find<TvText>(screen, "sign-in-title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->shownText(), c.title);
        find<QAbstractButton>(screen, c.otherMode)->click();
        settle();
        EXPECT_EQ(title->shownText(), c.otherTitle);
    }
}

TEST(AuthForm, WithoutAnAuthServiceNothingIsSubmitted) {
    GateWindow window({420, 600});
    auto* form = window.hold(new AuthForm({.startInSignIn = false, .submit = {}}, &window));
    find<QAbstractButton>(form, "auth-submit")->click();
    settle();
    EXPECT_FALSE(form->busy());
    EXPECT_FALSE(find<QAbstractButton>(form, "auth-submit")->isEnabled());
}

TEST(AuthForm, PasswordRecoveryOpensThePageInTheInterfaceLanguageOrEnglish) {
    struct Case {
        const char* code;
        const char* url;
    };
    const Case cases[] = {
        {"fr", "https://accounts.example.org/fr/forgot-password"},
        {"ja", "https://accounts.example.org/ja/forgot-password"},
        {"lt", "https://accounts.example.org/en/forgot-password"},  // no Lithuanian page
        {"xx", "https://accounts.example.org/en/forgot-password"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuthForm::passwordRecoveryUrl("https://accounts.example.org//", c.code), c.url) << c.code;

    GateWindow window({420, 700});
    QStringList opened;
    bool opens = false;
    AuthForm::Config config;
    config.submit = [](bool, const QString&, const QString&) {
        return QtFuture::makeReadyFuture(AuthOutcome{});
    };
    config.openUrl = [&](const QString& url) {
        opened << url;
        return QtFuture::makeReadyFuture(opens);
    };
    config.accountOrigin = "https://accounts.example.org";
    auto* form = window.hold(new AuthForm(config, &window));
    find<QAbstractButton>(form, "auth-forgot-password")->click();
    settle();
    ASSERT_EQ(opened, QStringList{"https://accounts.example.org/en/forgot-password"});
    EXPECT_EQ(form->error(), "Could not open password recovery. Please try again.");
    EXPECT_FALSE(form->busy());
    opens = true;
    find<QAbstractButton>(form, "auth-mode-create")->click();  // switching clears the error
    settle();
    EXPECT_TRUE(form->error().isEmpty());
    EXPECT_EQ(find<QAbstractButton>(form, "auth-forgot-password"), nullptr);  // sign-in mode only
    find<QAbstractButton>(form, "auth-mode-sign-in")->click();
    settle();
    find<QAbstractButton>(form, "auth-forgot-password")->click();
    settle();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(form->error().isEmpty());

    // Without an account server there is no page to open.
    config.accountOrigin.clear();
    auto* offline = window.hold(new AuthForm(config, &window));
    EXPECT_FALSE(find<QAbstractButton>(offline, "auth-forgot-password")->isEnabled());
}

TEST(AuthForm, ASubmitThatFailsWithoutAnAnswerSaysSoInTheLearnersLanguage) {
    GateWindow window({420, 600});
    window.setLocale("de");
    std::function<QFuture<AuthOutcome>()> answer;
    auto* form = window.hold(new AuthForm(
        {.startInSignIn = true, .submit = [&](bool, const QString&, const QString&) { return answer(); }},
        &window));
    const struct {
        const char* name;
        std::function<QFuture<AuthOutcome>()> answer;
    } cases[] = {
        {"the service threw",
         [] {
             return QtFuture::makeExceptionalFuture<AuthOutcome>(
                 std::make_exception_ptr(std::runtime_error("socket closed")));
         }},
        {"no user, no reason", [] { return QtFuture::makeReadyFuture(AuthOutcome{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        find<QAbstractButton>(form, "auth-submit")->click();
        settle();
        EXPECT_EQ(form->error(), "Etwas ist schiefgelaufen. Bitte versuche es erneut.");
        EXPECT_FALSE(form->busy());
    }
}

TEST(AuthForm, ProviderButtonsShowWhenAskedAndOnlyTheLastMethodCarriesTheBadge) {
    struct Case {
        std::optional<QString> last;
        const char* badged;  // the button whose subtree holds the badge, "" for none
    };
    const Case cases[] = {{QString("google"), "auth-google"},
                          {QString("apple"), "auth-apple"},
                          {QString("email"), "auth-submit"},
                          {std::nullopt, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badged);
        GateWindow window({420, 700});
        int google = 0;
        AuthForm::Config config;
        config.showGoogle = true;
        config.onGoogle = [&] { ++google; };
        config.showApple = true;  // no action: shown, disabled
        config.lastAuthMethod = c.last;
        auto* form = window.hold(new AuthForm(config, &window));
        const auto badges = form->findChildren<QWidget*>("auth-last-used");
        QStringList badged;
        for (QWidget* b : badges) badged << b->parentWidget()->objectName();
        EXPECT_EQ(badged, std::strlen(c.badged) == 0 ? QStringList{} : QStringList{c.badged});
        find<QAbstractButton>(form, "auth-google")->click();
        EXPECT_EQ(google, 1);
        EXPECT_FALSE(find<QAbstractButton>(form, "auth-apple")->isEnabled());
    }
    GateWindow window({420, 700});
    auto* plain = window.hold(new AuthForm({}, &window));
    EXPECT_EQ(find<QAbstractButton>(plain, "auth-google"), nullptr);
    EXPECT_EQ(find<QAbstractButton>(plain, "auth-apple"), nullptr);
}

}  // namespace
}  // namespace tarvello::app
