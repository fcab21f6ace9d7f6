// The words of a stored English take practised one by one in the running application under
// Xvfb, light and dark: espeak-ng says "Hello old world.", the real engined with recogniser
// stand-ins that hear exactly the phones spoken analyses it and the real capture writer stores it
// before the launch. The launched side opens History, the take's detail and "Train words": the
// dialog ticks the three words, Start opens the session; the first take hears only silence and
// ends on the no-speech message, unstored; then for each word a private PulseAudio says it into
// the microphone once the take records; the take ends by itself, is scored and stored. The summary and the
// debrief end the session. The test side reads the learner's SQLite file: three repair attempts, one
// completed "word_practice" session whose three exercise attempts name their repair attempts, and the
// session's reward lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/stored_takes.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "testsupport/e2e/spin.hpp"
#include "tv_viz/atoms/score_chip.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;

// Words the recogniser stand-ins know every phone of.
const QString kSentence = QStringLiteral("Hello old world.");
const QStringList kWords{QStringLiteral("hello"), QStringLiteral("old"), QStringLiteral("world")};

QWidget* shownNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// The launched side: History, the take's detail, the dialog, the session word by word.

class PracticeDriver : public wholeapp::StepDriver {
  public:
    explicit PracticeDriver(QWidget* window)
        : StepDriver(window, QStringLiteral("words")),
          wavs_(qEnvironmentVariable("E2E_WORD_WAVS").split(QLatin1Char(';'))) {
        window_->resize(1280, 900);
        steps_ = {
            {"home",
             [this] { return shownNamed(window_, "home-shell") && shownNamed(window_, "nav-history"); },
             [this] { QTest::mouseClick(shownNamed(window_, "nav-history"), Qt::LeftButton); }, 90'000},
            {"history", [this] { return takeRow() != nullptr; },
             [this] { QTest::mouseClick(takeRow(), Qt::LeftButton); }},
            {"detail", [this] { return shownNamed(window_, "history-detail-train-words") != nullptr; },
             [this] {
                 shoot("detail");
                 QTest::mouseClick(shownNamed(window_, "history-detail-train-words"), Qt::LeftButton);
             },
             30'000, 1500},
            {"dialog", [this] { return shownNamed(window_, "review-take-start") != nullptr; },
             [this] {
                 dialog_ = wholeapp::textsUnder(shownNamed(window_, "review-take-word-practice-dialog"));
                 shoot("dialog");
                 QTest::mouseClick(shownNamed(window_, "review-take-start"), Qt::LeftButton);
             },
             20'000, 800},
            // The first word's first take hears nothing (the microphone plays silence): it ends by
            // itself on the no-speech message, is neither scored nor stored, and is recorded again.
            {"silent-prompt",
             [this] {
                 QWidget* record = shownNamed(window_, "practice-record");
                 return shownNamed(window_, "word-practice-hint") && record && record->isEnabled();
             },
             [this] { QTest::mouseClick(shownNamed(window_, "practice-record"), Qt::LeftButton); }, 30'000,
             900},
            {"silent-recording", [this] { return shownNamed(window_, "practice-stop") != nullptr; }, [] {},
             60'000, 0},
            {"silent-heard-nothing",
             [this] {
                 return shownNamed(window_, "word-practice-error") &&
                        shownNamed(window_, "practice-error-retry");
             },
             [this] {
                 silent_ = wholeapp::textsUnder(shownNamed(window_, "word-practice-session"));
                 silentResult_ = shownNamed(window_, "word-practice-result") != nullptr;
                 shoot("silent");
                 QTest::mouseClick(shownNamed(window_, "practice-error-retry"), Qt::LeftButton);
             },
             60'000, 900},
        };
        for (int i = 0; i < 3; ++i) {
            steps_.append(
                {QStringLiteral("prompt-%1").arg(i),
                 [this] {
                     QWidget* record = shownNamed(window_, "practice-record");
                     return shownNamed(window_, "word-practice-hint") && record && record->isEnabled();
                 },
                 [this, i] {
                     if (i == 0) prompt_ = wholeapp::textsUnder(shownNamed(window_, "word-practice-session"));
                     if (i != 2) shoot(QStringLiteral("prompt-%1").arg(i));
                     QTest::mouseClick(shownNamed(window_, "practice-record"), Qt::LeftButton);
                 },
                 30'000, 900});
            steps_.append(
                {QStringLiteral("recording-%1").arg(i),
                 [this] { return shownNamed(window_, "practice-stop") != nullptr && wholeapp::micFlows(); },
                 [this, i] {
                     if (i == 0) shoot("recording");
                     startSpeech(wavs_.value(i));
                 },
                 60'000, 0});
            steps_.append({QStringLiteral("result-%1").arg(i),
                           [this] { return shownNamed(window_, "word-practice-result") && moveOn(); },
                           [this, i] {
                               stopSpeech();
                               results_ << wholeapp::textsUnder(shownNamed(window_, "word-practice-result"))
                                               .join(QLatin1Char(' '));
                               // The number the take's result card shows.
                               auto* card = dynamic_cast<tarvello::viz::ScoreChip*>(
                                   shownNamed(window_, "practice-score"));
                               cards_ << (card ? card->text() : QString());
                               shoot(QStringLiteral("result-%1").arg(i));
                               QTest::mouseClick(moveOn(), Qt::LeftButton);
                               // The later words in a narrow window.
                               if (i == 0) window_->resize(760, 900);
                               if (i != 2) return;
                               // The last word's next shows the summary at once; the debrief
                               // follows as soon as the rewards are booked.
                               // (A child a layout took in shows on the next turn of the loop.)
                               QCoreApplication::processEvents();
                               if (QWidget* summary = shownNamed(window_, "word-practice-summary")) {
                                   summary_ = wholeapp::textsUnder(summary);
                                   window_->repaint();
                                   shoot("summary");
                               }
                           },
                           60'000, 1200});
        }
        steps_.append({"debrief", [this] { return shownNamed(window_, "session-debrief") != nullptr; },
                       [this] {
                           shoot("debrief");
                           finish({});
                       },
                       30'000, 1500});
    }
    ~PracticeDriver() override { stopSpeech(); }

  protected:
    QJsonObject result() const override {
        return {{"dialog", QJsonArray::fromStringList(dialog_)},
                {"prompt", QJsonArray::fromStringList(prompt_)},
                {"results", QJsonArray::fromStringList(results_)},
                {"cards", QJsonArray::fromStringList(cards_)},
                {"summary", QJsonArray::fromStringList(summary_)},
                {"silent", QJsonArray::fromStringList(silent_)},
                {"silentResult", silentResult_}};
    }

  private:
    QWidget* takeRow() const {
        static const QRegularExpression name(QStringLiteral("^history-capture-\\d+$"));
        QWidget* list = shownNamed(window_, "history-screen");
        if (!list) return nullptr;
        for (QWidget* w : list->findChildren<QWidget*>())
            if (w->isVisible() && name.match(w->objectName()).hasMatch()) return w;
        return nullptr;
    }

    // Next after a scored take; Skip after one the engine could not score.
    QWidget* moveOn() const {
        if (QWidget* next = shownNamed(window_, "practice-next")) return next;
        return shownNamed(window_, "word-practice-skip");
    }

    // The speech plays into the null sink whose monitor the default source remaps.
    void startSpeech(const QString& wav) {
        stopSpeech();
        speech_.start(QStringLiteral("paplay"),
                      {QStringLiteral("--device"), qEnvironmentVariable("E2E_SINK"), wav});
        speech_.waitForStarted(5000);
    }
    void stopSpeech() {
        if (speech_.state() == QProcess::NotRunning) return;
        speech_.kill();
        speech_.waitForFinished(3000);
    }

    QStringList wavs_;
    QProcess speech_;
    QStringList dialog_, prompt_, results_, summary_, silent_;
    QStringList cards_;  // by word: its take's result card number
    bool silentResult_ = false;
};

// ---------------------------------------------------------------------------------------
// The test side.

// What the session left in the learner's database.
struct StoredPractice {
    int repairAttempts = 0;
    QStringList sessions;         // "kind|status|done count"
    QStringList attemptPayloads;  // of the word practice session's attempts
    QStringList attemptTargets;
    QStringList attemptExpected;
    QStringList attemptScores;  // of the word practice session's attempts ("" for none)
    QStringList repairScores;   // of the repair attempts, oldest first
    int rewardLines = 0;
    int activityEvents = 0;   // "practice_activity" of word practice
    QStringList repairAudio;  // the file names the attempts hold
};

StoredPractice storedPractice(const QString& dataRoot) {
    StoredPractice out;
    QString databasePath;
    QDirIterator it(dataRoot, {AppDatabase::fileName()}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext()) databasePath = it.next();
    if (databasePath.isEmpty()) return out;
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(databasePath));
    if (!db) return out;
    out = e2e::settledResult(db->run<StoredPractice>([](Connection& c) {
        StoredPractice s;
        const auto text = [](const ResultRow& r, const char* key) {
            const auto* v = std::get_if<std::string>(&r.at(key));
            return QString::fromStdString(v ? *v : std::string());
        };
        const auto number = [](const ResultRow& r, const char* key) {
            const auto* v = std::get_if<std::int64_t>(&r.at(key));
            return v ? *v : std::int64_t(-1);
        };
        for (const ResultRow& r : c.select("SELECT COUNT(*) AS n FROM word_repair_attempts"))
            s.repairAttempts = int(number(r, "n"));
        for (const ResultRow& r : c.select("SELECT audio_path FROM word_repair_attempts ORDER BY id"))
            s.repairAudio << QFileInfo(text(r, "audio_path")).fileName();
        for (const ResultRow& r :
             c.select("SELECT kind, status, done_count FROM exercise_session ORDER BY id"))
            s.sessions << QStringLiteral("%1|%2|%3")
                              .arg(text(r, "kind"), text(r, "status"))
                              .arg(number(r, "done_count"));
        for (const ResultRow& r :
             c.select("SELECT a.target AS target, a.payload_json AS payload, "
                      "a.expected_ipa AS expected, a.score AS score FROM exercise_attempt a "
                      "JOIN exercise_session s ON s.id = a.session_id "
                      "WHERE s.kind = 'word_practice' ORDER BY a.seq")) {
            s.attemptTargets << text(r, "target");
            s.attemptPayloads << text(r, "payload");
            s.attemptExpected << text(r, "expected");
            const auto* score = std::get_if<std::int64_t>(&r.at("score"));
            s.attemptScores << (score ? QString::number(*score) : QString());
        }
        for (const ResultRow& r : c.select("SELECT score FROM word_repair_attempts ORDER BY id")) {
            const auto* score = std::get_if<std::int64_t>(&r.at("score"));
            s.repairScores << (score ? QString::number(*score) : QString());
        }
        for (const ResultRow& r : c.select("SELECT COUNT(*) AS n FROM reward_transactions"))
            s.rewardLines = int(number(r, "n"));
        for (const ResultRow& r : c.select("SELECT payload_json FROM usage_events WHERE event_kind = "
                                           "'practice_activity'"))
            if (text(r, "payload_json").contains(QLatin1String("word_practice"))) ++s.activityEvents;
        return s;
    }));
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
    return out;
}

class WordPracticeInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(WordPracticeInTheApp, TheTicksOfATakesWordsArePractisedOneByOneAndBooked) {
    TV_REQUIRE_PULSE();
    const QString theme = QString::fromLatin1(GetParam());
    ASSERT_FALSE(qEnvironmentVariable("TV_PHONE_EXACT_STAND_INS_DIR").isEmpty());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-words-XXXXXX"));
    ASSERT_TRUE(root.isValid());

    const QByteArray manifest = wholeapp::localManifest(
        tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
        "http://127.0.0.1:9/models");
    ASSERT_FALSE(manifest.isEmpty());
    {
        QFile out(root.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
    }
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    // The recogniser stand-in hears the words the learner says (its vocabulary's "hello world"), so
    // each take has sounds to score; a silent take still has none.
    env.insert(QStringLiteral("TV_FAKE_PHONEMED_HEARS"), QStringLiteral("h ə l oʊ w ɜː l d"));
    ASSERT_TRUE(wholeapp::seedModels(manifest, root.filePath("home")));
    {
        PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.themeMode"), theme).waitForFinished();
        // A German learner of English: the stored take and the word are English.
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
    }

    ASSERT_TRUE(QDir().mkpath(root.filePath("take")));
    const e2e::PhoneExactTake take = e2e::buildPhoneExactTake(
        e2e::EnginedProcess::program(), root.filePath("take"), kSentence, 130, 3'000, "en-US");
    ASSERT_FALSE(take.pcm.isEmpty()) << "espeak-ng or engined --espeak-jsonl failed";
    // The learner slipped in "Hello".
    ASSERT_TRUE(wholeapp::storeAnalysedTake({.take = &take,
                                             .dataHome = root.filePath("data"),
                                             .text = kSentence,
                                             .language = "en-US",
                                             .l1Code = "de",
                                             .title = "Hello old world",
                                             .words = 3,
                                             .amend = wholeapp::withFirstWordSlipped}));

    // The microphone: a source remapped from the null sink's monitor, fed by paplay once the
    // repair take records.
    tarvello::host::testing::PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_words_speech")));
    QStringList wavs;
    for (const QString& w : kWords) {
        wavs << root.filePath(w + QStringLiteral(".wav"));
        ASSERT_EQ(e2e::writeSpeechWav(wavs.last(), w, 150), 0);
    }
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QList<std::pair<QString, QString>> values{
        {"PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER")},
        {"PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG")},
        {"E2E_PREFIX", root.filePath("prefix")},
        {"E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots},
        {"E2E_RESULT", root.filePath("words.json")},
        {"E2E_THEME", theme},
        {"E2E_WORD_WAVS", wavs.join(QLatin1Char(';'))},
        {"E2E_SINK", tarvello::host::testing::PrivatePulse::kSink},
    };
    for (const auto& [k, v] : values) env.insert(k, v);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("words.json"), root.filePath("data"), 300'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);

    // The dialog offered the three words, all ticked.
    const QString dialog = l.result.value("dialog").toVariant().toStringList().join('\n');
    EXPECT_TRUE(dialog.contains(QLatin1String("Train words from this take"))) << dialog.toStdString();
    EXPECT_TRUE(dialog.contains(QLatin1String("3 selected"))) << dialog.toStdString();
    const QString prompt = l.result.value("prompt").toVariant().toStringList().join('\n');
    EXPECT_TRUE(prompt.contains(QLatin1String("Listen to the example, then record yourself saying it.")))
        << prompt.toStdString();
    EXPECT_EQ(l.result.value("results").toArray().size(), 3) << wholeapp::why(l);
    const QString summary = l.result.value("summary").toVariant().toStringList().join('\n');
    EXPECT_TRUE(summary.contains(QLatin1String("3 of 3 words practiced"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QLatin1String("Click any word to try it again."))) << summary.toStdString();
    // The silent take said so, showed no verdict and stored nothing (three attempts below).
    EXPECT_TRUE(
        l.result.value("silent").toArray().contains(QStringLiteral("We heard nothing from your microphone")))
        << wholeapp::why(l);
    EXPECT_FALSE(l.result.value("silentResult").toBool());
    EXPECT_EQ(l.result.value("shots").toArray().size(), 11) << wholeapp::why(l);
    EXPECT_TRUE(l.log.contains(QLatin1String("practice.take"))) << wholeapp::why(l);

    const StoredPractice stored = storedPractice(root.filePath("data"));
    EXPECT_EQ(stored.repairAttempts, 3);
    EXPECT_TRUE(stored.sessions.contains(QStringLiteral("word_practice|completed|3")))
        << stored.sessions.join(' ').toStdString();
    ASSERT_EQ(stored.attemptPayloads.size(), 3) << stored.attemptPayloads.join(' ').toStdString();
    for (const QString& payload : stored.attemptPayloads)
        EXPECT_TRUE(payload.contains(QLatin1String("\"repair_attempt_id\""))) << payload.toStdString();
    EXPECT_EQ(stored.attemptTargets.join(' ').toLower(), kWords.join(' '));
    // One stored number for each word's take: its session attempt and its repair row. Its result
    // card shows the take's own score under the learner's feedback profile, which may differ from
    // the stored one, but shows one exactly when the take was scored.
    QStringList cards;
    for (const QJsonValue& c : l.result.value("cards").toArray()) cards << c.toString();
    ASSERT_EQ(cards.size(), stored.attemptScores.size());
    for (qsizetype i = 0; i < cards.size(); ++i)
        EXPECT_EQ(cards[i].isEmpty(), stored.attemptScores[i].isEmpty())
            << kWords[i].toStdString() << ": card " << cards[i].toStdString() << ", stored "
            << stored.attemptScores[i].toStdString();
    EXPECT_EQ(stored.repairScores, stored.attemptScores);
    for (const QString& ipa : stored.attemptExpected) EXPECT_FALSE(ipa.trimmed().isEmpty());
    EXPECT_GT(stored.rewardLines, 0);
    EXPECT_EQ(stored.activityEvents, 1);
    // The takes' folder holds the stored attempts' files and nothing else: the silent take's went
    // with it.
    QStringList takeFiles;
    for (QDirIterator it(root.filePath("data"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        if (const QFileInfo f(it.next()); f.path().endsWith(QLatin1String("/word-repair")))
            takeFiles << f.fileName();
    takeFiles.sort();
    QStringList named = stored.repairAudio;
    named.sort();
    EXPECT_EQ(takeFiles, named);
}

INSTANTIATE_TEST_SUITE_P(Themes, WordPracticeInTheApp, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<PracticeDriver>(window);
    });
}
