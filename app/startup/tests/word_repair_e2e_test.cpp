// A word of a stored English take practised in the running application under Xvfb, light and
// dark: espeak-ng says "Hello there.", the real engined with recogniser stand-ins that hear
// exactly the phones spoken analyses it and the real capture writer stores it before the launch,
// with a slip in "Hello". The launched side opens History, the take's detail, taps "Hello", which
// opens the word coach, and opens its practice page; a private PulseAudio then says "hello" into
// the microphone, the take ends by itself, is scored against the word's target and saved in the
// learner's database, and the page compares it; Done shows the word coach, which is looked at in
// its compact, standard and wide compositions, and opening the practice page again reads the take
// back as take 1; closed, the coach gives the detail back. The word tapped again lists the take
// in its History; another sound's chip opens its detail card, its sound card and back bring the
// coach again on the same word, looked at 390 and 1600 wide. Screenshots of each step; the test
// side checks what it saw.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "screens/home/app_shell_frame.hpp"
#include "screens/word_coach/word_coach_dialog.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/stored_takes.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "testsupport/e2e/spin.hpp"
#include "widgets/word_coach/phoneme_short_card.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;

const QString kSentence = QStringLiteral("Hello there.");

QWidget* shownNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

QString accessibleNameOf(QWidget* w) {
    if (!w) return {};
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : w->accessibleName();
}

// ---------------------------------------------------------------------------------------
// The launched side: History, the take's detail, its first word, the word's repair page.

class RepairDriver : public QObject {
  public:
    explicit RepairDriver(QWidget* window)
        : window_(window),
          shots_(qEnvironmentVariable("E2E_SHOTS")),
          theme_(qEnvironmentVariable("E2E_THEME")) {
        window_->resize(1280, 900);
        clock_.start();
        steps_ = {
            {"home",
             [this] { return shownNamed(window_, "home-shell") && shownNamed(window_, "nav-history"); },
             [this] { QTest::mouseClick(shownNamed(window_, "nav-history"), Qt::LeftButton); }, 90'000},
            {"history", [this] { return takeRow() != nullptr; },
             [this] { QTest::mouseClick(takeRow(), Qt::LeftButton); }},
            {"detail", [this] { return detailShown(); },
             [this] {
                 // The first word of the transcript: the block lays it out at its top left.
                 QWidget* block = shownNamed(window_, "history-detail-transcript");
                 QTest::mouseClick(block, Qt::LeftButton, {}, QPoint(22, 34));
             },
             30'000, 2500},
            // The tapped word opens in the word coach, over the detail.
            {"coach-opened", [this] { return dialog() && shownNamed(window_, "word-coach-practice-cta"); },
             [this] {
                 openedWord_ = dialog()->current().word;
                 shoot("coach-opened");
                 QTest::mouseClick(shownNamed(window_, "word-coach-practice-cta"), Qt::LeftButton);
             },
             20'000, 800},
            {"repair-inspect",
             [this] {
                 QWidget* panel = shownNamed(window_, "single-word-repair-panel");
                 QWidget* record = panel ? shownNamed(panel, "repair-record") : nullptr;
                 return panel && shownNamed(panel, "repair-ready-prompt") && record && record->isEnabled();
             },
             [this] {
                 inspect_ = wholeapp::textsUnder(shownNamed(window_, "single-word-repair-panel"));
                 shoot("repair-inspect");
                 QTest::mouseClick(shownNamed(window_, "repair-record"), Qt::LeftButton);
             },
             20'000, 1200},
            // The word once the microphone records; the take ends by itself on the silence after it.
            {"repair-recording",
             [this] { return shownNamed(window_, "repair-stop") != nullptr && wholeapp::micFlows(); },
             [this] {
                 shoot("repair-recording");
                 startSpeech(qEnvironmentVariable("E2E_WORD_WAV"));
             },
             60'000, 0},
            {"repair-compare", [this] { return shownNamed(window_, "repair-row-correction") != nullptr; },
             [this] {
                 stopSpeech();
                 compare_ = wholeapp::textsUnder(shownNamed(window_, "single-word-repair-panel"));
                 shoot("repair-compare");
                 QTest::mouseClick(shownNamed(window_, "repair-done"), Qt::LeftButton);
             },
             60'000, 1500},
            // Done ends the practice page: the word coach shows the word, its score and its chips.
            {"coach",
             [this] { return dialog() && shownNamed(window_, "word-coach-practice-cta") && !repairShown(); },
             [this] { resizeDialogTo(800); }, 20'000, 800},
            {"coach-compact", [this] { return dialog() && dialog()->width() <= 800; },
             [this] {
                 compositions_ << compositionName();
                 shoot("coach-compact");
                 resizeDialogTo(920);
             },
             10'000, 900},
            {"coach-standard",
             [this] { return dialog() && dialog()->width() >= 900 && dialog()->width() < 1000; },
             [this] {
                 compositions_ << compositionName();
                 shoot("coach-standard");
                 resizeDialogTo(1400);
             },
             10'000, 900},
            {"coach-wide", [this] { return dialog() && dialog()->width() >= 1300; },
             [this] {
                 compositions_ << compositionName();
                 shoot("coach-wide");
                 QTest::mouseClick(shownNamed(window_, "word-coach-practice-cta"), Qt::LeftButton);
             },
             10'000, 900},
            {"repair-reopened", [this] { return shownNamed(window_, "repair-row-correction") != nullptr; },
             [this] {
                 reopened_ = wholeapp::textsUnder(shownNamed(window_, "single-word-repair-panel"));
                 shoot("repair-reopened");
                 dialog()->closeDialog();
             },
             20'000, 1500},
            // Closed, the coach gives the take's detail back; the word opened again lists the take
            // in its History.
            {"detail-again", [this] { return detailShown() && !dialog(); },
             [this] {
                 shoot("detail-again");
                 QTest::mouseClick(shownNamed(window_, "history-detail-transcript"), Qt::LeftButton, {},
                                   QPoint(22, 34));
             },
             20'000, 800},
            {"coach-history", [this] { return dialog() && !dialog()->historyAttempts().empty(); },
             [this] {
                 historyTakes_ = int(dialog()->historyAttempts().size());
                 history_ = wholeapp::textsUnder(shownNamed(window_, "word-coach-history"));
                 shoot("coach-history");
                 // Another sound of the word than the slipped one selected first.
                 chosenSound_ = dialog()->selectedPhoneme() == 1 ? 2 : 1;
                 QTest::mouseClick(shownNamed(window_, QStringLiteral("phoneme-chip-%1").arg(chosenSound_)),
                                   Qt::LeftButton);
             },
             20'000, 800},
            {"chip-detail",
             [this] {
                 return dialog() && dialog()->selectedPhoneme() == chosenSound_ &&
                        shownNamed(window_, "phoneme-short-card") &&
                        shownNamed(window_, "word-coach-sound-card");
             },
             [this] {
                 auto* card = dynamic_cast<PhonemeShortCard*>(shownNamed(window_, "phoneme-short-card"));
                 detailCard_ = card ? card->sectionTexts() : QStringList();
                 detailSound_ = card ? card->config().phoneme.expected : QString();
                 before_ = stateOf();
                 shoot("chip-detail");
                 QTest::mouseClick(shownNamed(window_, "word-coach-sound-card"), Qt::LeftButton);
             },
             10'000, 800},
            {"sound-card", [this] { return !dialog() && shownNamed(window_, "sound-card-screen"); },
             [this] {
                 shoot("sound-card");
                 QTest::mouseClick(
                     shownNamed(shownNamed(window_, "sound-card-screen"), "library-chrome-back"),
                     Qt::LeftButton);
             },
             20'000, 1200},
            // Back from the card: the coach again on the same word of the same queue, with its History.
            {"coach-back",
             [this] {
                 return dialog() && !shownNamed(window_, "sound-card-screen") &&
                        !dialog()->historyAttempts().empty();
             },
             [this] {
                 after_ = stateOf();
                 shoot("coach-back");
                 window_->resize(390, 844);
             },
             20'000, 800},
            {"coach-390", [this] { return dialog() && window_->width() <= 400; },
             [this] {
                 shoot("coach-390");
                 window_->resize(1600, 900);
             },
             10'000, 900},
            {"coach-1600", [this] { return dialog() && window_->width() >= 1600; },
             [this] {
                 shoot("coach-1600");
                 dialog()->closeDialog();
             },
             10'000, 900},
            {"detail-last", [this] { return detailShown() && !dialog(); }, [this] { finish({}); }, 20'000,
             600},
        };
        connect(&poll_, &QTimer::timeout, this, [this] { tick(); });
        poll_.start(50);
    }
    ~RepairDriver() override { stopSpeech(); }

  private:
    struct Step {
        QString name;
        std::function<bool()> ready;
        std::function<void()> act;
        int timeoutMs = 30'000;
        int settleMs = 600;
    };

    QWidget* takeRow() const {
        static const QRegularExpression name(QStringLiteral("^history-capture-\\d+$"));
        QWidget* list = shownNamed(window_, "history-screen");
        if (!list) return nullptr;
        for (QWidget* w : list->findChildren<QWidget*>())
            if (w->isVisible() && name.match(w->objectName()).hasMatch()) return w;
        return nullptr;
    }
    WordCoachDialog* dialog() const {
        return dynamic_cast<WordCoachDialog*>(shownNamed(window_, "word-coach-dialog"));
    }
    // The coach's word, its place in the queue, how many takes its History lists and the
    // destination it is shown under.
    QString stateOf() const {
        if (!dialog()) return {};
        int destination = -1;
        for (QWidget* w = dialog(); w; w = w->parentWidget())
            if (auto* frame = dynamic_cast<AppShellFrame*>(w)) {
                destination = int(frame->item());
                break;
            }
        return QStringLiteral("%1 %2/%3 history=%4 under=%5")
            .arg(dialog()->current().word)
            .arg(dialog()->queue().index())
            .arg(dialog()->queue().entries().size())
            .arg(dialog()->historyAttempts().size())
            .arg(destination);
    }
    bool repairShown() const { return shownNamed(window_, "single-word-repair-panel") != nullptr; }
    QString compositionName() const {
        switch (dialog()->composition()) {
            case WordCoachComposition::compact:
                return QStringLiteral("compact");
            case WordCoachComposition::standard:
                return QStringLiteral("standard");
            case WordCoachComposition::wide:
                return QStringLiteral("wide");
        }
        return {};
    }
    // The window grows or shrinks by what the dialog should gain: the shell's sidebar stays.
    void resizeDialogTo(int width) {
        if (WordCoachDialog* d = dialog()) window_->resize(window_->width() + width - d->width(), 900);
    }
    bool detailShown() const {
        QWidget* detail = shownNamed(window_, "history-detail-screen");
        return detail && !accessibleNameOf(shownNamed(detail, "history-detail-transcript")).isEmpty();
    }

    void tick() {
        if (finishing_ || at_ >= steps_.size()) return;
        Step& step = steps_[at_];
        if (stepFrom_ < 0) stepFrom_ = clock_.elapsed();
        if (!step.ready()) {
            readySince_ = -1;
            if (clock_.elapsed() - stepFrom_ > step.timeoutMs) finish(step.name);
            return;
        }
        if (readySince_ < 0) readySince_ = clock_.elapsed();
        if (clock_.elapsed() - readySince_ < step.settleMs) return;
        done_.append(step.name);
        ++at_;
        stepFrom_ = readySince_ = -1;
        step.act();
    }

    void shoot(const QString& name) {
        const QString file = QDir(shots_).filePath(QStringLiteral("repair-%1-%2.png").arg(name, theme_));
        if (wholeapp::saveScreenshot(file)) shotFiles_.append(file);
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

    void finish(const QString& failedAt) {
        finishing_ = true;
        if (!failedAt.isEmpty()) shoot(QStringLiteral("timeout-") + failedAt);
        const QJsonObject result{{"steps", QJsonArray::fromStringList(done_)},
                                 {"failedAt", failedAt},
                                 {"inspect", QJsonArray::fromStringList(inspect_)},
                                 {"compare", QJsonArray::fromStringList(compare_)},
                                 {"reopened", QJsonArray::fromStringList(reopened_)},
                                 {"compositions", QJsonArray::fromStringList(compositions_)},
                                 {"openedWord", openedWord_},
                                 {"historyTakes", historyTakes_},
                                 {"history", QJsonArray::fromStringList(history_)},
                                 {"detailCard", QJsonArray::fromStringList(detailCard_)},
                                 {"detailSound", detailSound_},
                                 {"before", before_},
                                 {"after", after_},
                                 {"shots", QJsonArray::fromStringList(shotFiles_)}};
        QFile out(qEnvironmentVariable("E2E_RESULT"));
        if (out.open(QIODevice::WriteOnly)) out.write(QJsonDocument(result).toJson());
        out.close();
        QApplication::exit(failedAt.isEmpty() ? 0 : 3);
    }

    QPointer<QWidget> window_;
    QString shots_, theme_;
    QElapsedTimer clock_;
    QTimer poll_;
    QProcess speech_;
    QList<Step> steps_;
    qsizetype at_ = 0;
    qint64 stepFrom_ = -1, readySince_ = -1;
    bool finishing_ = false;
    QStringList done_, shotFiles_, inspect_, compare_, reopened_, compositions_, history_, detailCard_;
    QString openedWord_, detailSound_, before_, after_;
    int historyTakes_ = 0;
    int chosenSound_ = 1;
};

// ---------------------------------------------------------------------------------------
// The test side.

class WordRepairInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(WordRepairInTheApp, AWordOfAStoredTakeIsRecordedScoredSavedAndFoundAgain) {
    TV_REQUIRE_PULSE();
    const QString theme = QString::fromLatin1(GetParam());
    ASSERT_FALSE(qEnvironmentVariable("TV_PHONE_EXACT_STAND_INS_DIR").isEmpty());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-repair-XXXXXX"));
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
    ASSERT_TRUE(wholeapp::storeAnalysedTake({.take = &take,
                                             .dataHome = root.filePath("data"),
                                             .text = kSentence,
                                             .language = "en-US",
                                             .l1Code = "de",
                                             .title = "Hello there",
                                             .words = 2,
                                             .amend = wholeapp::withFirstWordSlipped}));

    // The microphone: a source remapped from the null sink's monitor, fed by paplay once the
    // repair take records.
    tarvello::host::testing::PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_repair_speech")));
    const QString word = root.filePath("word.wav");
    ASSERT_EQ(e2e::writeSpeechWav(word, "hello", 150), 0);

    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QList<std::pair<QString, QString>> values{
        {"PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER")},
        {"PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG")},
        {"E2E_PREFIX", root.filePath("prefix")},
        {"E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots},
        {"E2E_RESULT", root.filePath("repair.json")},
        {"E2E_THEME", theme},
        {"E2E_WORD_WAV", word},
        {"E2E_SINK", tarvello::host::testing::PrivatePulse::kSink},
    };
    for (const auto& [k, v] : values) env.insert(k, v);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("repair.json"), root.filePath("data"), 240'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);

    const QString inspect = l.result.value("inspect").toVariant().toStringList().join('\n');
    EXPECT_TRUE(inspect.contains(QLatin1String("Listen to the example, then record yourself saying it.")))
        << inspect.toStdString();
    // The take was scored and compared: its number, the score change from the source take.
    const QString compare = l.result.value("compare").toVariant().toStringList().join('\n');
    EXPECT_TRUE(compare.contains(QLatin1String("Correction"))) << compare.toStdString();
    EXPECT_TRUE(compare.contains(QLatin1String("Take 1 of 1"))) << compare.toStdString();
    EXPECT_TRUE(compare.contains(QStringLiteral("Nicely done")) ||
                compare.contains(QStringLiteral("Keep practicing")))
        << compare.toStdString();
    // Saved in the learner's database: the page opened again from the same panel reads it back.
    const QString reopened = l.result.value("reopened").toVariant().toStringList().join('\n');
    EXPECT_TRUE(reopened.contains(QLatin1String("Take 1 of 1"))) << reopened.toStdString();
    // The word coach in its three compositions.
    EXPECT_EQ(l.result.value("compositions").toVariant().toStringList(),
              (QStringList{"compact", "standard", "wide"}))
        << wholeapp::why(l);
    // The word tapped in the take's detail opened in the word coach, not on a page of its own.
    EXPECT_EQ(l.result.value("openedWord").toString().compare(QLatin1String("hello"), Qt::CaseInsensitive), 0)
        << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("steps").toArray().contains(QStringLiteral("detail-last")))
        << wholeapp::why(l);
    // The practice take is in the word's History when the coach opens on the word again.
    EXPECT_EQ(l.result.value("historyTakes").toInt(), 1) << wholeapp::why(l);
    const QString history = l.result.value("history").toVariant().toStringList().join('\n');
    EXPECT_TRUE(history.contains(QStringLiteral("History · 1"))) << history.toStdString();
    // The chosen sound's detail card tells what it is and how to make it.
    EXPECT_FALSE(l.result.value("detailSound").toString().isEmpty()) << wholeapp::why(l);
    EXPECT_GE(l.result.value("detailCard").toArray().size(), 1) << wholeapp::why(l);
    // Back from its sound card the coach is on the same word, place in the queue and History.
    EXPECT_FALSE(l.result.value("before").toString().isEmpty()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("after").toString(), l.result.value("before").toString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("shots").toArray().size(), 15) << wholeapp::why(l);
    EXPECT_TRUE(l.log.contains(QLatin1String("word-repair.mic.ready"))) << wholeapp::why(l);
    EXPECT_FALSE(l.log.contains(QLatin1String("word-repair.save.failed"))) << wholeapp::why(l);
}

INSTANTIATE_TEST_SUITE_P(Themes, WordRepairInTheApp, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<RepairDriver>(window); });
}
