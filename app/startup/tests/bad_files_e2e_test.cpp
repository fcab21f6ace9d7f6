// Bad files in the running application under Xvfb, as a learner meets them, each pictured at 1600
// and 390 px wide: Home's top errors after the upgrade that drops markers heard as expected; a
// damaged preferences.json (random bytes) whose settings come back from the
// learner database's copy, with a line in the interface language (German) and Home in place of
// set-up; a 600.27 s WAV dropped on the capture screen, refused with its reason in the drop badge
// alone while SPEECH MODELS stays ready, the reason gone as the next file starts; Re-analyze of a
// 595 s take, which says why it cannot act; and Find me text importing a book that is not UTF-8,
// served by a local HTTP server, one of 50 MB and one with no prose: each its own reason naming the
// book, and the proposal leaves the list.
// Screenshots go to screenshots/bad-files in the build tree.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "engine/dao/prefs_dao.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/sqlite_database.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/seeded_takes.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "testsupport/local_http_server.hpp"
#include "util/wav/wav_utils.hpp"
#include "widgets/notice/snack_bar.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;

// ---------------------------------------------------------------------------------------
// The launched side: one road per E2E_CASE.

class BadFilesDriver : public wholeapp::StepDriver {
  public:
    explicit BadFilesDriver(QWidget* window)
        : StepDriver(window, QStringLiteral("bad-files")), case_(qEnvironmentVariable("E2E_CASE")) {
        wholeapp::resizeOnScreen(window_, 1600, 1000);
        const auto home = [this] { return shown("home-shell") && shown("nav-capture"); };
        if (case_ == u"prefs") {
            steps_ = {
                {"told", [this, home] { return home() && snack().size() > 0; },
                 [this] {
                     seen_.insert("snack", snack());
                     seen_.insert("onboarding", shown("onboarding-screen") != nullptr);
                     shoot("prefs-restored-1600");
                     window_->resize(390, 844);
                 },
                 120'000},
                {"narrow", [this] { return window_->width() <= 400 && shown("home-shell"); },
                 [this] {
                     shoot("prefs-restored-390");
                     finish({});
                 },
                 30'000},
            };
        } else if (case_ == u"foreign") {
            steps_ = {
                {"told", [this, home] { return home() && snack().size() > 0; },
                 [this] { seen_.insert("snack", snack()); }, 120'000},
                {"body", [this] { return shown("home-load-failed") != nullptr; },
                 [this] {
                     seen_.insert("body", textOf("home-load-failed"));
                     shoot("foreign-file-1600");
                     finish({});
                 },
                 60'000},
            };
        } else if (case_ == u"top-errors") {
            steps_ = {
                {"home", [this, home] { return home() && shown("home-top-sounds"); },
                 [this] {
                     seen_.insert("topErrors", textOf("home-top-errors"));
                     reveal("home-top-errors");
                     shoot("top-errors-1600");
                     window_->resize(390, 844);
                 },
                 120'000},
                {"narrow", [this] { return window_->width() <= 400 && shown("home-top-sounds"); },
                 [this] {
                     reveal("home-top-errors");
                     shoot("top-errors-390");
                     finish({});
                 },
                 30'000},
            };
        } else if (case_ == u"upload") {
            steps_ = {
                {"home", home, [this] { press(shown("nav-capture")); }, 120'000},
                {"ready", [this] { return shown("capture-ready-prompt-record") != nullptr; },
                 [this] { drop(qEnvironmentVariable("E2E_LONG_WAV")); }, 30'000},
                {"refused", [this] { return badge().contains(QStringLiteral("10 minutes")); },
                 [this] {
                     seen_.insert("badge", badge());
                     seen_.insert("errorLine", textOf("capture-error-text"));
                     seen_.insert("engine", textOf("sidebar-engine"));
                     shoot("upload-refused-1600");
                     window_->resize(390, 844);
                 },
                 30'000},
                {"refused-narrow",
                 [this] { return window_->width() <= 400 && badge().contains(QStringLiteral("10 minutes")); },
                 [this] {
                     shoot("upload-refused-390");
                     window_->resize(1600, 1000);
                 },
                 30'000},
                {"wide-again",
                 [this] { return window_->width() >= 1500 && shown("capture-ready-prompt-record"); },
                 [this] { drop(qEnvironmentVariable("E2E_SHORT_WAV")); }, 30'000},
                // The next file starts: the reason goes with it (the take may analyse and leave).
                {"next-file", [this] { return !badge().contains(QStringLiteral("10 minutes")); },
                 [this] {
                     seen_.insert("nextBadge", badge());
                     finish({});
                 },
                 30'000},
            };
        } else if (case_ == u"reanalyze") {
            steps_ = {
                {"home", home, [this] { press(shown("nav-history")); }, 120'000},
                {"history", [this] { return row() != nullptr; }, [this] { press(row()); }, 30'000},
                {"detail",
                 [this] { return shownIn("history-detail-screen", "history-detail-reanalyze") != nullptr; },
                 [this] { press(shownIn("history-detail-screen", "history-detail-reanalyze")); }, 30'000},
                {"told", [this] { return reason().size() > 0; },
                 [this] {
                     seen_.insert("reason", reason());
                     seen_.insert("pill", textOf("history-detail-reanalyze"));
                     shoot("reanalyze-reason-1600");
                     window_->resize(390, 844);
                 },
                 20'000},
                {"narrow",
                 [this] { return window_->width() <= 400 && shown("history-detail-screen") != nullptr; },
                 [this] {
                     // The narrow header may fold the pill into its menu; the press comes from there.
                     if (QWidget* again = shownIn("history-detail-screen", "history-detail-reanalyze"))
                         press(again);
                 },
                 20'000},
                {"told-narrow", [this] { return reason().size() > 0; },
                 [this] {
                     shoot("reanalyze-reason-390");
                     finish({});
                 },
                 20'000},
            };
        } else {  // "import"
            const QString proposal = QStringLiteral("find-proposal-action-project-gutenberg::84");
            steps_ = {
                {"home", home, [this] { press(shown("nav-library")); }, 120'000},
                {"shelf", [this] { return shown("shelf-find-text") != nullptr; },
                 [this] { press(shown("shelf-find-text")); }, 30'000},
                {"dialog", [this] { return shown("find-text-search") != nullptr; },
                 [this] { press(shown("find-text-search")); }, 30'000},
                {"results", [this, proposal] { return shown(proposal) != nullptr; },
                 [this, proposal] {
                     shoot("import-results-1600");
                     press(shown(proposal));
                 },
                 60'000},
                {"alert", [this] { return shown("find-text-alert-body") != nullptr; },
                 [this] {
                     seen_.insert("alert", textOf("find-text-alert-body"));
                     shoot("import-refused-1600");
                     press(shown("find-text-alert-ok"));
                 },
                 60'000},
                {"left-the-list",
                 [this, proposal] { return !shown("find-text-alert-body") && shown("find-text-search"); },
                 [this, proposal] {
                     seen_.insert("stillListed", shown(proposal) != nullptr);
                     shoot("import-list-1600");
                     window_->resize(390, 844);
                 },
                 20'000},
                {"narrow", [this] { return window_->width() <= 400 && shown("find-text-search"); },
                 [this] {
                     shoot("import-list-390");
                     finish({});
                 },
                 20'000},
            };
        }
    }

  protected:
    QJsonObject result() const override { return {{"seen", seen_}}; }

  private:
    QWidget* shown(const QString& name) const { return wholeapp::shownNamed(window_, name); }
    QWidget* shownIn(const QString& screen, const QString& name) const {
        QWidget* s = shown(screen);
        return s ? wholeapp::shownNamed(s, name) : nullptr;
    }
    QString textOf(const QString& name) const {
        QWidget* w = shown(name);
        if (!w) return {};
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
        QStringList texts{w->accessibleName()};
        texts << wholeapp::textsUnder(w);
        texts.removeAll(QString());
        return texts.join(QLatin1Char('|'));
    }
    QString snack() const {
        const TvSnackBar* bar = TvSnackBar::shownIn(window_);
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // Scrolls the page that holds `name` until it is in sight.
    void reveal(const QString& name) {
        QWidget* w = shown(name);
        for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->ensureWidgetVisible(w, 0, 0);
                QApplication::processEvents();
                return;
            }
    }
    QString badge() const { return textOf("capture-dropped-wav-badge"); }
    // The take detail's status line, or a notice over the window.
    QString reason() const {
        const QString status = textOf("history-detail-status");
        return status.isEmpty() ? snack() : status;
    }
    QWidget* row() const {
        QWidget* list = shown("history-screen");
        if (!list) return nullptr;
        for (QWidget* w : list->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(QLatin1String("history-capture-")) &&
                w->objectName().mid(16).toLongLong() > 0)
                return w;
        return nullptr;
    }
    static void press(QWidget* w) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->click();
        else if (w)
            QTest::mouseClick(w, Qt::LeftButton);
    }
    // A file dragged from the desktop and let go over the capture screen.
    void drop(const QString& path) {
        QWidget* capture = shown("capture-screen");
        if (!capture) return;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = capture->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(capture, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(capture, &dropped);
    }

    QString case_;
    QJsonObject seen_;
};

// ---------------------------------------------------------------------------------------
// The test side.

// A German speaker reading American English, past set-up, with the models on disk.
struct Learner {
    Learner() : root(QDir::tempPath() + QStringLiteral("/tarvello-bad-files-XXXXXX")) {
        env = wholeapp::launchEnvironment(root.path(), display.display(),
                                          qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
        ready = !display.display().isEmpty() && root.isValid() &&
                wholeapp::seedLocalModels(root.path(),
                                          e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")));
        const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
        env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
        env.insert("E2E_RESULT", root.filePath("result.json"));
        env.insert("E2E_THEME", QStringLiteral("light"));
    }
    QString prefsPath() const { return root.filePath("data/tarvello/preferences.json"); }
    QString databasePath() const {
        return root.filePath(QStringLiteral("data/tarvello/") + AppDatabase::fileName());
    }
    void pastSetUp(const QString& ui = QStringLiteral("en")) {
        PreferenceStore prefs(prefsPath());
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.uiLanguage"), ui).waitForFinished();
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
    }
    // The database's copy of a German learner's settings, set-up done.
    bool germanCopyInDatabase() {
        return onDatabase([](AppDatabase& db) {
            PrefsDao::PreferenceEntries rows{
                {"settings.uiLanguage", "de"},    {"settings.l1Language", "de"},
                {"settings.l2Language", "en-US"}, {"onboarding.complete", true},
                {"onboarding.step", 13},          {"settings.hasChosenL2", true}};
            e2e::settle(db.prefsDao().setAppPreferences(rows, false), 30'000);
            return true;
        });
    }
    // Runs `body` on the guest's database, created when missing.
    template <typename F>
    bool onDatabase(F body) {
        QDir().mkpath(QFileInfo(databasePath()).absolutePath());
        std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(databasePath()));
        if (!db) return false;
        const bool ok = body(*db);
        QFuture<void> closing = AppDatabase::closeAllShared();
        db.reset();
        e2e::settle(closing, 60'000);
        return ok;
    }
    wholeapp::Launch launch(const QString& which) {
        env.insert("E2E_CASE", which);
        return wholeapp::launchSelf(env, root.filePath("result.json"), root.filePath("data"), 200'000);
    }
    QJsonObject seen(const wholeapp::Launch& l) const { return l.result.value("seen").toObject(); }

    wholeapp::PrivateDisplay display;
    QTemporaryDir root;
    QProcessEnvironment env;
    bool ready = false;
};

QString writeWav(const QString& path, qint64 ms) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return {};
    const QByteArray pcm(static_cast<qsizetype>(16 * ms) * 2, '\0');
    out.write(wavHeader(static_cast<std::uint32_t>(pcm.size()), 16000) + pcm);
    return path;
}

// The launch ended on Home, not set-up, with `snack` the line the learner read.
void expectHomeWithSnack(const Learner& l, const wholeapp::Launch& run, const QString& snack) {
    ASSERT_EQ(run.exitCode, 0) << wholeapp::why(run);
    ASSERT_EQ(run.result.value("failedAt").toString(), QString()) << wholeapp::why(run);
    EXPECT_EQ(l.seen(run).value("snack").toString(), snack) << wholeapp::why(run);
    EXPECT_FALSE(l.seen(run).value("onboarding").toBool()) << wholeapp::why(run);
}

// random bytes in place of preferences.json: the database's copy (the settings a German
// interface, set-up done) comes back, the learner reads it in German, Home opens, not set-up.
TEST(BadFiles, ADamagedPreferencesFileIsRestoredFromTheDatabaseCopyAndSaysSo) {
    Learner l;
    ASSERT_TRUE(l.ready) << "Xvfb or the local models are missing";
    ASSERT_TRUE(l.germanCopyInDatabase());
    {
        QDir().mkpath(QFileInfo(l.prefsPath()).absolutePath());
        QFile damaged(l.prefsPath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        QByteArray noise(4096, '\0');
        for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 131 + 7) % 251);
        damaged.write(noise);
    }
    const wholeapp::Launch run = l.launch("prefs");
    ASSERT_NO_FATAL_FAILURE(expectHomeWithSnack(l, run,
                                                "Deine Einstellungsdatei war beschädigt. Deine Einstellungen "
                                                "wurden aus der Kopie bei deinen Takes wiederhergestellt."));
    EXPECT_TRUE(QFileInfo::exists(l.prefsPath() + ".bad")) << "the damaged file is kept";
    EXPECT_TRUE(run.log.contains("prefs.file.damaged")) << "the damage is logged";
    EXPECT_TRUE(run.log.contains("settings.restore.done")) << wholeapp::why(run);
}

// preferences.json that cannot be read (as after a start under sudo: another user's, mode 000)
// is handled as a damaged one. The tests run as root, who reads any mode-000 file, so a folder
// stands in its place: no user can read it. The settings come back from the database's copy, the
// learner reads in German that the file could not be read, Home opens, and the folder is left as
// it was.
TEST(BadFiles, AnUnreadablePreferencesFileIsRestoredFromTheDatabaseCopyAndLeftInPlace) {
    Learner l;
    ASSERT_TRUE(l.ready) << "Xvfb or the local models are missing";
    ASSERT_TRUE(l.germanCopyInDatabase());
    ASSERT_TRUE(QDir().mkpath(l.prefsPath() + "/held"));
    const wholeapp::Launch run = l.launch("prefs");
    ASSERT_NO_FATAL_FAILURE(
        expectHomeWithSnack(l, run,
                            "Tarvello kann deine Einstellungsdatei nicht lesen, daher wurden "
                            "deine Einstellungen aus der Kopie bei deinen Takes "
                            "wiederhergestellt."));
    EXPECT_TRUE(QFileInfo(l.prefsPath()).isDir() && QFileInfo::exists(l.prefsPath() + "/held"))
        << "the unreadable file is left in place";
    EXPECT_TRUE(run.log.contains("prefs.file.unreadable")) << wholeapp::why(run);
    EXPECT_TRUE(run.log.contains("settings.restore.done")) << wholeapp::why(run);
    bool complete = false;
    ASSERT_TRUE(l.onDatabase([&](AppDatabase& db) {
        const std::optional<AppPreferenceRow> row =
            e2e::settledResult(db.prefsDao().queryAppPreference("onboarding.complete"));
        complete = row && row->value && *row->value == true;
        return true;
    }));
    EXPECT_TRUE(complete) << "the database's copy keeps the finished set-up";
}

// The file of the learner's own texts cannot be read (a folder in its place, as above): the App
// opens Home, tells the German learner in German, and leaves the folder as it was.
TEST(BadFiles, AnUnreadableOwnTextsFileIsLeftInPlaceAndTheLearnerTold) {
    Learner l;
    ASSERT_TRUE(l.ready) << "Xvfb or the local models are missing";
    l.pastSetUp(QStringLiteral("de"));
    const QString texts =
        PreferenceStore(l.prefsPath()).bulkyFilePath(QStringLiteral("library.pastedPassages.v1"));
    ASSERT_TRUE(QDir().mkpath(texts + "/held"));
    const wholeapp::Launch run = l.launch("prefs");
    ASSERT_NO_FATAL_FAILURE(expectHomeWithSnack(
        l, run,
        "Tarvello kann die Datei mit deinen eigenen Texten nicht lesen und lässt sie deshalb unverändert: "
        "Deine Texte sind wieder da, und neue lassen sich speichern, sobald sie wieder lesbar ist."));
    EXPECT_TRUE(QFileInfo::exists(texts + "/held")) << "the unreadable file is left in place";
    EXPECT_TRUE(run.log.contains("prefs.file.unreadable")) << wholeapp::why(run);
}

// Another program's SQLite file where the learner's takes are kept: the App deletes nothing and
// makes nothing in it, leaves its bytes as they were, opens Home and says why the learner's
// practice is not there.
TEST(BadFiles, AnotherProgramsDatabaseIsLeftUntouchedAndSaysSo) {
    Learner l;
    ASSERT_TRUE(l.ready) << "Xvfb or the local models are missing";
    l.pastSetUp();
    QDir().mkpath(QFileInfo(l.databasePath()).absolutePath());
    {
        Database foreign(l.databasePath().toStdString());
        foreign.execute("CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, url TEXT)");
        foreign.execute("INSERT INTO bookmarks (url) VALUES ('https://example.org/')");
    }
    QFile file(l.databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const wholeapp::Launch run = l.launch("foreign");
    const QString why =
        "The file where Tarvello keeps your takes holds another program's data, so Tarvello leaves it "
        "untouched and cannot save your practice until that file is moved away.";
    ASSERT_NO_FATAL_FAILURE(expectHomeWithSnack(l, run, why));
    // Home's body says the same, not that another try would help.
    const QString body = l.seen(run).value("body").toString();
    EXPECT_TRUE(body.contains(why)) << body.toStdString();
    EXPECT_FALSE(body.contains("Try again")) << body.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "its bytes are as they were";
    EXPECT_TRUE(run.log.contains("library.foreign_file.refused")) << wholeapp::why(run);
}

// A database written before the store kept one rule of what an error is: three sightings of "of"
// heard as expected ("ʌ v → ʌ v") beside one real slip in "think". The schema's upgrade drops the
// former, so Home's top errors show the slip alone, as the take's own list does.
TEST(BadFiles, HomesTopErrorsCountNoSoundHeardAsExpected) {
    Learner l;
    ASSERT_TRUE(l.ready) << "Xvfb or the local models are missing";
    l.pastSetUp();
    ASSERT_TRUE(l.onDatabase([](AppDatabase& db) {
        const std::int64_t ms = QDateTime::currentMSecsSinceEpoch() - 600'000;
        return e2e::settledResult(db.run<bool>([ms](Connection& c) {
            const struct {
                const char* sync;
                const char* token;
                const char* details;
                int count;
            } rows[] = {{"e-of", "of", R"({"expected_ipa":"ʌ v","actual_ipa":"ʌ v"})", 3},
                        {"e-think", "think", R"({"expected_ipa":"θ ɪ ŋ k","actual_ipa":"s ɪ ŋ k"})", 1}};
            for (const auto& r : rows)
                c.execute(
                    "INSERT INTO error_entries (sync_id, kind, token, severity, summary, details, count, "
                    "time_bucket, created_at, updated_at, workspace_id, l1_code, l2_code) VALUES "
                    "(?, 'accent', ?, 'low', '', ?, ?, ?, ?, ?, ?, 'de', 'en-US')",
                    {SqlValue(std::string(r.sync)), SqlValue(std::string(r.token)),
                     SqlValue(std::string(r.details)), SqlValue(std::int64_t{r.count}), SqlValue(ms / 60'000),
                     SqlValue(ms), SqlValue(ms), SqlValue(workspaceSegment("en-US"))});
            c.execute("PRAGMA user_version = 12");  // as the version before the rule left it
            return true;
        }));
    }));
    const wholeapp::Launch run = l.launch("top-errors");
    ASSERT_EQ(run.exitCode, 0) << wholeapp::why(run);
    ASSERT_EQ(run.result.value("failedAt").toString(), QString()) << wholeapp::why(run);
    const QString top = l.seen(run).value("topErrors").toString();
    EXPECT_TRUE(top.contains("/θ/")) << top.toStdString();
    EXPECT_FALSE(top.contains("/ʌ/")) << top.toStdString();
    EXPECT_FALSE(top.split('|').contains("of")) << top.toStdString();
}

// A 600.27 s file is refused before the engine sees it: the reason in the learner's language in
// the badge alone, SPEECH MODELS still ready; the next file clears it as it starts.
TEST(BadFiles, ATooLongUploadSaysWhyOnceAndNeverMarksTheSpeechModels) {
    Learner l;
    ASSERT_TRUE(l.ready) << "Xvfb or the local models are missing";
    l.pastSetUp();
    l.env.insert("E2E_LONG_WAV", writeWav(l.root.filePath("long.wav"), 600'270));
    l.env.insert("E2E_SHORT_WAV", writeWav(l.root.filePath("short.wav"), 2'000));
    const wholeapp::Launch run = l.launch("upload");
    ASSERT_EQ(run.exitCode, 0) << wholeapp::why(run);
    ASSERT_EQ(run.result.value("failedAt").toString(), QString()) << wholeapp::why(run);
    const QJsonObject seen = l.seen(run);
    EXPECT_TRUE(seen.value("badge").toString().contains(
        "WAV rejected · A take can last at most 10 minutes; this recording is longer."))
        << wholeapp::why(run);
    EXPECT_EQ(seen.value("errorLine").toString(), QString()) << "said once, in the badge";
    EXPECT_FALSE(seen.value("engine").toString().contains("Needs attention")) << wholeapp::why(run);
    EXPECT_FALSE(seen.value("nextBadge").toString().contains("10 minutes")) << wholeapp::why(run);
    EXPECT_FALSE(run.log.contains("upload.analyze.start\",\"path\":\"" + l.root.filePath("long.wav")));
}

// A stored take of 595 s: Re-analyze says why it cannot act, at 1600 and at 390 px.
TEST(BadFiles, ReanalyzeOfATakeOverTheRefineLimitSaysWhy) {
    Learner l;
    ASSERT_TRUE(l.ready) << "Xvfb or the local models are missing";
    l.pastSetUp();
    const QString audio = writeWav(l.root.filePath("long-take.wav"), 2'000);
    ASSERT_TRUE(wholeapp::seedTake(l.root.filePath("data"), QDateTime::currentDateTime().addSecs(-3600),
                                   "long-take", 595.0, audio.toStdString()));
    const wholeapp::Launch run = l.launch("reanalyze");
    ASSERT_EQ(run.exitCode, 0) << wholeapp::why(run);
    ASSERT_EQ(run.result.value("failedAt").toString(), QString()) << wholeapp::why(run);
    EXPECT_EQ(l.seen(run).value("reason").toString(),
              "Only takes of up to 3 minutes can be re-analyzed; this one is longer.")
        << wholeapp::why(run);
    EXPECT_EQ(l.seen(run).value("pill").toString(), "Re-analyze") << "nothing started, nothing failed";
}

// Find me text, against a local server: a book in Latin-1 is not reported as a network failure; its
// own reason names it and it leaves the list.
// A book that cannot be imported says what is wrong with it, in the interface language, and leaves
// the list, so it is not fetched again at the next press: one in Latin-1, one of 50 MB (over the
// import's limit, refused from its length before its body is read), one of contents and numbers
// only (no prose).
TEST(BadFiles, ANonUtf8ImportLeavesTheListWithItsOwnReason) {
    QByteArray latin1 = "*** START OF THE PROJECT GUTENBERG EBOOK X ***\n\n";
    for (int i = 0; i < 40; ++i)
        latin1 += "The caf\xE9 by the river was open early, and the bread was warm. ";
    latin1 += "\n\n*** END OF THE PROJECT GUTENBERG EBOOK X ***\n";
    QByteArray contents = "*** START OF THE PROJECT GUTENBERG EBOOK X ***\n\nCONTENTS\n\n";
    for (int i = 1; i <= 60; ++i)
        contents += "Chapter " + QByteArray::number(i) + " .... " + QByteArray::number(i * 7) + "\n\n";
    contents += "*** END OF THE PROJECT GUTENBERG EBOOK X ***\n";
    const struct {
        const char* name;
        QByteArray book;
        QString alert;
    } cases[] = {
        {"not UTF-8", latin1,
         "\"Les Misérables\" is not written in UTF-8, the text encoding Tarvello reads, so it cannot be "
         "imported. Choose another text."},
        {"50 MB", QByteArray(50 * 1024 * 1024, 'a'),
         "\"Les Misérables\" is larger than 8 MB, the most Tarvello imports, so choose another text."},
        {"no prose", contents,
         "The source file did not download or did not contain a readable practice excerpt. That result has "
         "been removed from this list.\n\nThis text has no passage of prose long enough to practise with."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Learner l;
        ASSERT_TRUE(l.ready) << "Xvfb or the local models are missing";
        l.pastSetUp();
        {
            PreferenceStore prefs(l.prefsPath());
            prefs.setStringList(QStringLiteral("findText.sources"), {QStringLiteral("project-gutenberg")})
                .waitForFinished();
        }
        tarvello::testsupport::ThreadedLocalHttpServer threaded;
        tarvello::testsupport::LocalHttpServer& server = threaded.server();
        const QString base = server.url("");
        tarvello::testsupport::HttpRoute books = tarvello::testsupport::HttpRoute::answer(
            200, QString(R"({"results": [{"id": 84, "title": "Les Misérables", "media_type": "Text",
                           "authors": [{"name": "Hugo, Victor"}], "languages": ["en"],
                           "formats": {"text/plain; charset=utf-8": "%1/84.txt"}}]})")
                     .arg(base)
                     .toUtf8());
        books.contentType = "application/json";
        server.setRoute("/books/", books);
        server.setRoute("/84.txt", tarvello::testsupport::HttpRoute::answer(200, c.book));
        l.env.insert("TARVELLO_TEXT_CATALOGUE_ORIGIN", base);
        const wholeapp::Launch run = l.launch("import");
        ASSERT_EQ(run.exitCode, 0) << wholeapp::why(run);
        ASSERT_EQ(run.result.value("failedAt").toString(), QString()) << wholeapp::why(run);
        EXPECT_EQ(l.seen(run).value("alert").toString(), c.alert) << wholeapp::why(run);
        EXPECT_FALSE(l.seen(run).value("stillListed").toBool()) << wholeapp::why(run);
        EXPECT_EQ(server.requestsFor("/84.txt").size(), 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<BadFilesDriver>(window);
    });
}
