// The guest's data adopted by the first account and the factory reset, on real folders under
// the test's data home, a real preference file and a real database that stays open meanwhile.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <map>
#include <memory>

#include "engine/db/app_database.hpp"
#include "services/account/signin/account_session_store.hpp"
#include "services/account/signin/auth_controller.hpp"
#include "services/account/signin/secure_kv_store.hpp"
#include "services/account/sync/account_data_migrator.hpp"
#include "services/account/sync/tests/sync_fixture.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/fake_account_server.hpp"
#include "testsupport/local_http_server.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app::testing {
namespace {

// A keychain in memory whose first `failDeletes` deletions fail, as a locked one does.
class FlakyKeychain final : public SecureKvStore {
  public:
    QFuture<std::optional<QString>> read(const QString& key) override {
        return QtFuture::makeReadyFuture(items.contains(key) ? std::optional(items.value(key))
                                                             : std::nullopt);
    }
    QFuture<void> write(const QString& key, const std::optional<QString>& value) override {
        // A null value means deletion, and only deletions fail: with `failDeletes` at 2 the first
        // two are refused and the third removes the item, while storing a value works throughout.
        if (!value && failDeletes > 0) {
            --failDeletes;
            QPromise<void> p;
            p.start();
            p.setException(std::make_exception_ptr(SecureStoreError("Keychain: locked")));
            p.finish();
            return p.future();
        }
        if (value)
            items.insert(key, *value);
        else
            items.remove(key);
        return QtFuture::makeReadyFuture();
    }
    // Public so that a test can see what is left in the keychain without going through `read`.
    QHash<QString, QString> items;
    int failDeletes = 0;
};

QString accountDb(const QString& key) {
    return QDir(ActiveAccount::folderFor(key)).filePath(AppDatabase::fileName());
}

// The rows of a finished file, read with a connection of its own; "" when the file is not sound.
std::string integrityOf(const QString& path) {
    // Stays null if no handle could be made; `sqlite3_close` accepts null, so the close below
    // needs no check.
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* text, int, char** values, char**) {
                *static_cast<std::string*>(text) += values[0] ? values[0] : "";
                // A value other than zero would make SQLite abort the query after this row.
                return 0;
            },
            &out, nullptr);
    }
    sqlite3_close(db);
    return out;
}

std::vector<std::string> titlesIn(const QString& path) {
    sqlite3* db = nullptr;
    // Stays empty when the file cannot be opened or has no `captures` table, so an expected list
    // of titles also proves that the database exists.
    std::vector<std::string> out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_exec(
            db, "SELECT title FROM captures ORDER BY title",
            [](void* titles, int, char** values, char**) {
                // SQLite hands a NULL column over as a null pointer, which must not reach the
                // string constructor; it becomes "" here.
                static_cast<std::vector<std::string>*>(titles)->push_back(values[0] ? values[0] : "");
                return 0;
            },
            &out, nullptr);
    sqlite3_close(db);
    return out;
}

class GuestAdoption : public ::testing::Test {
  protected:
    void SetUp() override {
        // Folders left by a run that broke off would otherwise count as data of the guest or of an
        // account.
        QDir(ActiveAccount::dataRoot()).removeRecursively();
        prefs_ = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        // The guest's database stays open, as in the running App.
        guest_ = std::make_unique<Device>(ActiveAccount::dataRoot());
        guest_->insert("captures", {{"title", "Guest morning"}});
        guest_->insert("captures", {{"title", "Guest evening"}});
        // An empty subfolder beside the recording, to check that adoption copies the files of the
        // folder but not its directories.
        QDir().mkpath(ActiveAccount::dataRoot() + "/captures/sub");
        QFile take(ActiveAccount::dataRoot() + "/captures/take-1.wav");
        ASSERT_TRUE(take.open(QIODevice::WriteOnly));
        take.write("RIFF....");
        take.close();
        (void)prefs_->setInt("settings.dailyGoalMinutes", 20);
        (void)prefs_->setString("settings.l2Language", "fr-FR");
        (void)prefs_->setStringList("library.recent", {"a", "b"});
        (void)prefs_->setString("account.user", "{}");
        (void)prefs_->setString("u:acct_other:settings.l2Language", "de-DE");
    }
    void TearDown() override {
        // The device and the shared connections go first, so that no database is still open when
        // its folder is removed.
        guest_.reset();
        wait(AppDatabase::closeAllShared());
        prefs_.reset();
        QDir(ActiveAccount::dataRoot()).removeRecursively();
    }
    // `step` is empty in most tests; the interruption test passes one that throws in order to
    // break the database copy.
    void adopt(const QString& key, AccountDataMigrator::CopyStep step = {}) {
        wait(AccountDataMigrator::adoptGuestIfNeeded(*prefs_, key, log_, std::move(step)));
    }
    bool logged(const QString& event) const {
        for (const CaptureLogEntry& e : log_.snapshot())
            if (e.event == event) return true;
        return false;
    }

    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<Device> guest_;
    CaptureLog log_;
};

TEST_F(GuestAdoption, TheFirstAccountGetsTheGuestsDataAndTheSecondNothing) {
    (void)prefs_->setInt("u:acct_one:settings.dailyGoalMinutes", 5);  // the account's own stays
    // The guest's goal is 20 and the account already holds 5, so this run shows both cases: keys
    // the account lacks are filled in, and keys it has are kept.
    adopt("acct_one");
    EXPECT_EQ(prefs_->getString("account.adopted"), "acct_one");
    EXPECT_TRUE(logged("account.adopt.done"));
    // The query sorts by title, which is why "Guest evening" comes before "Guest morning" although
    // it was inserted second.
    EXPECT_EQ(titlesIn(accountDb("acct_one")), (std::vector<std::string>{"Guest evening", "Guest morning"}));
    EXPECT_TRUE(QFileInfo::exists(ActiveAccount::folderFor("acct_one") + "/captures/take-1.wav"));
    EXPECT_FALSE(QFileInfo::exists(ActiveAccount::folderFor("acct_one") + "/captures/sub"));
    EXPECT_EQ(prefs_->getInt("u:acct_one:settings.dailyGoalMinutes"), 5);
    EXPECT_EQ(prefs_->getString("u:acct_one:settings.l2Language"), "fr-FR");
    EXPECT_EQ(prefs_->getStringList("u:acct_one:library.recent"), (QStringList{"a", "b"}));
    // Keys under `account.` and keys that already carry an account's `u:` prefix are not the
    // guest's settings. Copying the second sort would nest one prefix in another, as the next line
    // checks.
    EXPECT_FALSE(prefs_->containsKey("u:acct_one:account.user"));
    EXPECT_FALSE(prefs_->containsKey("u:acct_one:u:acct_other:settings.l2Language"));

    // The adoption mark names the first account, so a different one gets neither the files nor the
    // preferences, and the mark stays as it was.
    adopt("acct_two");
    EXPECT_FALSE(QFileInfo::exists(accountDb("acct_two")));
    EXPECT_FALSE(prefs_->containsKey("u:acct_two:settings.l2Language"));
    EXPECT_EQ(prefs_->getString("account.adopted"), "acct_one");
}

// Stored audio paths of a finished file by title, read with a connection of its own.
std::map<std::string, std::string> audioPathsIn(const QString& path) {
    sqlite3* db = nullptr;
    // Keyed by title, so rows sharing a title would collapse into the last one read; the titles in
    // these tests differ. A row without audio has the path "".
    std::map<std::string, std::string> out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_exec(
            db, "SELECT title, audio_path FROM captures",
            [](void* paths, int, char** values, char**) {
                (*static_cast<std::map<std::string, std::string>*>(paths))[values[0] ? values[0] : ""] =
                    values[1] ? values[1] : "";
                return 0;
            },
            &out, nullptr);
    sqlite3_close(db);
    return out;
}

TEST_F(GuestAdoption, AdoptedTakesPlayFromTheAccountsOwnCopiesOfTheirAudio) {
    const QString guestCaptures = ActiveAccount::dataRoot() + "/captures/";
    const QString accountCaptures = ActiveAccount::folderFor("acct_one") + "/captures/";
    struct Case {
        const char* title;
        QString stored;   // as the guest's database holds it
        QString adopted;  // as the account's copy must hold it
        bool guestsFile;  // a file in the guest's captures folder
    };
    // The second name holds what a path rewrite in SQL can trip over: a quote that ends a string
    // literal, `%` and `_` that act as wildcards in LIKE, and accented letters whose length in
    // bytes differs from that in characters.
    const std::vector<Case> cases{
        {"Plain", guestCaptures + "take-1.wav", accountCaptures + "take-1.wav", true},
        {"Quote and accents", guestCaptures + "O'Brien ünï %_.wav", accountCaptures + "O'Brien ünï %_.wav",
         true},
        // Only the guest's own folder moves: a neighbour of a like name and the shared practice
        // folders stay as they are.
        {"Neighbour", ActiveAccount::dataRoot() + "/captures-old/t.wav",
         ActiveAccount::dataRoot() + "/captures-old/t.wav", false},
        {"Elsewhere", "/srv/drills/d.wav", "/srv/drills/d.wav", false},
    };
    for (const Case& c : cases) {
        guest_->insert("captures", {{"title", c.title}, {"audio_path", c.stored.toStdString()}});
        // The last two cases exist only as rows. No file is made for them, so their paths have to
        // survive unchanged without one.
        if (!c.guestsFile) continue;
        QFile take(c.stored);
        ASSERT_TRUE(take.open(QIODevice::WriteOnly));
        take.write("RIFF....");
    }
    adopt("acct_one");
    // The guest's audio goes; every adopted take still has its own.
    ASSERT_TRUE(QDir(guestCaptures).removeRecursively());
    const std::map<std::string, std::string> paths = audioPathsIn(accountDb("acct_one"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(paths.at(c.title), c.adopted.toStdString());
        // For the two outside paths this expects that no file exists, since the test made none and
        // adoption must not create one.
        EXPECT_EQ(QFileInfo::exists(c.adopted), c.guestsFile);
    }
    // The guest's own rows are left as they were.
    EXPECT_EQ(audioPathsIn(ActiveAccount::dataRoot() + "/" + AppDatabase::fileName()).at("Plain"),
              (guestCaptures + "take-1.wav").toStdString());
}

TEST_F(GuestAdoption, AnAccountWithADatabaseGetsThePreferencesButNoFiles) {
    QDir().mkpath(ActiveAccount::folderFor("acct_one"));
    {
        // The block ends the account's device before adoption, leaving a finished database file in
        // the account's folder.
        Device own(ActiveAccount::folderFor("acct_one"));
        own.insert("captures", {{"title", "Own"}});
        // This closes every shared connection, the guest's included, so the guest's device is made
        // anew after the block to have its database open again during adoption.
        wait(AppDatabase::closeAllShared());
    }
    guest_ = std::make_unique<Device>(ActiveAccount::dataRoot());
    adopt("acct_one");
    // The guest's two rows must not be mixed in: an existing database keeps its own content.
    EXPECT_EQ(titlesIn(accountDb("acct_one")), (std::vector<std::string>{"Own"}));
    // The recording stays behind as well, although the account has no file of that name; the
    // preferences are handed over regardless.
    EXPECT_FALSE(QFileInfo::exists(ActiveAccount::folderFor("acct_one") + "/captures/take-1.wav"));
    EXPECT_EQ(prefs_->getString("u:acct_one:settings.l2Language"), "fr-FR");
}

TEST_F(GuestAdoption, AnInterruptedCopyLeavesNoDatabaseAndTheRetryMakesASoundOne) {
    // Enough rows for a copy of several steps.
    for (int i = 0; i < 400; ++i) guest_->insert("captures", {{"title", "Bulk " + std::to_string(1000 + i)}});
    // The step throws the first time it is called, so the copy breaks off before it is complete.
    adopt("acct_one", [](int) { throw std::runtime_error("disk full"); });
    // A partial file left here would pass for the account's own database, and the next attempt
    // would then skip the copy, as the test above shows for existing databases.
    EXPECT_FALSE(QFileInfo::exists(accountDb("acct_one")));
    EXPECT_FALSE(prefs_->containsKey("account.adopted"));
    EXPECT_TRUE(logged("account.adopt.failed"));

    adopt("acct_one");
    EXPECT_EQ(integrityOf(accountDb("acct_one")), "ok");
    // The 400 bulk rows and the two from `SetUp`, so the second attempt copied everything and
    // nothing twice.
    EXPECT_EQ(titlesIn(accountDb("acct_one")).size(), 402u);
    EXPECT_EQ(prefs_->getString("account.adopted"), "acct_one");
}

TEST_F(GuestAdoption, TextsPastedAfterTheAdoptionReachTheAdoptingAccount) {
    adopt("acct_one");
    (void)prefs_->setString("library.pastedPassages.v1", "[{\"id\":\"p1\"}]");
    // The account already bears the adoption mark, yet the second call still brings over the texts
    // the guest gained since the first.
    adopt("acct_one");
    EXPECT_EQ(prefs_->getString("u:acct_one:library.pastedPassages.v1"), "[{\"id\":\"p1\"}]");
}

TEST_F(GuestAdoption, TheFactoryResetLeavesNothingAndTheNextStartIsSignedOut) {
    testsupport::LocalHttpServer http;
    ASSERT_TRUE(http.listen());
    testsupport::FakeAccountServer server(http);
    server.addUser({"u-1", "ana@example.org", "secret", "Ana"});
    // Gives the reset something to remove: an account folder, prefixed preferences and the
    // adoption mark.
    adopt("acct_one");
    FlakyKeychain keychain;
    const AccountApiConfig config{http.url(QString()), "stable"};
    ActiveAccount account;
    {
        // The session store and controller live only in this block, so neither is still at work
        // when the reset runs.
        AccountSessionStore sessions(keychain, *prefs_);
        auto auth = AuthController::create(config, {&sessions, prefs_.get(), &account, &log_, nullptr});
        wait(auth->initialize());
        ASSERT_TRUE(wait(auth->signIn("ana@example.org", "secret")).user);
        ASSERT_TRUE(keychain.items.contains("account.session"));
        // Far more failures than one sign-out uses up, so no repeated attempt within it gets
        // through.
        keychain.failDeletes = 100;  // locked while signing out: every delete then fails
        wait(auth->signOut());
        keychain.failDeletes = 0;
    }
    // The precondition of the test: the session has outlived the sign-out, so only the reset can
    // remove it.
    ASSERT_TRUE(keychain.items.contains("account.session"));
    // Lets go of the guest's device before the folder holding its database is deleted.
    guest_.reset();
    wait(AccountDataMigrator::factoryResetLocalData(*prefs_, &keychain));
    EXPECT_TRUE(prefs_->getKeys().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ActiveAccount::dataRoot()));
    EXPECT_FALSE(keychain.items.contains("account.session"));
    // A writer still running after the reset (the voice queue's) changes no file.
    wait(prefs_->setString("settings.enhancedVoiceAcquisitionQueue", "[{\"artifactId\":\"tts.a\"}]"));
    // Flushing forces out a write that might still be waiting, so the missing file below is not
    // just a matter of timing.
    wait(prefs_->flush());
    EXPECT_FALSE(QFileInfo::exists(ActiveAccount::preferencesPath()));

    // The next start: a preference file read afresh and the same keychain.
    PreferenceStore restarted(ActiveAccount::preferencesPath());
    EXPECT_TRUE(restarted.getKeys().isEmpty());
    // The same keychain as before: a session left in it could sign the learner in again at this
    // start.
    AccountSessionStore sessions(keychain, restarted);
    auto auth = AuthController::create(config, {&sessions, &restarted, &account, &log_, nullptr});
    wait(auth->initialize());
    EXPECT_FALSE(auth->user().has_value());

    // And the next sign-in adopts the (now empty) guest data again.
    (void)restarted.setString("settings.l2Language", "es-ES");
    // The mark was wiped along with the preferences, so the same account counts as the first one
    // again and receives the setting made since the restart.
    wait(AccountDataMigrator::adoptGuestIfNeeded(restarted, "acct_one", log_));
    EXPECT_EQ(restarted.getString("account.adopted"), "acct_one");
    EXPECT_EQ(restarted.getString("u:acct_one:settings.l2Language"), "es-ES");
}

TEST_F(GuestAdoption, TheGuestAdoptsNothing) {
    adopt("guest");
    // A mark left by the guest would take the place of the first real account, which would then
    // get nothing.
    EXPECT_FALSE(prefs_->containsKey("account.adopted"));
}

}  // namespace
}  // namespace tarvello::app::testing
