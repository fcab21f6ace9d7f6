// The sign-in form: what it hands the auth service, and its failed and verify outcomes.
#include "screens/gates/auth_form.hpp"
#include "gates_fixture.hpp"

#include <QAbstractButton>
#include <QLineEdit>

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
    next = {.userId = std::nullopt, .error = {}, .mustVerifyEmail = true};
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

TEST(AuthForm, WithoutAnAuthServiceNothingIsSubmitted) {
    GateWindow window({420, 600});
    auto* form = window.hold(new AuthForm({.startInSignIn = false, .submit = {}}, &window));
    find<QAbstractButton>(form, "auth-submit")->click();
    settle();
    EXPECT_FALSE(form->busy());
    EXPECT_FALSE(find<QAbstractButton>(form, "auth-submit")->isEnabled());
}

}  // namespace
}  // namespace tarvello::app
