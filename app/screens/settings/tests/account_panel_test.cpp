// The account panel against the fake account server and a real learner database: the
// delete dialog's matching, the busy flag, a cancelled export, the deletion's messages, and
// an export of takes whose audio is several times the memory the process may use.
#include "screens/settings/settings_panels.hpp"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPromise>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zip.h>
#include <cerrno>
#include "screens/settings/tests/settings_test_support.hpp"

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "services/account/signin/account_session_store.hpp"
#include "services/account/signin/auth_controller.hpp"
#include "services/account/signin/secure_kv_store.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/fake_account_server.hpp"
#include "testsupport/local_http_server.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app {
namespace {

using namespace settings_test;

// Keeps the session's secrets in a plain hash, so a test can sign in without the system's key
// store. Both calls hand back futures that are already finished, so no secret operation is still
// running when the fixture is torn down.
class MemorySecrets final : public SecureKvStore {
  public:
    // A key that was never written answers nullopt, which stays distinct from a key stored with an
    // empty string.
    QFuture<std::optional<QString>> read(const QString& key) override {
        return QtFuture::makeReadyFuture(items.contains(key) ? std::optional<QString>(items.value(key))
                                                             : std::nullopt);
    }
    QFuture<void> write(const QString& key, const std::optional<QString>& value) override {
        // An absent value means removal: after write("k", nullopt), read("k") gives nullopt again.
        if (value)
            items.insert(key, *value);
        else
            items.remove(key);
        return QtFuture::makeReadyFuture();
    }
    QHash<QString, QString> items;
};

// A learner with a real settings store and database, optionally signed in on the fake server.
class AccountRig : public ::testing::Test {
  protected:
    // The library is passed as a callback, so the database opens when the store asks for it. The
    // server must be listening before signIn() builds its address from http_. A fatal failure here
    // makes gtest skip the test body, but TearDown() still runs.
    void SetUp() override {
        account_.setKey("acct_settings_account");
        prefs_ = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store_ = await(SettingsStore::load(
            *prefs_, account_, [this] { return ErrorLibrary::open(account_, NotationServices{}); }, log_));
        ASSERT_TRUE(http_.listen());
    }
    // The order matters. The window goes first because its panel holds the raw pointers env() gave
    // it, to the store and to auth_. The store must still exist while mirrorIdle() is awaited, and
    // the shared databases close once the store that uses them is gone. A test that opened no
    // window deletes a null pointer, which does nothing.
    void TearDown() override {
        delete window_;
        scopes_.reset();
        await(store_->mirrorIdle());
        store_.reset();
        auth_.reset();
        await(AppDatabase::closeAllShared());
    }
    // Call this before open(): env() copies the auth_ pointer as it is at that moment, so a later
    // sign-in would not reach the panel. The user is added to the fake server with the same
    // password before signIn() asks for it.
    void signIn(const QString& email) {
        auth_ = AuthController::create({http_.url(QString()), "stable"},
                                       {&sessions_, &machinePrefs_, nullptr, nullptr, nullptr});
        await(auth_->initialize());
        fake_.addUser({"u1", email, "pw", "Ada"});
        ASSERT_TRUE(await(auth_->signIn(email, "pw")).user);
    }
    // The pointers are borrowed from the fixture, which must keep the store and the controller
    // until the window is deleted.
    SettingsScreenEnv env() {
        SettingsScreenEnv e;
        e.settings = store_.get();
        e.auth = auth_.get();
        e.openLibrary = [this] { return ErrorLibrary::open(account_, NotationServices{}); };
        // Stands in for the save dialog. It records the suggested name, which shows a test that
        // the panel got as far as asking.
        e.chooseSaveFile = [this](QWidget*, const QString&, const QString& name) -> std::optional<QString> {
            proposed_ = name;
            return savePath_;
        };
        e.factoryReset = [] { return QtFuture::makeReadyFuture(); };
        return e;
    }
    // The scopes are made on the window before the panel is built inside it. The window owns the
    // panel, so the returned pointer holds until TearDown().
    AccountPanel* open() {
        window_ = new QWidget;
        scopes_ =
            std::make_unique<AppScopes>(window_, AppLocale::fromTag(u"en"), tokens::ThemeSwitch::Config{});
        auto* layout = new QVBoxLayout(window_);
        auto* panel = new AccountPanel(env(), window_);
        layout->addWidget(panel);
        window_->resize(900, 900);
        window_->show();
        settle();
        return panel;
    }
    template <typename T = QWidget>
    T* shown(const QString& name) const {
        // Several widgets may carry one name, so hidden ones and those of another type are passed
        // over. A null result therefore also covers a widget that exists but is not on screen,
        // which the "must not show" checks rely on.
        for (QWidget* w : window_->findChildren<QWidget*>(name))
            if (w->isVisible())
                if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
    void click(const QString& name) {
        QWidget* w = shown(name);
        // ASSERT returns from this helper alone; the calling test is marked as failed but carries
        // on with its next line.
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // No bar and a hidden bar both give an empty string, so isEmpty() means that no message is
    // visible.
    QString snack() const {
        TvSnackBar* bar = TvSnackBar::shownIn(window_);
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    // Members are built from the top down and destroyed in reverse, and later ones use earlier
    // ones: machinePrefs_ takes its path from dir_, fake_ needs http_, and sessions_ holds
    // secrets_ and machinePrefs_. Keep this order when adding a member.
    testsupport::ScopedDataHome dir_;
    ActiveAccount account_;
    std::unique_ptr<PreferenceStore> prefs_;
    CaptureLog log_;
    std::shared_ptr<SettingsStore> store_;
    testsupport::LocalHttpServer http_;
    testsupport::FakeAccountServer fake_{http_};
    PreferenceStore machinePrefs_{dir_.filePath("machine-prefs.json")};
    MemorySecrets secrets_;
    AccountSessionStore sessions_{secrets_, machinePrefs_};
    std::unique_ptr<AuthController> auth_;
    QWidget* window_ = nullptr;
    std::unique_ptr<AppScopes> scopes_;
    // The save dialog's answer, where nullopt plays Cancel. It is read when the panel asks, so it
    // can still be changed after open().
    std::optional<QString> savePath_;
    QString proposed_;
};

// Needs neither server nor panel: the dialog is built directly on a bare window with scopes.
TEST_F(AccountRig, TheDeleteDialogMatchesTheAddressWhateverItsCaseAndBlanks) {
    window_ = new QWidget;
    scopes_ = std::make_unique<AppScopes>(window_, AppLocale::fromTag(u"en"), tokens::ThemeSwitch::Config{});
    struct Case {
        const char* typed;
        bool matches;
    };
    const std::vector<Case> cases = {{"ada@example.org", true},
                                     {"  ADA@Example.org  ", true},
                                     {"ada@example.or", false},
                                     {"", false},
                                     {"ada@example.org.x", false}};
    for (const Case& c : cases) {
        // A new dialog for each case, so an address accepted earlier cannot show up in a later
        // one.
        DeleteAccountDialog dialog(QStringLiteral("ada@example.org"), window_);
        dialog.field()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.matches(), c.matches) << c.typed;
        dialog.submit();
        if (c.matches)
            EXPECT_EQ(dialog.typedEmail(), QString::fromUtf8(c.typed).trimmed());
        else
            EXPECT_FALSE(dialog.typedEmail().has_value());
    }
}

// signIn() is not called, so env().auth is null, which the panel treats as having no account
// service.
TEST_F(AccountRig, WithoutAnAccountServiceOnlyTheExplanationAndStartOverShow) {
    open();
    EXPECT_NE(shown(QStringLiteral("account-card-none")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("account-export")), nullptr);
    EXPECT_NE(shown(QStringLiteral("settings-reset-all-preferences")), nullptr);
    EXPECT_FALSE(shown(QStringLiteral("settings-replay-intro"))->isEnabled());
}

TEST_F(AccountRig, ACancelledExportShowsNothingAndOneActionAtATime) {
    signIn(QStringLiteral("ada@example.org"));
    AccountPanel* panel = open();
    ASSERT_NE(shown(QStringLiteral("account-card")), nullptr);
    savePath_.reset();
    click(QStringLiteral("account-export"));
    // Proves that the click reached the save dialog, so the silence checked next comes from the
    // cancel and not from a click that missed.
    EXPECT_EQ(proposed_, QStringLiteral("tarvello-data.zip"));
    EXPECT_FALSE(panel->busy());
    EXPECT_TRUE(snack().isEmpty());

    // While the deletion runs on a slow server, every other action waits; onboarding does not.
    fake_.delayPath(QStringLiteral("/api/account/danger/delete"), 800);
    click(QStringLiteral("account-delete"));
    auto* dialog = dynamic_cast<DeleteAccountDialog*>(
        window_->findChild<QDialog*>(QStringLiteral("delete-account-dialog")));
    ASSERT_NE(dialog, nullptr);
    // The dialog accepts this, since it ignores case and blanks, but the server holds the
    // lower-case address. The deletion is thus sent and then refused.
    dialog->field()->setText(QStringLiteral(" ADA@example.org "));
    dialog->submit();
    settle();
    // The 800 ms delay keeps the request under way while the buttons are checked; with an instant
    // answer the busy flag could already be down.
    ASSERT_TRUE(panel->busy());
    for (const char* key : {"account-export", "account-sign-out", "settings-reset-all-preferences",
                            "settings-factory-reset", "account-delete"})
        EXPECT_FALSE(shown(QString::fromLatin1(key))->isEnabled()) << key;
    EXPECT_TRUE(shown(QStringLiteral("settings-restart-onboarding"))->isEnabled());
    // The server wants the address as stored: this one is refused, and the panel says so.
    ASSERT_TRUE(waitFor([&] { return !panel->busy(); }));
    // Waited for separately, since the message need not be there at the moment the busy flag
    // falls.
    ASSERT_TRUE(waitFor([&] { return !snack().isEmpty(); }));
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Could not finish deleting your account.")));
}

TEST_F(AccountRig, DeletingWithTheRightAddressSignsOut) {
    signIn(QStringLiteral("ada@example.org"));
    open();
    click(QStringLiteral("account-delete"));
    auto* dialog = dynamic_cast<DeleteAccountDialog*>(
        window_->findChild<QDialog*>(QStringLiteral("delete-account-dialog")));
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(QStringLiteral("ada@example.org"));
    dialog->submit();
    // First the controller loses its user, then the panel redraws. The card is the signed-out one
    // and not the "none" card, because auth_ itself still exists.
    ASSERT_TRUE(waitFor([&] { return !auth_->user().has_value(); }));
    ASSERT_TRUE(waitFor([&] { return shown(QStringLiteral("account-card-signed-out")) != nullptr; }));
}

TEST_F(AccountRig, ResettingAllSettingsAsksFirstThenRestoresTheDefaults) {
    // Both values differ from the defaults, so the reset is visible: dark becomes system, and 14
    // becomes 18.
    await(store_->setThemeMode(ThemeMode::dark));
    await(store_->setPracticeHour(14));
    open();
    click(QStringLiteral("settings-reset-all-preferences"));
    ASSERT_TRUE(waitFor([&] { return shown(QStringLiteral("settings-reset-all-dialog-stay")) != nullptr; }));
    click(QStringLiteral("settings-reset-all-dialog-stay"));
    // Gives an unwanted write time to arrive before the theme is checked.
    settle(100);
    EXPECT_EQ(store_->themeMode.value(), ThemeMode::dark) << "cancelled: nothing changes";
    click(QStringLiteral("settings-reset-all-preferences"));
    ASSERT_TRUE(
        waitFor([&] { return shown(QStringLiteral("settings-reset-all-dialog-confirm")) != nullptr; }));
    click(QStringLiteral("settings-reset-all-dialog-confirm"));
    ASSERT_TRUE(waitFor([&] { return snack() == u"Settings restored to their defaults."; }));
    EXPECT_EQ(store_->themeMode.value(), ThemeMode::system);
    EXPECT_EQ(store_->practiceHour.value(), 18);
}

// ---- export under a memory limit -------------------------------------------------------------

constexpr qint64 kHeadroom = 48ll << 20;  // what the child may allocate beyond its start
// Also the number of full-size entries the parent test expects in the archive.
constexpr int kTakes = 4;
constexpr qint64 kAudioBytes = 40ll << 20;  // per take: 160 MB in all, over three times the headroom

// The first field of statm is the process's total size in pages, counted here as 4096 bytes each:
// 50,000 pages give 204,800,000 bytes. The result is 0 where the entry cannot be opened.
qint64 addressSpaceBytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    return status.readAll().split(' ').value(0).toLongLong() * 4096;
}

// Run by the test below in a process of its own: the takes and their audio are made first,
// then the address space is capped and the panel exports.
TEST_F(AccountRig, ExportChild) {
    // One variable carries both the signal to run and the path of the archive. In an ordinary run
    // it is unset and the test skips.
    const QString out = qEnvironmentVariable("TV_SETTINGS_EXPORT_CHILD");
    if (out.isEmpty()) GTEST_SKIP() << "run by ExportOfMoreAudioThanMemoryStreamsToTheFile";
    signIn(QStringLiteral("ada@example.org"));
    auto library = await(ErrorLibrary::open(account_, NotationServices{}));
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < kTakes; ++i) {
        const QString wav = dir_.filePath(QStringLiteral("take_%1.wav").arg(i));
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (qint64 written = 0; written < kAudioBytes; written += block.size()) {
            // New random bytes for each 1 MiB block, because compression cannot shrink them and
            // the archive keeps the full volume of audio.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            f.write(block);
        }
        Capture c;
        c.title = "Take " + std::to_string(i);
        c.startedAt = QDateTime::fromSecsSinceEpoch(1'770'000'000 + i * 600, Qt::UTC);
        c.durationS = 10;
        c.audioPath = wav.toStdString();
        c.transcriptJson = R"({"transcript":"bonjour"})";
        await(library->addCapture(c));
    }
    // This connection is finished before the panel exports; the panel opens its own through
    // env().openLibrary.
    await(library->close());
    savePath_ = out;
    AccountPanel* panel = open();
    settle(200);
    // Measured after the window is up, so building the interface does not use the headroom. What
    // follows may add 48 MiB to the current size.
    const auto limit = static_cast<rlim_t>(addressSpaceBytes() + kHeadroom);
    // Soft and hard limit are equal, so an ordinary process cannot raise the cap again. It lasts
    // until exit, which is why this runs in a child.
    const rlimit cap{limit, limit};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &cap), 0) << errno;
    click(QStringLiteral("account-export"));
    ASSERT_TRUE(waitFor([&] { return !panel->busy(); }, 120000));
    EXPECT_EQ(snack(), QStringLiteral("Your data export is ready."));
}

TEST(AccountExport, ExportOfMoreAudioThanMemoryStreamsToTheFile) {
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("tarvello-data.zip"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TV_SETTINGS_EXPORT_CHILD"), archive);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The child's output goes straight to the parent's, so a failed check inside the child can be
    // read in this test's log.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts this same test program again, narrowed to the one child test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AccountRig.ExportChild")});
    // Longer than the child's own 120 s wait for the export, which leaves time for writing the
    // takes.
    ASSERT_TRUE(child.waitForFinished(300000));
    // gtest exits with a non-zero code when a check failed, so this carries the child's verdict
    // over.
    ASSERT_EQ(child.exitCode(), 0);

    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr) << error;
    int audio = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // Takes are recognised by their uncompressed size of exactly 41,943,040 bytes; entries of
        // another size are passed over. A take cut short would therefore be missing from the
        // count.
        if (static_cast<qint64>(st.size) == kAudioBytes) ++audio;
    }
    zip_close(z);
    EXPECT_EQ(audio, kTakes);
}

}  // namespace
}  // namespace tarvello::app
