// The session in the desktop's real secret store: a private session bus with an unlocked
// keyring of its own (gnome-keyring), read back with secret-tool. The test re-runs itself
// with that bus as its session bus; without those programs it is skipped, saying which is
// missing.
#include "services/account/signin/auth_controller.hpp"
#include "services/account/signin/secure_kv_store.hpp"
#include "services/account/signin/tests/signin_test_support.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/fake_account_server.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tarvello::app {
namespace {

using signin_test::await;

// Tells the two runs of this program apart: the parent test skips itself when the variable is set,
// the child test when it is not.
constexpr const char* kChildVariable = "TV_KEYCHAIN_CHILD";

// Asks the keyring on this process's own session bus, independently of the store under test. No
// matching item gives an empty string, which the callers use as "nothing stored".
QString secretToolLookup() {
    QProcess tool;
    tool.start("secret-tool",
               {"lookup", "user", "account.session", "server", KeychainSecureKvStore::kService});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// What `secret-tool search --all` prints of the items filed under the session's key.
QString secretToolSearch() {
    QProcess tool;
    // Both channels are merged, so the item's lines are caught whichever stream they are printed
    // on.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    // The server attribute is left out on purpose: an item filed under the same user but another
    // server would also be listed, and so counted.
    tool.start("secret-tool", {"search", "--all", "user", "account.session"});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAll());
}

QByteArray fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs in the parent: builds a throwaway home with its own bus and keyring, then starts this same
// program again inside it and judges the child by its exit code and output.
TEST(SecretService, TheSessionLivesInTheKeyringAndNowhereElse) {
    if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "the child runs SecretServiceChild only";
    QStringList missing;
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon", "secret-tool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) missing << program;
    if (!missing.isEmpty())
        GTEST_SKIP() << "needs " << missing.join(", ").toStdString()
                     << " (Debian: dbus, gnome-keyring, libsecret-tools)";
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, "1");
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    // Dropped before the keyring starts, so that neither it nor the child inherits the address of
    // the user's real session bus.
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    QDir().mkpath(home.filePath("run"));
    // A runtime directory has to be accessible to its owner alone, hence read, write and enter for
    // the owner and nothing for others.
    QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString why;
    // Stopped before `home` is removed: the keyring keeps its files there.
    const auto keyring = host::testing::PrivateKeyring::start(env, &why);
    ASSERT_TRUE(keyring) << why.toStdString();
    // The address exists only after the private bus has started, so it is added here and not with
    // the variables above.
    env.insert("DBUS_SESSION_BUS_ADDRESS", keyring->busAddress());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SecretServiceChild.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // Exit code 0 is not enough: a skipped test also exits with 0, but then the summary counts 0
    // passed tests instead of 1.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

TEST(SecretServiceChild, SignInWritesTheTokenToTheKeyringOnly) {
    if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs on its own session bus";

    testsupport::LocalHttpServer http;
    ASSERT_TRUE(http.listen());
    testsupport::FakeAccountServer fake(http);
    fake.addUser({"u1", "ann@example.org", "pw-ann", "Ann"});
    PreferenceStore prefs(ActiveAccount::preferencesPath());
    KeychainSecureKvStore secrets;
    AccountSessionStore store(secrets, prefs);
    ActiveAccount account;
    CaptureLog log;
    {
        // The block ends this controller's life before the next one is created, so the later read
        // cannot come from its memory.
        auto c = AuthController::create({http.url(QString()), "stable"},
                                        {&store, &prefs, &account, &log, nullptr});
        ASSERT_TRUE(await(c->signIn("ann@example.org", "pw-ann")).user);
        // Polls for up to 20 seconds instead of assuming that a finished sign-in has already
        // reached the keyring.
        ASSERT_TRUE(signin_test::spinUntil([&] { return !secretToolLookup().isEmpty(); }, 20000));
    }
    const QString token = fake.issuedTokens().last();
    EXPECT_EQ(secretToolLookup(), token);
    // One item, with the label, account name and description a keyring viewer shows.
    const QString items = secretToolSearch();
    EXPECT_EQ(items.count("label = "), 1) << items.toStdString();
    for (const char* line :
         {"label = Tarvello session", "attribute.account = Tarvello Session",
          "attribute.description = Tarvello account session token", "attribute.server = Tarvello Session"})
        EXPECT_TRUE(items.contains(QString::fromLatin1(line))) << line << "\n" << items.toStdString();

    // A restart reads it back from the keyring.
    auto next =
        AuthController::create({http.url(QString()), "stable"}, {&store, &prefs, &account, &log, nullptr});
    await(next->initialize(), 20000);
    // Has to be an ASSERT, since the next line dereferences the session.
    ASSERT_TRUE(next->client().hasSession());
    EXPECT_EQ(next->client().session()->token, token);
    EXPECT_TRUE(next->user());

    log.log("test.keychain.done");  // the log file exists, whatever the controller logged
    // Both files are read from disk below, so pending writes must be finished first.
    await(prefs.flush());
    await(log.flush());
    const auto logPath = await(log.currentLogPath());
    ASSERT_TRUE(logPath);
    EXPECT_FALSE(fileText(*logPath).contains(token.toUtf8()));
    // Finding the address proves that the file was read; fileText() gives empty text on failure,
    // and the check for the token would then pass without meaning anything.
    EXPECT_TRUE(fileText(prefs.path()).contains("ann@example.org"));
    EXPECT_FALSE(fileText(prefs.path()).contains(token.toUtf8()));

    // An item the keychain library filed earlier, unlabelled, is replaced by the labelled one.
    {
        QProcess store;
        store.start("secret-tool",
                    {"store", "--label=Tarvello Session", "xdg:schema", "org.qt.keychain", "user",
                     "account.session", "server", KeychainSecureKvStore::kService, "type", "plaintext"});
        store.write("old-token");
        // secret-tool takes the secret from standard input and waits for its end, so the channel
        // must be closed or the tool would not finish.
        store.closeWriteChannel();
        ASSERT_TRUE(store.waitForFinished(10000));
    }
    ASSERT_NO_THROW(await(secrets.write("account.session", QStringLiteral("new-token")), 20000));
    EXPECT_EQ(secretToolLookup(), QStringLiteral("new-token"));
    // Still one item: the write has to replace the planted one, not add a second beside it.
    EXPECT_EQ(secretToolSearch().count("label = "), 1) << secretToolSearch().toStdString();
    EXPECT_EQ(await(secrets.read("account.session"), 20000), std::optional<QString>("new-token"));
    // Puts the real token back, so that sign-out starts with the keyring and the controller in
    // agreement.
    ASSERT_NO_THROW(await(secrets.write("account.session", token), 20000));

    await(next->signOut(), 20000);
    EXPECT_EQ(secretToolLookup(), QString());
    // The wider search also shows that no item is left under another server name.
    EXPECT_FALSE(secretToolSearch().contains("label = ")) << secretToolSearch().toStdString();
}

}  // namespace
}  // namespace tarvello::app

// The application object must exist before any test runs: the child is started by
// applicationFilePath(), and the futures and processes rely on Qt's event handling.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
