// The word coach's YOU lane in the running application under Xvfb: three takes of "Cats." said
// /k ɛ t s/ (another vowel), /k æ p s/ (another consonant) and /k æ t ə s/ (a sound added), spoken
// by espeak-ng, analysed by the real engined with recogniser stand-ins that hear exactly the phones
// said, and stored by the real capture writer before the launch. The launched side opens History,
// each take's detail and its word, and reads the lane the coach draws under the learner's word;
// the first coach is looked at 1600 and 390 wide. Every heard sound shows, in order, each in a
// stretch of its own. Screenshots go to screenshots/word_coach_lane.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "screens/word_coach/word_coach_dialog.hpp"
#include "startup/tests/stored_takes.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "widgets/take_review/waveform_host.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;
namespace viz = tarvello::viz;

const QString kSentence = QStringLiteral("Cats.");
// What the learner said for /k æ t s/, one take each, oldest first.
const char* const kSaid[] = {"k ɛ t s", "k æ p s", "k æ t ə s"};

QString titleOf(int take) {
    return QStringLiteral("Cats %1").arg(take + 1);
}

using wholeapp::shownNamed;

// ---------------------------------------------------------------------------------------
// The launched side: History, each take's detail, its word in the coach.

class LaneDriver : public wholeapp::StepDriver {
  public:
    explicit LaneDriver(QWidget* window) : StepDriver(window, QStringLiteral("lane")) {
        window_->resize(1280, 900);
        steps_ = {{"home",
                   [this] { return shownNamed(window_, "home-shell") && shownNamed(window_, "nav-history"); },
                   [this] { QTest::mouseClick(shownNamed(window_, "nav-history"), Qt::LeftButton); },
                   90'000}};
        for (int take = 0; take < int(std::size(kSaid)); ++take) {
            const QString n = QString::number(take + 1);
            steps_ +=
                QList<Step>{{"history-" + n, [this, take] { return takeRow(take) != nullptr; },
                             [this, take] { QTest::mouseClick(takeRow(take), Qt::LeftButton); }, 30'000, 300},
                            {"detail-" + n, [this] { return detailShown() && !dialog(); },
                             [this] {
                                 // The only word of the transcript, at the block's top left.
                                 QTest::mouseClick(shownNamed(window_, "history-detail-transcript"),
                                                   Qt::LeftButton, {}, QPoint(22, 34));
                             },
                             30'000, 1500},
                            {"coach-" + n, [this] { return !lane().empty(); },
                             [this, take] {
                                 QJsonArray sounds;
                                 for (const viz::PhoSeg& s : lane())
                                     if (!s.label.trimmed().isEmpty())
                                         sounds.append(QJsonObject{
                                             {"label", s.label}, {"start", s.start}, {"end", s.end}});
                                 lanes_.insert(QString::fromUtf8(kSaid[take]), sounds);
                                 shoot("coach-" + QString::number(take + 1));
                                 if (take == 0)
                                     window_->resize(1600, 900);
                                 else
                                     dialog()->closeDialog();
                             },
                             20'000, 800}};
            if (take == 0)
                steps_ += QList<Step>{{"coach-1600", [this] { return window_->width() >= 1600 && dialog(); },
                                       [this] {
                                           shoot("coach-1600");
                                           window_->resize(390, 844);
                                       },
                                       20'000, 900},
                                      {"coach-390", [this] { return window_->width() <= 400 && dialog(); },
                                       [this] {
                                           shoot("coach-390");
                                           window_->resize(1280, 900);
                                           dialog()->closeDialog();
                                       },
                                       20'000, 900}};
            steps_.append({"back-" + n, [this] { return detailShown() && !dialog(); },
                           [this, take] {
                               if (take + 1 == int(std::size(kSaid))) return finish({});
                               QTest::mouseClick(shownNamed(window_, "history-detail-back"), Qt::LeftButton);
                           },
                           20'000, 600});
        }
    }

  private:
    // The History row of the take, by its title.
    QWidget* takeRow(int take) const {
        QWidget* list = shownNamed(window_, "history-screen");
        if (!list || shownNamed(window_, "history-detail-screen")) return nullptr;
        for (QWidget* w : list->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->objectName().startsWith(QStringLiteral("history-capture-"))) continue;
            if (wholeapp::textsUnder(w).contains(titleOf(take))) return w;
        }
        return nullptr;
    }
    WordCoachDialog* dialog() const {
        return dynamic_cast<WordCoachDialog*>(shownNamed(window_, "word-coach-dialog"));
    }
    bool detailShown() const {
        QWidget* detail = shownNamed(window_, "history-detail-screen");
        QWidget* block = detail ? shownNamed(detail, "history-detail-transcript") : nullptr;
        QAccessibleInterface* named = block ? QAccessible::queryAccessibleInterface(block) : nullptr;
        return named && !named->text(QAccessible::Name).isEmpty();
    }
    // What the coach's YOU lane draws, once its take's audio is read.
    std::vector<viz::PhoSeg> lane() const {
        if (!dialog()) return {};
        // The lanes carry no meta-object of their own: found by name, told by their type.
        for (QWidget* w : dialog()->findChildren<QWidget*>(QStringLiteral("word-coach-user-lane")))
            if (auto* lane = dynamic_cast<WaveformReviewWithEnvelope*>(w);
                lane && lane->isVisible() && !lane->infoPending())
                return lane->view().segments;
        return {};
    }
    QJsonObject result() const override { return {{"lanes", lanes_}}; }

    QJsonObject lanes_;  // what was said → the lane's sounds in order
};

// ---------------------------------------------------------------------------------------
// The test side.

// The learner says the sentence's one word as `ipa`: the plan the stand-ins hear is changed so.
bool sayWordAs(const QString& planPath, const QString& ipa) {
    QFile file(planPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QJsonObject plan = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray words = plan.value("words").toArray();
    if (words.size() != 1) return false;
    QJsonObject word = words[0].toObject();
    word.insert("ipa", ipa);
    plan.insert("words", QJsonArray{word});
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(plan).toJson()) > 0;
}

TEST(WordCoachLaneInTheApp, EveryHeardSoundShowsUnderItsOwnTime) {
    ASSERT_FALSE(qEnvironmentVariable("TV_PHONE_EXACT_STAND_INS_DIR").isEmpty());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-lane-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.l1Language", QStringLiteral("de")},
                                            {"settings.l2Language", QStringLiteral("en-US")}});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int take = 0; take < int(std::size(kSaid)); ++take) {
        SCOPED_TRACE(kSaid[take]);
        const QString dir = root.filePath(QStringLiteral("take-%1").arg(take));
        ASSERT_TRUE(QDir().mkpath(dir));
        const e2e::PhoneExactTake spoken =
            e2e::buildPhoneExactTake(e2e::EnginedProcess::program(), dir, kSentence, 100, 2'000, "en-US");
        ASSERT_FALSE(spoken.pcm.isEmpty()) << "espeak-ng or engined --espeak-jsonl failed";
        ASSERT_EQ(spoken.words.size(), 1);
        ASSERT_EQ(spoken.words[0].ipa, QString::fromUtf8("k æ t s"));
        ASSERT_TRUE(sayWordAs(spoken.planPath, QString::fromUtf8(kSaid[take])));
        // Counted as read again: the detail keeps what this take's stand-ins heard.
        ASSERT_TRUE(wholeapp::storeAnalysedTake(
            {.take = &spoken,
             .dataHome = root.filePath("data"),
             .text = kSentence,
             .language = "en-US",
             .l1Code = "de",
             .title = titleOf(take),
             .words = 1,
             .at = now.addSecs(-60 * (3 - take)),
             .amend = [](const Capture& row) -> std::optional<std::string> {
                 nlohmann::json reading = nlohmann::json::parse(row.transcriptJson, nullptr, false);
                 reading["refined"] = true;
                 return reading.dump();
             }}));
    }

    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("lane.json"));
    env.insert("E2E_THEME", QStringLiteral("light"));
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("lane.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);

    const QJsonObject lanes = l.result.value("lanes").toObject();
    for (const char* said : kSaid) {
        SCOPED_TRACE(said);
        const QJsonArray sounds = lanes.value(QString::fromUtf8(said)).toArray();
        QStringList labels;
        for (const QJsonValue& v : sounds)
            labels << v.toObject().value("label").toString().remove(
                QRegularExpression(QStringLiteral("[ˈˌ˘]")));
        // Every heard sound, in the order said, once.
        EXPECT_EQ(labels, QString::fromUtf8(said).split(' ')) << labels.join(' ').toStdString();
        // Each under a stretch of its own, after the one before it.
        double last = 0;
        for (const QJsonValue& v : sounds) {
            const QJsonObject s = v.toObject();
            EXPECT_LT(s.value("start").toDouble(), s.value("end").toDouble())
                << s.value("label").toString().toStdString();
            EXPECT_GE(s.value("start").toDouble(), last - 1e-9) << s.value("label").toString().toStdString();
            last = s.value("end").toDouble();
        }
    }
    EXPECT_EQ(l.result.value("shots").toArray().size(), 5) << wholeapp::why(l);
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<LaneDriver>(window); });
}
