// The word coach's YOU lane in the running application under Xvfb: takes of "Cats." said
// /k ɛ t s/ (another vowel), /k æ p s/ (another consonant), /k æ t ə s/ (a sound added) and
// /k ɛ p s/ (two sounds wrong), and of "Think." said /s iː ŋ k/ (two sounds wrong, one of them a
// sound the decoder cannot name in its place), spoken by espeak-ng, analysed by the real engined
// with recogniser stand-ins that hear exactly the phones said, and stored by the real capture
// writer before the launch. The launched side opens History, each take's detail and its word, and
// reads the lane the coach draws under the learner's word, its sound chips and what holds the
// word's score down; each coach is looked at 1280, 1600 and 390 wide. Every heard sound shows, in
// order, under the time it was said; every sound said wrong has its chip with the sound heard; the
// word is held down by as many wrong sounds as the coach names. Screenshots go to
// screenshots/word_coach_lane.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>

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
#include "widgets/word_coach/phoneme_chip_row.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;
namespace viz = tarvello::viz;

// Shown for a sound said in another's place where the language's phoneme decoder cannot tell the
// two apart (en-US: ɪ heard as iː): the coach names no sound heard there (the lane shows "-", the
// chip "→ ?") and counts the sound as matched, not as wrong.
const QString kUnnamed = QStringLiteral("?");

// One take each, oldest first: the sentence of one word, eSpeak's phones of it, what the learner
// said, what the coach names heard sound by sound (none: what was said) and how many sounds it
// counts as said wrong.
struct Take {
    const char* sentence;
    const char* expected;
    const char* said;
    const char* shown;
    int wrong;
};
const Take kTakes[] = {
    {"Cats.", "k æ t s", "k ɛ t s", nullptr, 1},
    {"Cats.", "k æ t s", "k æ p s", nullptr, 1},
    {"Cats.", "k æ t s", "k æ t ə s", nullptr, 0},
    // Two sounds wrong in a short word: each heard as said, under its own time.
    {"Cats.", "k æ t s", "k ɛ p s", nullptr, 2},
    // ... one of them ɪ said as iː, which an en-US decoder cannot tell apart: still its own time,
    // but no sound named for it and only θ counted wrong.
    {"Think.", "θ ɪ ŋ k", "s iː ŋ k", "s ? ŋ k", 1},
};
const int kTakeCount = int(std::size(kTakes));

QString titleOf(int take) {
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(kTakes[take].sentence).chopped(1)).arg(take + 1);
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
        for (int take = 0; take < kTakeCount; ++take) {
            const QString n = QString::number(take + 1);
            steps_ += QList<Step>{
                {"history-" + n, [this, take] { return takeRow(take) != nullptr; },
                 [this, take] { QTest::mouseClick(takeRow(take), Qt::LeftButton); }, 30'000, 300},
                {"detail-" + n, [this] { return detailShown() && !dialog(); },
                 [this] {
                     // The only word of the transcript, at the block's top left.
                     QTest::mouseClick(shownNamed(window_, "history-detail-transcript"), Qt::LeftButton, {},
                                       QPoint(22, 34));
                 },
                 30'000, 1500},
                {"coach-" + n, [this] { return !lane().empty(); },
                 [this, take, n] {
                     const QString said = QString::fromUtf8(kTakes[take].said);
                     lanes_.insert(said, sounds());
                     chips_.insert(said, chips());
                     caps_.insert(said, wrongSoundCap());
                     shoot("coach-" + n);
                     wholeapp::resizeOnScreen(window_, 1600, 900);
                 },
                 20'000, 800},
                {"coach-" + n + "-1600",
                 [this] { return wholeapp::wholeOnScreenAt(window_, 1600) && !lane().empty(); },
                 [this, n] {
                     shoot("coach-" + n + "-1600");
                     window_->resize(390, 844);
                 },
                 20'000, 900},
                {"coach-" + n + "-390", [this] { return window_->width() <= 400 && !lane().empty(); },
                 [this, n] {
                     shoot("coach-" + n + "-390");
                     window_->resize(1280, 900);
                     dialog()->closeDialog();
                 },
                 20'000, 900},
                {"back-" + n, [this] { return detailShown() && !dialog(); },
                 [this, take] {
                     if (take + 1 == kTakeCount) return finish({});
                     QTest::mouseClick(shownNamed(window_, "history-detail-back"), Qt::LeftButton);
                 },
                 20'000, 600}};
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
    // The coach's YOU lane, once its take's audio is read.
    const WaveformReviewWithEnvelope* userLane() const {
        if (!dialog()) return nullptr;
        // The lanes carry no meta-object of their own: found by name, told by their type.
        for (QWidget* w : dialog()->findChildren<QWidget*>(QStringLiteral("word-coach-user-lane")))
            if (auto* lane = dynamic_cast<WaveformReviewWithEnvelope*>(w);
                lane && lane->isVisible() && !lane->infoPending())
                return lane;
        return nullptr;
    }
    std::vector<viz::PhoSeg> lane() const {
        const WaveformReviewWithEnvelope* lane = userLane();
        return lane ? lane->view().segments : std::vector<viz::PhoSeg>{};
    }
    // The lane's sounds in order, each with its stretch in the take's time. The lane plays the
    // word with the same pad on each side, and shows the part of it that holds the sounds; the
    // pad is read off the played length, as the word's own accessor reads the App's model
    // configuration, which this program's copy of the libraries never loads.
    QJsonObject sounds() const {
        const WaveformHostView& view = userLane()->view();
        const WordCoachData& word = dialog()->current();
        const double wordStart = double(word.wordStart.value_or(WordCoachData::Ms(0)).count());
        const double wordEnd = double(word.wordEnd.value_or(WordCoachData::Ms(0)).count());
        const double played = double(view.fullDuration.count()) / 1000;
        const double from = wordStart - (played - (wordEnd - wordStart)) / 2;
        const auto at = [&](double f) {
            return from + (view.window.start + f * (view.window.end - view.window.start)) * played;
        };
        QJsonArray out;
        for (const viz::PhoSeg& s : view.segments)
            if (!s.label.trimmed().isEmpty())
                out.append(QJsonObject{{"label", s.label}, {"startMs", at(s.start)}, {"endMs", at(s.end)}});
        return {{"sounds", out}, {"playedFromMs", from}, {"playedToMs", from + played}};
    }
    // The sound chips the coach shows, each its sound and the line that names the sound heard, in
    // the word's order; found by name and told by their type, as the lanes are.
    QJsonArray chips() const {
        std::map<int, const PhonemeChip*> byIndex;
        for (QWidget* w :
             dialog()->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^phoneme-chip-\\d+$"))))
            if (const auto* chip = dynamic_cast<const PhonemeChip*>(w); chip && chip->isVisible())
                byIndex[w->objectName().section('-', 2).toInt()] = chip;
        QJsonArray out;
        for (const auto& [index, chip] : byIndex)
            out.append(QJsonObject{{"expected", chip->mainLabel()}, {"heard", chip->heardLine()}});
        return out;
    }
    // The score the wrong sounds hold the word to, as the learner reads it over the "Sound
    // differs" pill beside the word's score; 0 without the pill.
    int wrongSoundCap() const {
        for (QWidget* w : dialog()->findChildren<QWidget*>(QStringLiteral("word-score-cap-wrongSound")))
            if (w->isVisible()) {
                const QRegularExpressionMatch m =
                    QRegularExpression(QStringLiteral("\\d+")).match(w->toolTip());
                return m.hasMatch() ? m.captured().toInt() : -1;
            }
        return 0;
    }
    QJsonObject result() const override { return {{"lanes", lanes_}, {"chips", chips_}, {"caps", caps_}}; }

    QJsonObject lanes_;  // what was said → the lane's sounds in order
    QJsonObject chips_;  // what was said → the sound chips shown, in order
    QJsonObject caps_;   // what was said → the wrong sounds' cap of the word's score
};

// ---------------------------------------------------------------------------------------
// The test side.

// The learner says the sentence's one word as `ipa`: the plan the stand-ins hear is changed so.
// Their recogniser still knows the word's own sounds, as a real one does: else a sound said
// wrong would be a sound no label stands for.
bool sayWordAs(const QString& planPath, const QString& ipa) {
    QFile file(planPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QJsonObject plan = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray words = plan.value("words").toArray();
    if (words.size() != 1) return false;
    QJsonObject word = words[0].toObject();
    QJsonArray vocabulary = plan.value("vocabulary").toArray();
    for (const QString& phone : word.value("ipa").toString().split(' ', Qt::SkipEmptyParts))
        vocabulary.append(phone);
    plan.insert("vocabulary", vocabulary);
    word.insert("ipa", ipa);
    plan.insert("words", QJsonArray{word});
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(plan).toJson()) > 0;
}

// Where the stand-ins said each phone of `said` in a word said from `startMs` to `endMs`: the
// word's time split evenly over its phones, as their plan places them.
QList<std::pair<double, double>> saidSpans(const QStringList& said, int startMs, int endMs) {
    QList<std::pair<double, double>> spans;
    const double step = double(endMs - startMs) / double(said.size());
    for (qsizetype k = 0; k < said.size(); ++k)
        spans.append({startMs + double(k) * step, startMs + double(k + 1) * step});
    return spans;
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
    QList<e2e::PhoneExactWord> spokenWords;  // each take's word, where it was said
    QList<int> takeMs;                       // each take's length
    for (int take = 0; take < kTakeCount; ++take) {
        SCOPED_TRACE(kTakes[take].said);
        const QString dir = root.filePath(QStringLiteral("take-%1").arg(take));
        ASSERT_TRUE(QDir().mkpath(dir));
        const e2e::PhoneExactTake spoken =
            e2e::buildPhoneExactTake(e2e::EnginedProcess::program(), dir,
                                     QString::fromUtf8(kTakes[take].sentence), 100, 2'000, "en-US");
        ASSERT_FALSE(spoken.pcm.isEmpty()) << "espeak-ng or engined --espeak-jsonl failed";
        ASSERT_EQ(spoken.words.size(), 1);
        ASSERT_EQ(spoken.words[0].ipa, QString::fromUtf8(kTakes[take].expected));
        spokenWords.append(spoken.words[0]);
        takeMs.append(spoken.durationMs());
        ASSERT_TRUE(sayWordAs(spoken.planPath, QString::fromUtf8(kTakes[take].said)));
        // Counted as read again: the detail keeps what this take's stand-ins heard.
        ASSERT_TRUE(wholeapp::storeAnalysedTake(
            {.take = &spoken,
             .dataHome = root.filePath("data"),
             .text = QString::fromUtf8(kTakes[take].sentence),
             .language = "en-US",
             .l1Code = "de",
             .title = titleOf(take),
             .words = 1,
             .at = now.addSecs(-60 * (kTakeCount - take)),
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
        wholeapp::launchSelf(env, root.filePath("lane.json"), root.filePath("data"), 360'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);

    const QJsonObject lanes = l.result.value("lanes").toObject();
    const QJsonObject chips = l.result.value("chips").toObject();
    const QJsonObject caps = l.result.value("caps").toObject();
    const auto bare = [](QString ipa) { return ipa.remove(QRegularExpression(QStringLiteral("[ˈˌ˘]"))); };
    std::map<int, std::set<int>> capsByWrong;  // sounds counted wrong → the caps shown for them
    for (int take = 0; take < kTakeCount; ++take) {
        const QString said = QString::fromUtf8(kTakes[take].said);
        SCOPED_TRACE(said.toStdString());
        const QStringList heard = said.split(' ');
        const QStringList shown =
            kTakes[take].shown ? QString::fromUtf8(kTakes[take].shown).split(' ') : heard;
        const QJsonObject lane = lanes.value(said).toObject();
        const QJsonArray sounds = lane.value("sounds").toArray();
        // The lane's times are read as the word's with a pad as long on each side: so neither pad
        // may reach past the take's edges.
        EXPECT_GE(lane.value("playedFromMs").toDouble(), 0.0);
        EXPECT_LE(lane.value("playedToMs").toDouble(), double(takeMs[take]));
        const QString drawn = QJsonDocument(sounds).toJson(QJsonDocument::Compact);
        QStringList labels;
        for (const QJsonValue& v : sounds) labels << bare(v.toObject().value("label").toString());
        // Every heard sound, in the order said, once; none where the decoder cannot name it.
        QStringList expectedLabels = shown;
        for (QString& label : expectedLabels)
            if (label == kUnnamed) label = QStringLiteral("-");
        EXPECT_EQ(labels, expectedLabels) << drawn.toStdString();
        // Each under a stretch of its own, after the one before it, ...
        double last = 0;
        for (const QJsonValue& v : sounds) {
            const QJsonObject s = v.toObject();
            EXPECT_LT(s.value("startMs").toDouble(), s.value("endMs").toDouble())
                << s.value("label").toString().toStdString();
            EXPECT_GE(s.value("startMs").toDouble(), last - 1e-6)
                << s.value("label").toString().toStdString();
            last = s.value("endMs").toDouble();
        }
        // ... on the time it was said: its middle within the sound's own, over half of it. A
        // sliver of a frame or a neighbour's time is not where the learner said the sound.
        const QList<std::pair<double, double>> spans =
            saidSpans(heard, spokenWords[take].startMs, spokenWords[take].endMs);
        for (qsizetype k = 0; k < sounds.size() && k < spans.size(); ++k) {
            const QJsonObject s = sounds[k].toObject();
            const double a = s.value("startMs").toDouble(), b = s.value("endMs").toDouble();
            const auto [from, to] = spans[k];
            SCOPED_TRACE(QStringLiteral("/%1/ said %2-%3 ms, drawn %4-%5 ms")
                             .arg(heard[k])
                             .arg(from, 0, 'f', 0)
                             .arg(to, 0, 'f', 0)
                             .arg(a, 0, 'f', 0)
                             .arg(b, 0, 'f', 0)
                             .toStdString());
            EXPECT_GE((a + b) / 2, from);
            EXPECT_LE((a + b) / 2, to);
            EXPECT_GE(std::min(b, to) - std::max(a, from), (to - from) / 2);
        }
        // Each sound said in the place of another has that sound's chip, which names the sound heard.
        const QStringList expected = QString::fromUtf8(kTakes[take].expected).split(' ');
        if (expected.size() == heard.size()) {  // else a sound added: the lane alone shows it
            const QJsonArray chipsShown = chips.value(said).toArray();
            qsizetype next = 0;  // the chips in the word's order
            for (qsizetype k = 0; k < expected.size(); ++k) {
                if (expected[k] == heard[k]) continue;
                while (next < chipsShown.size() &&
                       bare(chipsShown[next].toObject().value("expected").toString()) != expected[k])
                    ++next;
                ASSERT_LT(next, chipsShown.size())
                    << "no chip of /" << expected[k].toStdString()
                    << "/: " << QJsonDocument(chipsShown).toJson().toStdString();
                EXPECT_EQ(bare(chipsShown[next].toObject().value("heard").toString()),
                          QStringLiteral("→ ") + shown[k])
                    << "the chip of /" << expected[k].toStdString() << "/";
                ++next;
            }
        }
        capsByWrong[kTakes[take].wrong].insert(caps.value(said).toInt(-1));
    }
    // The word is held down by the sounds the coach names wrong, and by no other: no cap without
    // one, the same cap for as many, a lower one for more. A sound the decoder cannot name
    // counts as matched.
    std::string seen;
    for (const auto& [wrong, shownCaps] : capsByWrong)
        for (const int cap : shownCaps)
            seen += std::to_string(wrong) + " wrong: " + std::to_string(cap) + "; ";
    EXPECT_EQ(capsByWrong[0], std::set<int>{0}) << seen;
    int above = 101;
    for (const auto& [wrong, shownCaps] : capsByWrong) {
        if (wrong == 0) continue;
        ASSERT_EQ(shownCaps.size(), 1u) << seen;
        EXPECT_GT(*shownCaps.begin(), 0) << seen;
        EXPECT_LT(*shownCaps.begin(), above) << seen;
        above = *shownCaps.begin();
    }
    // Each coach at 1280, 1600 and 390 wide.
    EXPECT_EQ(l.result.value("shots").toArray().size(), 3 * kTakeCount) << wholeapp::why(l);
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<LaneDriver>(window); });
}
