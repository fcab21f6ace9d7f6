// The Together screen's real widgets clicked through against the fake account server with
// scripted social answers, over the real social service and a real preference file: the
// signed-out card, picking a handle, a partner added while the server is away and sent when
// it is back, invitations created, copied, opened and withdrawn, codes redeemed, and the
// week's standings. The gallery renders each state light and dark, wide and narrow.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "screens/together/social_scope.hpp"
#include "screens/together/together_screen.hpp"
#include "services/account/social/social_service.hpp"
#include "services/account/social/tests/social_test_support.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/fake_account_server.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/account/active_account.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/together/together_controls.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using socialtest::FakeSocialServer;

// The learner of most tests. With visibility "friends" the discovery switch starts out on; turning
// it off sends "private".
const QJsonObject kProfile{{"handle", "ana"},
                           {"displayName", "Ana"},
                           {"avatarColor", "rose"},
                           {"visibility", "friends"},
                           {"shareRhythm", true}};

// Holds a signed-in client on a local server. A test first scripts social_ and, where needed,
// prefs_, then calls open(), which builds the service and the screen on top. From there it finds
// widgets by object name and polls for what the server's answers bring.
class TogetherOnServer : public ::testing::Test {
  protected:
    void SetUp() override {
        // The server must listen before its address is asked for in the next statement.
        ASSERT_TRUE(server_.listen());
        api_ = std::make_unique<AccountApiClient>(AccountApiConfig{server_.url(QString()), "stable"},
                                                  AccountApiClient::SessionChanged());
        // Every test starts signed in; one that wants the signed-out screen takes the session back
        // before open().
        api_->restoreSession(SessionTokens{"tok"});
        // The clipboard outlives a test, so text left by an earlier one could otherwise pass a
        // check here.
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        // The window goes while the service its scope points to is still alive. Deleting null is
        // harmless for a test that stopped before open().
        delete window_;
        scopes_.reset();
    }

    // The screen in a window of its own with the App's scopes and the social scope.
    void open(tokens::ThemeMode mode = tokens::ThemeMode::light, int width = 900, int height = 1100) {
        // The preference prefix is asked from account_ through a function, so it is not fixed at
        // this moment.
        service_ = std::make_unique<SocialService>(
            *api_, LivePrefixedPrefs(prefs_, [this] { return account_.key(); }));
        window_ = new QWidget;
        window_->setObjectName("together-test-window");
        scopes_ = std::make_unique<AppScopes>(window_, AppLocale::fromTag(u"en"),
                                              tokens::ThemeSwitch::Config{mode, {}});
        // The screen finds its service by climbing to this window, so the scope has to be here
        // before the screen is built.
        SocialScope::install(window_, service_.get());
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        screen_ = new TogetherScreen(window_);
        layout->addWidget(screen_);
        window_->resize(width, height);
        window_->show();
        // One turn for what is already posted. Answers from the server may still be on their way,
        // which is why tests go on with waitFor.
        QApplication::processEvents();
    }

    static bool waitFor(const std::function<bool()>& done, int ms = 8000) {
        return test_wait::waitUntil(done, ms);
    }
    // Lets requests in flight come back.
    void settleScreen() { test_wait::waitForRest(); }

    // Finds a visible widget by name. Lists are rebuilt, so several widgets may bear the name;
    // hidden ones and those of another type are passed over. Null when none is left.
    template <typename T = QWidget>
    T* shown(const QString& name) const {
        for (QWidget* w : window_->findChildren<QWidget*>(name))
            if (w->isVisible())
                if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
    QString textOf(const QString& name) const {
        // An absent text and an empty one look the same here, so waits compare with the words they
        // expect.
        auto* t = shown<TvText>(name);
        return t ? t->shownText() : QString();
    }
    void click(const QString& name) {
        QWidget* w = shown(name);
        // The assertion leaves this helper alone; the test itself goes on, with the failure
        // recorded.
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void type(const QString& name, const QString& text) {
        auto* edit = shown<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        // The old text is cleared first, then the new one arrives as key presses, as from a
        // learner.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // The entries of a menu button's menu, after opening it.
    QStringList menuOf(const QString& key) {
        click(key);
        QMenu* menu = nullptr;
        waitFor([&] {
            for (QMenu* m : window_->findChildren<QMenu*>("together-menu"))
                if (m->isVisible()) menu = m;
            return menu != nullptr;
        });
        QStringList out;
        if (!menu) return out;
        for (QAction* a : menu->actions()) out << a->text();
        // Held in a QPointer, which turns null if the menu is deleted.
        openMenu_ = menu;
        return out;
    }
    void choose(const QString& entry) {
        // Needs a menuOf() before it, since that is where the menu comes from.
        ASSERT_TRUE(openMenu_);
        for (QAction* a : openMenu_->actions())
            if (a->text() == entry) {
                // Triggering an action from code does not close its menu, so that is done by hand.
                openMenu_->close();
                a->trigger();
                return;
            }
        FAIL() << "no entry " << entry.toStdString();
    }
    bool enabled(const QString& name) const {
        QWidget* w = shown(name);
        return w && w->isEnabled();
    }
    int requests(const QByteArray& method, const QString& path) const {
        int n = 0;
        // One path can take several methods, so the method is compared as well.
        for (const auto& r : server_.requestsFor(path)) n += r.method == method ? 1 : 0;
        return n;
    }
    void settleAndRefresh() {
        // First the refresh itself has to finish, then the widgets get time to follow it.
        socialtest::settle(service_->refresh(true));
        settleScreen();
    }
    bool signedInScreen() {
        // The segments show for a learner with both a session and a profile; the signed-out card
        // and the setup card come without them.
        return waitFor([this] { return shown("together-segments") != nullptr; });
    }

    // The order of these members matters: the folder comes before the preferences kept in it, the
    // server before its fakes, the client before the service that refers to it. They are destroyed
    // the other way round.
    QTemporaryDir dir_;
    PreferenceStore prefs_{dir_.filePath("preferences.json")};
    ActiveAccount account_;
    testsupport::LocalHttpServer server_;
    testsupport::FakeAccountServer accountServer_{server_};
    FakeSocialServer social_{server_};
    std::unique_ptr<AccountApiClient> api_;
    std::unique_ptr<SocialService> service_;
    QWidget* window_ = nullptr;
    std::unique_ptr<AppScopes> scopes_;
    TogetherScreen* screen_ = nullptr;
    QPointer<QMenu> openMenu_;
};

TEST_F(TogetherOnServer, SignedOutShowsOnlyTheSignInCard) {
    // Done before open(), so the service does not see a session at any point.
    api_->restoreSession(std::nullopt);
    open();
    ASSERT_TRUE(waitFor([this] { return shown("together-signed-out") != nullptr; }));
    EXPECT_FALSE(shown("together-segments"));
    EXPECT_FALSE(shown("together-pending-notice"));
    EXPECT_FALSE(shown("together-stale-notice"));
    EXPECT_FALSE(shown("together-setup"));
    // Without a session the screen must not ask the server for anything.
    EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(TogetherOnServer, PickingAHandle) {
    // A suggestion without a profile is what leads to the setup card.
    social_.setSuggestion({{"handle", "ana_k"}, {"displayName", "Ana K"}});
    open();
    ASSERT_TRUE(waitFor([this] {
        return shown<QLineEdit>("together-handle-field") &&
               shown<QLineEdit>("together-handle-field")->text() == "ana_k";
    }));
    EXPECT_EQ(shown<QLineEdit>("together-display-name-field")->text(), "Ana K");
    EXPECT_FALSE(shown("together-segments"));
    // A second, different suggestion fills only what is still empty.
    type("together-display-name-field", "");
    social_.setSuggestion({{"handle", "ana_z"}, {"displayName", "Ana Z"}});
    // The handle still holds "ana_k" and keeps it; the name was just emptied and takes "Ana Z".
    settleAndRefresh();
    EXPECT_EQ(shown<QLineEdit>("together-handle-field")->text(), "ana_k");
    EXPECT_EQ(shown<QLineEdit>("together-display-name-field")->text(), "Ana Z");

    server_.clearRequests();
    // Refused on the device: the error is there right after the click, without a wait, and no PUT
    // has gone out.
    type("together-handle-field", " ab ");
    click("together-save-profile");
    EXPECT_EQ(textOf("together-handle-field-error"), "That handle isn't valid.");
    EXPECT_EQ(requests("PUT", "/api/social/profile"), 0);
    // Well formed, so it does go to the server, and the refusal arrives as an answer to be waited
    // for.
    type("together-handle-field", "taken");
    click("together-save-profile");
    ASSERT_TRUE(waitFor([this] { return textOf("together-handle-field-error") == "That handle is taken."; }));
    // In the setup card an at sign counts: "@ab" is three characters and is sent as typed.
    type("together-handle-field", "@ab");
    click("together-save-profile");
    // The segments appear once the profile is saved, which ends the setup.
    ASSERT_TRUE(signedInScreen());
    EXPECT_EQ(socialtest::bodyOf(server_.requestsFor("/api/social/profile").last()).value("handle"), "@ab");
    EXPECT_TRUE(shown("together-circle"));
}

TEST_F(TogetherOnServer, APartnerAddedWhileTheServerIsAwayIsSentWhenItIsBack) {
    social_.setProfile(kProfile);
    social_.setFriends({QJsonObject{{"handle", "bo"}, {"displayName", "Bo"}}});
    open();
    ASSERT_TRUE(signedInScreen());
    // Bo was scripted without a week, and that reads "Not shared", not zero minutes.
    EXPECT_EQ(textOf("together-friend-minutes-bo"), "Not shared");
    EXPECT_EQ(textOf("together-own-handle"), "@ana");
    // Switched off after the first overview has arrived, so the screen has something to go on
    // showing.
    social_.setUnavailable(true);
    type("together-add-handle-field", "@cy");
    click("together-send-request");
    // The notice comes first; the form's message and cleared field follow on a turn of their own.
    ASSERT_TRUE(waitFor([this] { return shown("together-pending-notice") != nullptr; }));
    ASSERT_TRUE(waitFor([this] { return !textOf("together-add-message").isEmpty(); }));
    EXPECT_EQ(textOf("together-add-message"), "Saved on this device. It will sync when you're back online.");
    EXPECT_EQ(shown<QLineEdit>("together-add-handle-field")->text(), "");
    EXPECT_EQ(textOf("together-notice-text"), "1 change waiting to sync");
    // Turning discovery off flips at once and is stored too.
    EXPECT_TRUE(shown<QAbstractButton>("together-discoverable")->isChecked());
    click("together-discoverable");
    ASSERT_TRUE(waitFor([this] { return !shown<QAbstractButton>("together-discoverable")->isChecked(); }));
    // The second stored change also moves the wording from "1 change" to the plural.
    ASSERT_TRUE(waitFor([this] { return textOf("together-notice-text") == "2 changes waiting to sync"; }));
    // While changes wait, their notice stands alone, without the one about an old view.
    EXPECT_FALSE(shown("together-stale-notice"));

    social_.setUnavailable(false);
    // From here the log holds just what the retry sends.
    server_.clearRequests();
    click("together-retry");
    ASSERT_TRUE(waitFor([this] { return !shown("together-pending-notice"); }));
    // The overview is asked again once the queue has gone out; on a busy machine it may come after
    // the notice has gone.
    ASSERT_TRUE(waitFor([this] { return socialtest::socialCalls(server_).size() >= 3; }));
    // Stored changes go out in the order they were made, and the overview is asked for last, so
    // its answer already includes them.
    EXPECT_EQ(socialtest::socialCalls(server_),
              QStringList({"POST /api/social/friends/request", "PUT /api/social/profile",
                           "GET /api/social/overview"}));
    // Typed as "@cy", sent without the at sign.
    EXPECT_EQ(socialtest::bodyOf(server_.requestsFor("/api/social/friends/request").first()).value("handle"),
              "cy");
    EXPECT_EQ(social_.profile().value("visibility"), "private");
    // The request sent late comes back as an outgoing one in the fresh overview.
    ASSERT_TRUE(waitFor([this] { return shown("together-outgoing") != nullptr; }));
    EXPECT_EQ(menuOf("together-friend-menu-bo"), QStringList({"Remove", "Block"}));
    openMenu_->close();
}

TEST_F(TogetherOnServer, ALastSavedViewShowsAtOnceAndSaysSoWhileTheServerIsAway) {
    SocialOverview cached;
    // The cache has to be in the preferences before open() builds the service that reads it.
    cached.profile = SocialProfile::fromJson(kProfile);
    cached.friends = {
        SocialFriend{{"bo", "Bo", "teal", std::nullopt, {}}, WeekStanding{20, 3, 2}, std::nullopt}};
    socialtest::settle(
        prefs_.setString("guestsocial.overview.v1", QString::fromUtf8(encodeOverviewCache(cached))));
    // Ten minutes old, which is enough for the service to ask the server again while it shows the
    // cache.
    socialtest::settle(
        prefs_.setString("guestsocial.overview.at.v1",
                         QDateTime::currentDateTime().addSecs(-600).toString(Qt::ISODateWithMs)));
    social_.setUnavailable(true);
    open();
    // Shown before any answer, from the cache.
    EXPECT_TRUE(shown("together-friend-bo"));
    // The request is waited for first: the notice is the outcome of that one failed attempt.
    ASSERT_TRUE(waitFor([this] { return requests("GET", "/api/social/overview") == 1; }));
    ASSERT_TRUE(waitFor([this] { return shown("together-stale-notice") != nullptr; }));
    EXPECT_EQ(textOf("together-notice-text"), "Showing your last saved view.");
    EXPECT_EQ(textOf("together-friend-minutes-bo"), "20 min");
    social_.setUnavailable(false);
    // The server knows the profile but no partners, so after the retry Bo must be gone and the
    // empty circle takes his place.
    social_.setProfile(kProfile);
    click("together-retry");
    ASSERT_TRUE(waitFor([this] { return !shown("together-stale-notice"); }));
    ASSERT_TRUE(waitFor([this] { return shown("together-circle-empty") != nullptr; }));
}

TEST_F(TogetherOnServer, RequestsAndOwnHandle) {
    social_.setProfile(kProfile);
    social_.setIncoming({QJsonObject{{"handle", "dee"}, {"displayName", "Dee"}},
                         QJsonObject{{"handle", "eve"}, {"displayName", "Eve"}}});
    open();
    ASSERT_TRUE(waitFor([this] { return shown("together-incoming") != nullptr; }));
    // Declining goes through the same address as removing a partner, with the handle in the body.
    click("together-decline-eve");
    ASSERT_TRUE(waitFor([this] { return !shown("together-decline-eve"); }));
    EXPECT_EQ(socialtest::bodyOf(server_.requestsFor("/api/social/friends/remove").last()).value("handle"),
              "eve");
    // The decline rebuilds the lists: the remaining request is clicked once it is back on screen.
    ASSERT_TRUE(waitFor([this] { return shown("together-accept-dee") != nullptr; }));
    click("together-accept-dee");
    ASSERT_TRUE(waitFor([this] { return shown("together-friend-dee") != nullptr; }));
    // Both requests are dealt with, so the section goes away as a whole.
    EXPECT_FALSE(shown("together-incoming"));
    type("together-add-handle-field", "nobody");
    click("together-send-request");
    ASSERT_TRUE(waitFor([this] { return textOf("together-add-message") == "No one with that handle."; }));
    // A refused handle stays in the field to be corrected, unlike one that was sent or stored,
    // which is cleared.
    EXPECT_EQ(shown<QLineEdit>("together-add-handle-field")->text(), "nobody");

    click("together-copy-own-handle");
    // Copied with the at sign, while the edit field below starts without it.
    EXPECT_EQ(QApplication::clipboard()->text(), "@ana");
    ASSERT_TRUE(TvSnackBar::shownIn(screen_));
    EXPECT_EQ(TvSnackBar::shownIn(screen_)->text(), "Handle copied");
    click("together-edit-own-handle");
    EXPECT_EQ(shown<QLineEdit>("together-edit-handle-field")->text(), "ana");
    // Here the at sign does not count: "@an" is two characters and is refused on the device. The
    // setup card, in contrast, accepts "@ab".
    type("together-edit-handle-field", "@an");
    click("together-edit-handle-save");
    EXPECT_EQ(textOf("together-edit-handle-field-error"), "That handle isn't valid.");
    type("together-edit-handle-field", "@anna");
    click("together-edit-handle-save");
    ASSERT_TRUE(waitFor([this] { return textOf("together-own-handle") == "@anna"; }));
    // Typed as "@anna", sent as "anna".
    EXPECT_EQ(socialtest::bodyOf(server_.requestsFor("/api/social/profile").last()).value("handle"), "anna");
}

TEST_F(TogetherOnServer, CreatingCopyingAndWithdrawingAnInvitation) {
    social_.setProfile(kProfile);
    social_.setInvites({QJsonObject{{"code", "OLD1"},
                                    {"status", "expired"},
                                    {"expiresAt", "2026-01-01T00:00:00Z"},
                                    {"url", "https://tarvello.app/i/OLD1"}}});
    open();
    ASSERT_TRUE(signedInScreen());
    click("together-segment-TogetherSegment.invites");
    ASSERT_TRUE(waitFor([this] { return shown("together-create-invite") != nullptr; }));
    // No allowance was scripted, so three left and two of five days are what the fake server
    // answers by itself.
    EXPECT_EQ(textOf("together-invites-left"), "3 invitations left");
    EXPECT_EQ(textOf("together-refill-progress"), "2 of 5 days");
    auto* dots = shown("together-refill-dots");
    ASSERT_TRUE(dots);
    // One dot per day needed, 22 pixels each, makes 110 for five days.
    EXPECT_EQ(dots->width(), 5 * 22);
    // An expired invitation: no expiry line and no Withdraw.
    EXPECT_FALSE(shown("together-invite-expires-OLD1"));
    EXPECT_EQ(menuOf("together-invite-menu-OLD1"), QStringList({"Copy link", "Open link"}));
    openMenu_->close();

    click("together-create-invite");
    // Checked straight after the click, while the answer is still due: creating and redeeming are
    // locked together.
    EXPECT_FALSE(enabled("together-create-invite"));
    EXPECT_FALSE(enabled("together-redeem"));
    ASSERT_TRUE(waitFor([this] { return textOf("together-invite-message") == "Link copied."; }));
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Practise pronunciation with me on Tarvello: https://tarvello.app/i/CODE1");
    // With note and e-mail both empty, the body has no fields at all.
    EXPECT_TRUE(socialtest::bodyOf(server_.requestsFor("/api/social/invites").last()).isEmpty());
    ASSERT_TRUE(waitFor([this] { return shown("together-invite-CODE1") != nullptr; }));
    EXPECT_EQ(shown<TogetherStatusPill>("together-invite-status-CODE1")->label(), "Waiting");
    EXPECT_TRUE(shown("together-invite-expires-CODE1"));
    EXPECT_EQ(textOf("together-invites-left"), "2 invitations left");

    // Emptied so that the text below must come from the menu entry and not from the creation.
    QApplication::clipboard()->clear();
    menuOf("together-invite-menu-CODE1");
    choose("Copy link");
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Practise pronunciation with me on Tarvello: https://tarvello.app/i/CODE1");
    // A waiting invitation can be withdrawn; the expired one above had no such entry.
    EXPECT_EQ(menuOf("together-invite-menu-CODE1"), QStringList({"Copy link", "Open link", "Withdraw"}));
    choose("Withdraw");
    ASSERT_TRUE(waitFor([this] {
        // Looked up anew on each poll, because the row may be replaced when the status changes;
        // until a new pill is visible this is null.
        auto* pill = shown<TogetherStatusPill>("together-invite-status-CODE1");
        return pill && pill->label() == "Withdrawn";
    }));

    // An e-mail the server sent clears its field; a note is sent and cleared.
    type("together-invite-note", " for Mia ");
    type("together-invite-email", "mia@example.org");
    click("together-create-invite");
    ASSERT_TRUE(waitFor([this] { return textOf("together-invite-message") == "Invitation sent."; }));
    // The note loses its outer blanks, and the locale goes along with an e-mail; the first body,
    // without one, had none.
    EXPECT_EQ(socialtest::bodyOf(server_.requestsFor("/api/social/invites").last()),
              QJsonObject({{"note", "for Mia"}, {"email", "mia@example.org"}, {"locale", "en"}}));
    EXPECT_EQ(shown<QLineEdit>("together-invite-email")->text(), "");
    EXPECT_EQ(shown<QLineEdit>("together-invite-note")->text(), "");

    // The server could not send the mail: the link is on the clipboard and the address stays.
    social_.setMailFails(true);
    type("together-invite-email", "cy@example.org");
    click("together-create-invite");
    ASSERT_TRUE(waitFor([this] {
        return textOf("together-invite-message") ==
               "We couldn't email it, but the link is copied — send it however you like.";
    }));
    EXPECT_EQ(shown<QLineEdit>("together-invite-email")->text(), "cy@example.org");
    // The third creation in this test, hence CODE3: CODE1 had no e-mail and CODE2 was mailed.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Practise pronunciation with me on Tarvello: https://tarvello.app/i/CODE3");

    // A refused creation must leave both fields as typed, so nothing has to be written again.
    social_.setDailyLimit(true);
    type("together-invite-note", "Bo");
    type("together-invite-email", "bo@example.org");
    click("together-create-invite");
    ASSERT_TRUE(waitFor([this] {
        return textOf("together-invite-message") == "That's all the invitations for today. More tomorrow.";
    }));
    EXPECT_EQ(shown<QLineEdit>("together-invite-note")->text(), "Bo");
    EXPECT_EQ(shown<QLineEdit>("together-invite-email")->text(), "bo@example.org");
}

TEST_F(TogetherOnServer, RedeemingACode) {
    social_.setProfile(kProfile);
    open();
    ASSERT_TRUE(signedInScreen());
    click("together-segment-TogetherSegment.invites");
    ASSERT_TRUE(waitFor([this] { return shown("together-redeem") != nullptr; }));
    // Loading the screen has made requests already; clearing them lets the next check stand for
    // the click alone.
    server_.clearRequests();
    click("together-redeem");  // empty: nothing happens
    EXPECT_TRUE(server_.requests().isEmpty());
    struct Case {
        const char* code;
        const char* message;
        const char* fieldAfter;
    };
    // A refused code stays in the field, an accepted one is cleared. The three messages differ, so
    // no round can pass on the text left by the one before.
    for (const Case& c :
         {Case{"OLD", "That invitation has expired.", "OLD"},
          Case{"NOPE", "We couldn't find that invitation.", "NOPE"}, Case{"GOOD", "You're connected.", ""}}) {
        type("together-redeem-field", c.code);
        // Return in the field redeems just as the button does.
        QTest::keyClick(shown<QLineEdit>("together-redeem-field"), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return textOf("together-invite-message") == c.message; })) << c.code;
        EXPECT_EQ(shown<QLineEdit>("together-redeem-field")->text(), c.fieldAfter);
    }
    // A server that is away gives the same message as an unknown code. The last message was
    // "You're connected.", so the wait below cannot end on old text.
    social_.setUnavailable(true);
    type("together-redeem-field", "GOOD");
    click("together-redeem");
    ASSERT_TRUE(
        waitFor([this] { return textOf("together-invite-message") == "We couldn't find that invitation."; }));
}

// A reply the client cannot read reaches the screen as a failure: the create button must
// come back with the failure message instead of staying disabled.
TEST_F(TogetherOnServer, ACreationThatFailsUnexpectedlyLeavesTheButtonEnabledWithItsMessage) {
    social_.setProfile(kProfile);
    open();
    ASSERT_TRUE(signedInScreen());
    click("together-segment-TogetherSegment.invites");
    ASSERT_TRUE(waitFor([this] { return enabled("together-create-invite"); }));
    // Set after the screen has loaded, so the unreadable reply meets the creation and not the
    // first overview.
    social_.setBrokenInvites(true);
    click("together-create-invite");
    ASSERT_TRUE(
        waitFor([this] { return textOf("together-invite-message") == "Couldn't create an invitation."; }));
    EXPECT_TRUE(enabled("together-create-invite"));
    // Redeeming was locked along with creating and has to be released with it.
    EXPECT_TRUE(enabled("together-redeem"));
    // A failed creation leaves the clipboard as it was, here empty since SetUp.
    EXPECT_EQ(QApplication::clipboard()->text(), "");
}

// Links come from the server: only absolute http and https addresses reach the opener.
TEST_F(TogetherOnServer, OpenLinkPassesOnlyWebAddressesToTheOpener) {
    const QString log = dir_.filePath("opened.txt");
    const QString opener = dir_.filePath("opener.sh");
    {
        QFile f(opener);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Stands in for the desktop's opener: it adds its first argument as a line to the log, so
        // the log shows which links were passed on.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(log).toUtf8());
        f.close();
        // The script is closed by now, so its text is on disk, and it needs the right to execute
        // before it can be started.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    social_.setProfile(kProfile);
    // A file address, a word that a command would read as an option, and a proper web address; the
    // last alone may reach the script.
    social_.setInvites({QJsonObject{{"code", "BAD1"}, {"url", "file:///etc/passwd"}},
                        QJsonObject{{"code", "BAD2"}, {"url", "--help"}},
                        QJsonObject{{"code", "GOOD1"}, {"url", "https://tarvello.app/i/GOOD1"}}});
    open();
    screen_->setUrlOpener(opener);
    ASSERT_TRUE(signedInScreen());
    click("together-segment-TogetherSegment.invites");
    ASSERT_TRUE(waitFor([this] { return shown("together-invite-GOOD1") != nullptr; }));
    // The good link comes last, so once the log exists the other two have had their turn.
    for (const char* code : {"BAD1", "BAD2", "GOOD1"}) {
        menuOf(QStringLiteral("together-invite-menu-") + code);
        choose("Open link");
    }
    ASSERT_TRUE(waitFor([&] { return QFile::exists(log); }));
    // The log can exist before its line is written; the pause also gives an unwanted opener time
    // to leave its mark.
    settleScreen();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as a whole: one line, from GOOD1, and nothing from the other two.
    EXPECT_EQ(f.readAll(), "https://tarvello.app/i/GOOD1\n");
}

TEST_F(TogetherOnServer, ThisWeekRanksTheLearnerFirstOnEqualMinutes) {
    social_.setProfile(kProfile);
    social_.setOwnWeek({{"minutes", 30}, {"exercises", 12}, {"activeDays", 4}});
    open();
    ASSERT_TRUE(signedInScreen());
    click("together-segment-TogetherSegment.week");
    // The learner's own 30 minutes are not enough for a list; without partners the empty card
    // shows and there is no own row.
    ASSERT_TRUE(waitFor([this] { return shown("together-week-empty") != nullptr; }));
    EXPECT_FALSE(shown("together-week-self"));

    // Scripted out of order on purpose. Cy leads with 45, the learner and Bo tie at 30, and the
    // partner without a week goes last.
    social_.setFriends(
        {QJsonObject{{"handle", "quiet"}, {"displayName", ""}},
         QJsonObject{{"handle", "bo"},
                     {"displayName", "Bo"},
                     {"week", QJsonObject{{"minutes", 30}, {"exercises", 9}, {"activeDays", 3}}}},
         QJsonObject{{"handle", "cy"}, {"week", QJsonObject{{"minutes", 45}}}}});
    (void)service_->refresh(true);
    ASSERT_TRUE(waitFor([this] { return shown("together-week-self") != nullptr; }));
    QStringList order;
    // Rows are told apart by name. Card, rank and minutes begin with the same words and are left
    // out, and the order of the children serves as the order on screen.
    for (QWidget* row : screen_->findChildren<QWidget*>())
        if (row->isVisible() && row->objectName().startsWith("together-week-") &&
            row->objectName() != "together-week-card" && row->objectName() != "together-week-rank" &&
            row->objectName() != "together-week-minutes")
            order << row->objectName();
    EXPECT_EQ(order, QStringList({"together-week-cy", "together-week-self", "together-week-bo",
                                  "together-week-quiet"}));
    const auto minutesOf = [this](const QString& row) {
        // Every row has a minutes text of this name, so the search starts at the row and not at
        // the window.
        auto* t = shown(row)->findChild<QWidget*>("together-week-minutes");
        return dynamic_cast<TvText*>(t)->shownText();
    };
    EXPECT_EQ(minutesOf("together-week-self"), "30 min");
    EXPECT_EQ(minutesOf("together-week-quiet"), "Not shared");
}

// ---- Gallery.

struct Shot {
    // One state of the gallery. The name begins the file name, and prepare scripts server,
    // preferences and session before a service exists.
    const char* name;
    std::function<void(FakeSocialServer&, PreferenceStore&, AccountApiClient&)> prepare;
    TogetherSegment segment = TogetherSegment::circle;
};

// A suite name of its own, so the pictures can be chosen or left out with a test filter.
class TogetherGallery : public TogetherOnServer {};

TEST_F(TogetherGallery, RendersEveryStateLightAndDarkWideAndNarrow) {
    // Three kinds of partner: with a week, with an emoji but no week, and without a display name.
    const QJsonArray friends{
        QJsonObject{{"handle", "bo"},
                    {"displayName", "Bo Lindqvist"},
                    {"avatarColor", "teal"},
                    {"week", QJsonObject{{"minutes", 42}, {"exercises", 15}, {"activeDays", 5}}}},
        QJsonObject{
            {"handle", "cy"}, {"displayName", "Cyrille"}, {"avatarColor", "amber"}, {"avatarEmoji", "🦉"}},
        QJsonObject{{"handle", "dee"},
                    {"avatarColor", "sky"},
                    {"week", QJsonObject{{"minutes", 12}, {"exercises", 4}, {"activeDays", 2}}}}};
    // A server with something in each list. The invitations show the live, accepted and expired
    // states.
    const auto full = [friends](FakeSocialServer& s, PreferenceStore&, AccountApiClient&) {
        s.setProfile(kProfile);
        s.setFriends(friends);
        s.setIncoming({QJsonObject{{"handle", "eli"}, {"displayName", "Eli"}, {"avatarColor", "violet"}}});
        s.setInvites({QJsonObject{{"code", "CODE7"},
                                  {"note", "For my sister"},
                                  {"status", "live"},
                                  {"expiresAt", "2027-01-20T10:00:00Z"}},
                      QJsonObject{{"code", "CODE8"}, {"status", "accepted"}},
                      QJsonObject{{"code", "CODE9"}, {"status", "expired"}}});
    };
    const auto bare = [](FakeSocialServer& s, PreferenceStore&, AccountApiClient&) {
        s.setProfile(kProfile);
        // Nothing left and creating blocked, so the Invites picture shows its locked form.
        s.setAllowance({{"remaining", 0}, {"canCreateNow", false}, {"blockedBy", "no_balance"}});
    };
    // Ten states in two themes and two widths make 40 pictures.
    const std::vector<Shot> shots{
        {"signed-out",
         [](FakeSocialServer&, PreferenceStore&, AccountApiClient& a) { a.restoreSession(std::nullopt); }},
        {"setup",
         [](FakeSocialServer& s, PreferenceStore&, AccountApiClient&) {
             s.setSuggestion({{"handle", "ana_k"}, {"displayName", "Ana K"}});
         }},
        {"circle", full},
        {"circle-empty", bare},
        {"invites", full, TogetherSegment::invites},
        {"invites-empty", bare, TogetherSegment::invites},
        {"week", full, TogetherSegment::week},
        {"week-empty", bare, TogetherSegment::week},
        {"pending",
         [full](FakeSocialServer& s, PreferenceStore& p, AccountApiClient& a) {
             // The normal content is scripted first; then a saved overview and two queued changes
             // are stored, and with the server away the queue cannot empty before the picture.
             full(s, p, a);
             SocialOverview o;
             o.profile = SocialProfile::fromJson(kProfile);
             (void)p.setString("guestsocial.overview.v1", QString::fromUtf8(encodeOverviewCache(o)));
             (void)p.setString(
                 "guestsocial.mutations.v1",
                 R"([{"kind":"requestFriend","args":{"handle":"x"}},{"kind":"blockUser","args":{"handle":"y"}}])");
             s.setUnavailable(true);
         }},
        {"stale",
         [](FakeSocialServer& s, PreferenceStore& p, AccountApiClient&) {
             // A saved view fifteen minutes old and a server that is away: the refresh fails and
             // the old view stays, with its notice.
             SocialOverview o;
             o.profile = SocialProfile::fromJson(kProfile);
             (void)p.setString("guestsocial.overview.v1", QString::fromUtf8(encodeOverviewCache(o)));
             (void)p.setString("guestsocial.overview.at.v1",
                               QDateTime::currentDateTime().addSecs(-900).toString(Qt::ISODateWithMs));
             s.setUnavailable(true);
         }},
    };
    const QString dir = tokens::galleryDirFor("together");
    QDir().mkpath(dir);
    for (const Shot& shot : shots)
        for (const auto& [mode, modeName] :
             {std::pair{tokens::ThemeMode::light, "light"}, std::pair{tokens::ThemeMode::dark, "dark"}})
            for (const int width : {390, 900}) {
                // Each picture gets its own server, preferences, client and window, so a queue or
                // cache from one state cannot show up in the next.
                testsupport::LocalHttpServer server;
                ASSERT_TRUE(server.listen());
                FakeSocialServer social(server);
                QTemporaryDir prefsDir;
                PreferenceStore prefs(prefsDir.filePath("preferences.json"));
                AccountApiClient api(AccountApiConfig{server.url(QString()), "stable"}, {});
                api.restoreSession(SessionTokens{"tok"});
                // Has to come before the service, which finds the session, cache and queue as they
                // are left here.
                shot.prepare(social, prefs, api);
                SocialService service(api, LivePrefixedPrefs(prefs, [] { return QStringLiteral("guest"); }));
                // Declared after the service, so the window and its screen are gone before the
                // service is.
                QWidget window;
                AppScopes scopes(&window, AppLocale::fromTag(u"en"), tokens::ThemeSwitch::Config{mode, {}});
                SocialScope::install(&window, &service);
                auto* layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                auto* screen = new TogetherScreen(&window);
                layout->addWidget(screen);
                window.resize(width, 1300);
                window.show();
                // The picture must show the answers, not the loading state, so requests get time
                // to come back before a segment is chosen.
                test_wait::waitForRest();
                if (shot.segment != TogetherSegment::circle) {
                    screen->selectSegment(shot.segment);
                    test_wait::waitForRest();
                }
                // The name is built from state, theme and width, for example
                // "circle-dark-390.png".
                const QString file =
                    QDir(dir).filePath(QStringLiteral("%1-%2-%3.png").arg(shot.name, modeName).arg(width));
                // An expectation and not an assertion, so one picture that cannot be saved does
                // not stop the others.
                EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
                window.hide();
            }
}

}  // namespace
}  // namespace tarvello::app
