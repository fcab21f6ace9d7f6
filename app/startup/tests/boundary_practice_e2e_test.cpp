// Linking words together in the running application under Xvfb, light and dark: a learner of
// French opens Library, "All exercises" and starts "Link words together". Every choose trial is
// answered with the linked reading (so the forbidden item's trial is missed), answers speak
// their reference through the real engined on a private PulseAudio null sink, and every say
// trial is spoken through the microphone (espeak-ng's words of a linked reading) to the real
// engined with the phone-exact recogniser stand-ins. The missed trial leads through the
// correction round to the summary. A second run answers the choose trials wrong (every one whose
// words must link) and wrong again in the correction round, and reads every page of the session's
// debrief. The test side reads the
// session and its attempts from the learner's SQLite file. Screenshots go to
// screenshots/boundary_practice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;
using tarvello::host::testing::PrivatePulse;

QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Painted texts carry their text as the accessible name.
QString shownText(QWidget* root, const QString& name) {
    QWidget* w = visibleNamed(root, name);
    return w ? w->accessibleName() : QString();
}

// Walks whatever trial the screen shows: the session is drawn at random, so every step reads
// the screen and acts on what it finds until the summary.
class BoundaryDriver : public wholeapp::StepDriver {
  public:
    explicit BoundaryDriver(QWidget* window)
        : StepDriver(window, QStringLiteral("boundary")),
          wrongTwice_(qEnvironmentVariableIsSet("E2E_WRONG_TWICE")) {
        window_->resize(1280, 900);
        // The session's debrief follows the summary on its own: on a loaded machine both can
        // show between two steps, so the headline is read as it shows.
        qApp->installEventFilter(this);
        steps_ = {
            {"home",
             [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-library"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-library"), Qt::LeftButton); }, 90'000},
            {"library", [this] { return visibleNamed(window_, "library-section-exercises"); },
             [this] {
                 QTest::mouseClick(visibleNamed(window_, "library-section-exercises"), Qt::LeftButton);
             }},
            // The catalogue takes a click on a kind once it knows the kind has content.
            {"catalogue", [this] { return wholeapp::enabledNamed(window_, "exercise-start-link.boundary"); },
             [this] {
                 shoot("catalogue");
                 QTest::mouseClick(visibleNamed(window_, "exercise-start-link.boundary"), Qt::LeftButton);
             },
             60'000},
        };
        // One step per action; a step past the summary does nothing.
        for (int i = 0; i < 60; ++i)
            steps_.append({QStringLiteral("trial-%1").arg(i), [this] { return settled(); }, [this] { act(); },
                           180'000});
        steps_.append({"done", [this] { return summaryDone_ || shown("session-debrief"); },
                       [this] {
                           once("debrief");
                           finish({});
                       },
                       60'000});
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && headlineShown_.isEmpty() &&
            watched->objectName() == QStringLiteral("practice-summary-headline"))
            headlineShown_ = static_cast<QWidget*>(watched)->accessibleName();
        return StepDriver::eventFilter(watched, event);
    }

  private:
    QWidget* shown(const char* name) const { return visibleNamed(window_, QString::fromLatin1(name)); }
    void click(QWidget* w) {
        if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    bool recording() const { return shown("practice-stop") != nullptr; }
    // A state the driver acts on (not while a take is being analysed).
    bool settled() const {
        // Each page of the debrief is read once it has come to rest.
        if (wrongTwice_ && !summaryDone_ && shown("session-debrief"))
            return wholeapp::debriefPageStill(window_);
        if (summaryDone_ || shown("session-debrief") || shown("boundary-correction-start")) return true;
        if (shown("boundary-summary-done")) return true;
        if (shown("boundary-notice-prompt")) return true;
        if (shown("boundary-say-result") && shown("practice-next")) return true;
        // The recorder takes its quiet level from what it hears first: the speech starts once the
        // microphone's reads flow.
        if (recording()) return !speaking_ && wholeapp::micFlows();
        return shown("boundary-say-prompt") && shown("practice-record");
    }
    void once(const QString& name) {
        if (shotNames_.contains(name)) return;
        shotNames_.insert(name);
        shoot(name);
    }
    // Next; the summary it may open is pictured at once, since the session's debrief follows it.
    void next(QWidget* button) {
        click(button);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        pictureSummary();
    }
    // The summary, once: on a busy machine it may show only on a later step.
    void pictureSummary() {
        if (!summary_.isEmpty() || !shown("boundary-summary-done")) return;
        summary_ = shownText(window_, "practice-summary-headline");
        if (summary_.isEmpty()) return;  // not shown yet: a later step pictures it
        once("summary-1280");
        window_->resize(600, 900);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        if (shown("boundary-summary-done")) once("summary-600");
        window_->resize(1280, 900);
    }
    void act() {
        if (summaryDone_) return;
        pictureSummary();
        if (shown("session-debrief")) {
            once("debrief");
            if (wrongTwice_ && readDebriefPage()) return;
            summaryDone_ = true;
            return;
        }
        if (shown("boundary-correction-start")) {
            correctionCount_ = shownText(window_, "boundary-correction-count");
            once("correction-intro");
            inCorrection_ = true;
            click(shown("boundary-correction-start"));
            return;
        }
        if (shown("boundary-notice-prompt")) {
            const QString phase = inCorrection_ ? QStringLiteral("correction-") : QString();
            if (shown("boundary-notice-next")) {
                verdicts_ << shownText(window_, "boundary-notice-verdict");
                if (!inCorrection_ && verdicts_.last() == QStringLiteral("Not this time")) ++missed_;
                once(phase + "choose-after");
                next(shown("boundary-notice-next"));
                return;
            }
            once(phase + "choose-before");
            // The unlinked reading until one trial is missed (most junctions must link), then the
            // linked one, the answer everywhere but where the words must not join. Answering wrong
            // throughout: the unlinked reading everywhere, and in the correction round the reading
            // that was wrong before.
            QStringList readings{shownText(window_, "boundary-choice-ipa-0"),
                                 shownText(window_, "boundary-choice-ipa-1")};
            readings.sort();
            const QString prompt = readings.join(QLatin1Char('|'));
            const bool wantLinked = wrongTwice_ && inCorrection_ ? picked_.value(prompt)
                                    : wrongTwice_                ? false
                                                  : verdicts_.contains(QStringLiteral("Not this time"));
            picked_.insert(prompt, wantLinked);
            for (int i = 0; i < 2; ++i)
                if (shownText(window_, QStringLiteral("boundary-choice-note-%1").arg(i))
                        .startsWith("Linked") == wantLinked)
                    return click(shown(QStringLiteral("boundary-choice-%1").arg(i).toLatin1().constData()));
            click(shown("boundary-choice-0"));
            return;
        }
        if (shown("boundary-say-result") && shown("practice-next")) {
            ++said_;
            once("say-after-1280");
            if (!narrowShot_) {
                narrowShot_ = true;
                // The X server applies each size on a later round trip.
                window_->resize(600, 900);
                (void)QTest::qWaitFor([this] { return window_->width() <= 600; }, 20'000);
                QCoreApplication::sendPostedEvents();  // the layout at the new width
                once("say-after-600");
                window_->resize(1280, 900);
                (void)QTest::qWaitFor([this] { return window_->width() >= 1280; }, 20'000);
            }
            next(shown("practice-next"));
            return;
        }
        if (recording()) {
            speaking_ = true;
            speaker_.start("paplay", {"--device", qEnvironmentVariable("E2E_SINK"),
                                      qEnvironmentVariable("E2E_SPEECH_WAV")});
            QObject::connect(
                &speaker_, &QProcess::finished, this,
                [this] {
                    // The take stops itself after the silence that follows.
                    QTimer::singleShot(200, this, [this] {
                        speaking_ = false;
                        if (recording()) click(shown("practice-stop"));
                    });
                },
                Qt::SingleShotConnection);
            return;
        }
        if (shown("boundary-say-prompt") && shown("practice-record")) {
            once("say-before");
            click(shown("practice-record"));
        }
    }
    // The debrief page shown, read; Continue to the next one. False on the last page.
    bool readDebriefPage() {
        QWidget* flow = shown("session-debrief");
        for (const QString& text : wholeapp::textsUnder(flow))
            if (!debrief_.contains(text)) debrief_ << text;
        for (QWidget* w : flow->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(QStringLiteral("debrief-stat-")) &&
                !debrief_.contains(w->accessibleName()))
                debrief_ << w->accessibleName();
        QWidget* primary = shown("debrief-primary");
        if (!primary || primary->accessibleName() != QStringLiteral("Continue")) return false;
        click(primary);
        return true;
    }
    QJsonObject result() const override {
        return {{"debrief", QJsonArray::fromStringList(debrief_)},
                {"verdicts", QJsonArray::fromStringList(verdicts_)},
                {"said", said_},
                {"correctionCount", correctionCount_},
                {"missed", missed_},
                {"summary", summary_.isEmpty() ? headlineShown_ : summary_}};
    }
    QProcess speaker_;
    const bool wrongTwice_;
    bool speaking_ = false, inCorrection_ = false, summaryDone_ = false, narrowShot_ = false;
    QHash<QString, bool> picked_;  // a choose trial's readings → whether the linked one was picked
    QStringList debrief_;
    QSet<QString> shotNames_;
    QStringList verdicts_;
    QString correctionCount_, summary_, headlineShown_;
    int missed_ = 0;  // choose trials missed before the correction round
    int said_ = 0;
};

struct Stored {
    std::vector<ExerciseSessionRow> sessions;
    std::vector<ExerciseAttemptRow> attempts;
};

Stored storedBoundary(const QString& dataHome) {
    Stored out;
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return out;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    out.sessions = e2e::settledResult(library->queryExerciseSessions({"boundary_practice"}, 20));
    if (!out.sessions.empty())
        out.attempts = e2e::settledResult(library->queryExerciseAttempts(out.sessions[0].id));
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return out;
}

// A French learner's liaison session in the launched application, under `theme`; answering two
// choose trials wrong (and wrong again when put right) with `wrongTwice`. The run, and the
// session and attempts it stored.
struct LinkWordsRun {
    QString notRun;  // why the run could not start
    wholeapp::Launch launch;
    Stored stored;
};
LinkWordsRun runLinkWords(const QString& theme, bool wrongTwice) {
    LinkWordsRun run;
    wholeapp::PrivateDisplay display;
    if (display.display().isEmpty()) return {QStringLiteral("Xvfb did not start")};
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-boundary-XXXXXX"));
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    if (!root.isValid() || !QDir().mkpath(root.filePath("speech"))) return {QStringLiteral("no folder")};
    // The linked reading of a required liaison, word by word.
    const e2e::PhoneExactTake spoken = e2e::buildPhoneExactTake(engined, root.filePath("speech"), "les amis",
                                                                90, 1'500, QStringLiteral("fr-FR"));
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    if (spoken.pcm.isEmpty()) return {QStringLiteral("espeak-ng or engined --espeak-jsonl failed")};
    if (!pulse.addSinkMicrophone(QStringLiteral("tv_boundary_app"))) return {QStringLiteral("no microphone")};

    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    if (!wholeapp::seedLocalModels(
            root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))))
        return {QStringLiteral("models not seeded")};
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.themeMode", theme},
                                            {"settings.l1Language", QStringLiteral("en")},
                                            {"settings.l2Language", QStringLiteral("fr-FR")}});
    wholeapp::hearThroughPrivateMicrophone(env, spoken.planPath, root.path(), QStringLiteral("boundary.json"),
                                           wrongTwice ? theme + QStringLiteral("-wrong-twice") : theme);
    env.insert("E2E_SPEECH_WAV", spoken.wavPath);
    if (wrongTwice) env.insert("E2E_WRONG_TWICE", QStringLiteral("1"));
    run.launch = wholeapp::launchSelf(env, root.filePath("boundary.json"), root.filePath("data"), 600'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    run.stored = storedBoundary(root.filePath("data"));
    return run;
}

class LinkWordsTogether : public ::testing::TestWithParam<const char*> {};

TEST_P(LinkWordsTogether, ChooseAndSayTrialsAreStoredAndTheMissedOneIsPutRight) {
    TV_REQUIRE_PULSE();
    const LinkWordsRun run = runLinkWords(QString::fromLatin1(GetParam()), false);
    ASSERT_EQ(run.notRun, QString());
    const wholeapp::Launch& l = run.launch;
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    // The correction round holds every choose trial missed before it, and the say trials the
    // engine scored below the bar (how many depends on the take's timing).
    const int missed = l.result.value("missed").toInt();
    ASSERT_GE(missed, 1) << wholeapp::why(l);
    const QString count = l.result.value("correctionCount").toString();
    static const QRegularExpression several(QStringLiteral("^(\\d+) questions to put right\\.$"));
    const QRegularExpressionMatch m = several.match(count);
    EXPECT_TRUE(count == QStringLiteral("One question to put right.")
                    ? missed == 1
                    : m.hasMatch() && m.captured(1).toInt() >= missed)
        << count.toStdString() << " after " << missed << " missed";
    EXPECT_TRUE(l.result.value("verdicts").toArray().contains(QStringLiteral("Not this time")));
    EXPECT_GE(l.result.value("said").toInt(), 6) << "one say trial per item";
    EXPECT_TRUE(l.result.value("summary").toString().endsWith(QStringLiteral(" right")))
        << l.result.value("summary").toString().toStdString();

    const Stored& stored = run.stored;
    ASSERT_EQ(stored.sessions.size(), 1u);
    EXPECT_EQ(stored.sessions[0].status, ExerciseSessionStatus::completed);
    int notices = 0, says = 0;
    for (const ExerciseAttemptRow& attempt : stored.attempts) {
        ASSERT_TRUE(attempt.payload.has_value());
        const auto& p = *attempt.payload;
        EXPECT_EQ(p.at("phenomenon"), "liaison");
        if (p.at("phase") == "notice") {
            ++notices;
            EXPECT_EQ(p.at("evidence"), "perception");
            EXPECT_EQ(p.at("trial"), "choose") << "the system voice gives no listen trials";
        } else {
            ++says;
            EXPECT_EQ(p.at("phase"), "say");
            EXPECT_TRUE(p.contains("boundary_status"));
            EXPECT_TRUE(p.contains("coverage"));
        }
    }
    EXPECT_GE(notices, 5) << "the choose trials and the corrected one";
    EXPECT_GE(says, 6);
}

INSTANTIATE_TEST_SUITE_P(Themes, LinkWordsTogether, ::testing::Values("light", "dark"));

// The choose trials answered wrong, and wrong again in the correction round: however well their
// items were said, the debrief calls nothing impeccable or almost perfect and counts them not
// mastered.
TEST(LinkWordsTogetherAnsweredWrong, TheDebriefCountsItemsChosenWrongAsNotMastered) {
    TV_REQUIRE_PULSE();
    const LinkWordsRun run = runLinkWords(QStringLiteral("light"), true);
    ASSERT_EQ(run.notRun, QString());
    const wholeapp::Launch& l = run.launch;
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const int missed = l.result.value("missed").toInt();
    ASSERT_GE(missed, 2) << wholeapp::why(l);
    // Stored as answered: two items' choose trials failed in both rounds. An item landed when each
    // of its trials did, a trial at its best-scored attempt (the earlier among equals).
    struct Trial {
        std::optional<std::int64_t> best;
        bool passed = false;
    };
    std::map<std::string, std::map<std::string, Trial>> items;
    std::map<std::string, int> failedChoices;
    for (const ExerciseAttemptRow& attempt : run.stored.attempts) {
        ASSERT_TRUE(attempt.payload && attempt.target);
        const auto& p = *attempt.payload;
        const bool notice = p.at("phase") == "notice";
        const bool passed = attempt.status == (notice ? "passed" : "correct");
        if (notice && !passed) ++failedChoices[*attempt.target];
        Trial& trial = items[*attempt.target][notice ? p.at("trial").get<std::string>() : "say"];
        if (attempt.score && (!trial.best || *attempt.score > *trial.best)) {
            trial.best = attempt.score;
            trial.passed = passed;
        } else if (!trial.best && passed) {
            trial.passed = true;
        }
    }
    int twice = 0;
    for (const auto& [item, n] : failedChoices) twice += n >= 2;
    EXPECT_GE(twice, 2) << "answered wrong, then wrong again";
    int landed = 0, scored = 0;
    for (const auto& [item, trials] : items) {
        landed += std::all_of(trials.begin(), trials.end(), [](const auto& t) { return t.second.passed; });
        scored += std::any_of(trials.begin(), trials.end(),
                              [](const auto& t) { return t.second.best.has_value(); });
    }

    const QStringList debrief = l.result.value("debrief").toVariant().toStringList();
    const std::string shown = debrief.join(" / ").toStdString();
    ASSERT_FALSE(debrief.isEmpty()) << wholeapp::why(l);
    std::printf("debrief of the run answered wrong: %s\n", shown.c_str());
    for (const char* praise : {"Impeccable.", "Not a single slip.", "Clean sweep.", "Flawless.",
                               "Every take landed.", "Almost perfect.", "Sharp.", "Nearly spotless.",
                               "That was strong.", "Strong take after strong take."})
        for (const QString& text : debrief) EXPECT_FALSE(text.contains(QLatin1String(praise))) << shown;
    // "Mastery 1/6 17%": the items landed, those chosen wrong not among them.
    static const QRegularExpression mastery(QStringLiteral("^Mastery (\\d+)/(\\d+)"));
    QRegularExpressionMatch m;
    for (const QString& text : debrief)
        if (const auto found = mastery.match(text); found.hasMatch()) m = found;
    ASSERT_TRUE(m.hasMatch()) << shown;
    EXPECT_EQ(m.captured(1).toInt(), landed) << shown;
    EXPECT_EQ(m.captured(2).toInt(), scored) << shown;
    EXPECT_LE(landed, scored - 2) << shown;
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<BoundaryDriver>(window);
    });
}
