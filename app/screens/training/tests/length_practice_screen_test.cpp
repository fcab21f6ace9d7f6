// The length screen on a themed window with a shell navigator, over a recorder the test settles:
// listen choices, takes of both words of a pair with their bars, unmeasured and unscored takes.
#include <gtest/gtest.h>

#include <QTest>

#include "screens/practice_session/tests/session_fixture.hpp"
#include "screens/training/length_practice_launcher.hpp"
#include "screens/training/length_practice_screen.hpp"
#include "screens/training/perception_practice_screen.hpp"
#include "screens/training/practice_round_views.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/practice/practice_progress_marks.hpp"
#include "widgets/practice/tests/fake_take_recorder.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace length_screen_test {

using practice_testing::FakeTakeRecorder;
using session_testing::SessionWindow;
using session_testing::spinUntil;

// Silent player whose futures are already finished, so the screen never waits on sound in these
// tests. Only playWord writes to the log; priming, stopping and playing single sounds leave no
// entry. The log is borrowed, so its owner must outlive the player.
struct QuietAudio final : PerceptionAudio {
    explicit QuietAudio(QStringList* log) : log(log) {}
    QFuture<void> prime(const QString&, const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> playWord(const QString& text, const QString& key) override {
        *log << "play " + text + " " + key;
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> playEachSound(const QStringList&, const QString&) override {
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> stop() override { return QtFuture::makeReadyFuture(); }
    QStringList* log;
};

// One phone of the take's only word, hence word index 0. A phone's length is end minus start: 60
// to 150 lasts 90 ms. The symbol is read as UTF-8 because ː lies outside ASCII.
PhonemeAlignment aligned(const char* ipa, int start, int end, int score = 95) {
    PhonemeAlignment a;
    a.wordIndex = 0;
    a.ipa = QString::fromUtf8(ipa);
    a.startMs = start;
    a.endMs = end;
    a.score = score;
    return a;
}

// A clearly spoken take of one word with its phones.
SentenceAttemptAnalysis takeOf(const QString& word, const char* ipa, QList<PhonemeAlignment> phones,
                               RecordingQuality quality = RecordingQuality::ok,
                               std::optional<int> score = 95) {
    SentenceAttemptAnalysis a;
    a.targetText = word.toStdString();
    a.recordingQuality = quality;
    SentenceWordAnalysis w;
    w.word = word.toStdString();
    // Expected and heard sounds start out equal, so the take reads as a match; a test that wants a
    // mispronunciation overwrites actualIpa afterwards.
    w.expectedIpa = ipa;
    w.actualIpa = ipa;
    w.engineScore = score;
    w.alignments = std::move(phones);
    // The word spans from its first phone to its last, so callers list phones in time order. With
    // no phones the word's times stay at their defaults.
    if (!w.alignments.isEmpty()) {
        w.startMs = w.alignments.first().startMs;
        w.endMs = w.alignments.last().endMs;
    }
    a.words.push_back(w);
    return a;
}

// One pair yields three rounds in an order the tests index into: 0 is the listen round, 1 says the
// short word tuli, 2 says the long word tuuli. Calls must keep building the same set, since a test
// calls this again to learn which word the harness's listen round plays.
LengthSet tuliSet() {
    MinimalPairSet s;
    s.id = "fi-u";
    s.axis = "u / uː";
    s.kind = "length";
    s.contrast = {"u", "uː"};
    s.pairs = {{"tuli", "tuuli", "tuli", "tuːli"}};
    return buildLengthSet({1, "fi-FI", {s}}, 3, {}, {}, 7);
}

// Runs the screen in a window and gathers its callbacks into lists a test can compare. Members are
// destroyed in reverse order, so the lists and the recorder, declared before the window, are still
// there while the window goes down.
struct Harness {
    explicit Harness(LengthSet set) {
        LengthPracticeScreen::Config c;
        c.set = std::move(set);
        c.language = "fi-FI";
        c.onHeard = [this](const LengthRound& r, bool correct) {
            reports << r.id + (correct ? " right" : " wrong");
            return QtFuture::makeReadyFuture();
        };
        // The observation is kept as its JSON text, so tests look for fragments such as
        // "measured_ms":90 or the reasons no_alignment and poor_quality.
        c.onSpoken = [this](const LengthRound& r, const SentenceScore& score, const LengthObservation& o) {
            reports << r.id + " " +
                           QString::fromStdString(
                               lengthSpokenAttempt(r, score, o).payload.at("length_observation").dump());
            return QtFuture::makeReadyFuture();
        };
        c.onFinished = [this](int landed, int total) {
            finished << QString("%1 of %2").arg(landed).arg(total);
        };
        c.makeAudio = [this] { return std::make_unique<QuietAudio>(&audio); };
        // Hands out the harness's own recorder rather than a new one, so the test can settle the
        // take the screen is running and count its cancels.
        c.makeRecorder = [this] { return recorder; };
        screen = new LengthPracticeScreen(std::move(c));
        (void)window.nav->push(screen);
        spinUntil([&] { return shown("length-prompt") != nullptr; }, 5000);
        test_wait::waitForRest();
    }
    QWidget* shown(const QString& name) const { return window.shown(name); }
    // A missing widget and one that is not a TvText both give an empty string, so comparing with a
    // real text also checks that the widget is shown.
    QString textOf(const QString& name) const {
        auto* t = dynamic_cast<TvText*>(shown(name));
        return t ? t->shownText() : QString();
    }
    // A failed ASSERT returns from this method only; the test that called it carries on.
    void press(const QString& name) {
        QWidget* w = shown(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        test_wait::waitForRest();
    }
    // Drives one take through its stages in order: the button starts it, the recorder reports
    // itself open, the controller stops it, and then the analysis arrives. A retake passes the
    // other button name, practice-record-again.
    void take(const SentenceAttemptAnalysis& analysis, const QString& button = "practice-record") {
        press(button);
        recorder->opened();
        screen->controller().stopAndHandle();
        recorder->analysed(analysis);
        test_wait::waitForRest();
    }
    QStringList barLabels() const {
        QStringList labels;
        if (auto* bars = dynamic_cast<LengthDurationBars*>(shown("length-bars")))
            for (const LengthDurationBar& b : bars->config().bars)
                labels << b.label + " " + QString::number(b.durationMs);
        return labels;
    }

    QStringList audio, reports, finished;
    std::shared_ptr<FakeTakeRecorder> recorder = std::make_shared<FakeTakeRecorder>();
    SessionWindow window{nullptr, {900, 900}};
    LengthPracticeScreen* screen = nullptr;
};

TEST(LengthScreen, ListenThenSayBothWordsAndSeeBothDurations) {
    Harness h(tuliSet());
    const LengthRound listen = tuliSet().rounds[0];
    EXPECT_EQ(h.textOf("length-contrast"), "/u/  ·  /uː/");
    EXPECT_TRUE(h.audio.contains("play " + listen.playedWord() + " length:" + listen.playedWord()));
    // Choice 0 is the short word and 1 the long one, so this picks the wrong answer on purpose,
    // whichever word the round plays.
    h.press(listen.playLong ? "length-choice-0" : "length-choice-1");
    h.screen->choose(listen.playLong ? 1 : 0);  // a second answer is ignored
    EXPECT_EQ(h.reports, QStringList{listen.id + " wrong"});
    EXPECT_EQ(h.textOf("length-verdict"), "Not this time");
    EXPECT_EQ(h.textOf("length-reveal"), "You heard " + listen.playedWord() + ".");
    const qsizetype playedBefore = h.audio.size();
    h.press("length-next");

    EXPECT_EQ(h.audio.size(), playedBefore) << "a say round plays nothing at its start";
    EXPECT_EQ(h.textOf("length-say-word"), "tuli");
    EXPECT_EQ(h.textOf("length-say-hint"), "Keep the /u/ short");
    EXPECT_EQ(h.textOf("length-segment-verdict"), "Listen, then say it.");
    h.take(
        takeOf("tuli", "tuli",
               {aligned("t", 0, 60), aligned("u", 60, 150), aligned("l", 150, 200), aligned("i", 200, 290)}));
    // The u runs from 60 to 150, giving 90. The other sounds' 90 equals the i alone (200 to 290);
    // t and l, at 60 and 50, do not pull it down.
    EXPECT_EQ(h.barLabels(), QStringList({"tuli 90", "Your other sounds 90"}));
    EXPECT_NE(h.shown("length-not-scored-notice"), nullptr);
    EXPECT_NE(h.shown("length-measurement-caveat"), nullptr);
    EXPECT_TRUE(h.reports.value(1).contains("\"measured_ms\":90")) << h.reports.value(1).toStdString();
    h.press("practice-next");

    EXPECT_EQ(h.textOf("length-say-hint"), "Hold the /u/");
    // The take without the contrasted sound: nothing measured, nothing stored.
    h.take(takeOf("tuuli", "tuːli", {aligned("t", 0, 60), aligned("l", 60, 100), aligned("i", 100, 190)}));
    EXPECT_NE(h.shown("length-not-measured"), nullptr);
    EXPECT_TRUE(h.barLabels().isEmpty());
    EXPECT_FALSE(h.screen->measured().contains("fi-u#0#long"));
    EXPECT_TRUE(h.reports.value(2).contains("no_alignment"));
    // The retake measures the long vowel (in two segments) beside the short take.
    h.take(takeOf("tuuli", "tuːli",
                  {aligned("t", 0, 60), aligned("uː", 60, 200), aligned("u", 200, 260),
                   aligned("l", 260, 300), aligned("i", 300, 380)}),
           "practice-record-again");
    // The two touching u segments add up, 140 + 60 = 200, and the i gives 300 to 380 = 80. The
    // short word's 90 was kept from the earlier round.
    EXPECT_EQ(h.barLabels(), QStringList({"tuuli 200", "tuli 90", "Your other sounds 80"}));
    h.press("practice-next");
    // Rounds are counted, not takes: the listen answer was wrong and both words landed, so it is 2
    // of 3 although tuuli was recorded twice.
    EXPECT_EQ(h.finished, QStringList{"2 of 3"});
    EXPECT_NE(h.shown("length-summary-row-0"), nullptr);
    EXPECT_NE(h.shown("length-summary-done"), nullptr);
}

TEST(LengthScreen, OnlyATakeJudgedClearLandsInTheSummary) {
    struct Case {
        const char* name;
        RecordingQuality quality;
        std::optional<int> score;
        const char* heard;
        QString verdict;
        bool landed;
    };
    const Case cases[] = {
        {"clear", RecordingQuality::ok, 95, "tuli", "Clear", true},
        {"not quite", RecordingQuality::ok, 30, "kaso", "Not quite", false},
        {"unscored", RecordingQuality::silent, std::nullopt, "tuli",
         "Not enough of that take was clear to score", false},
    };
    for (const Case& c : cases) {
        LengthSet set = tuliSet();
        // Keeps only the say round for tuli, so no listen round has to be answered first and the
        // total is 1.
        set.rounds = {set.rounds[1]};
        Harness h(set);
        QList<PhonemeAlignment> phones;
        // The unscored take gets no phones at all, so the loop below has nothing to change for it;
        // the other cases replace the default phone score of 95 with their own.
        if (c.score)
            phones = {aligned("t", 0, 60), aligned("u", 60, 150), aligned("l", 150, 200),
                      aligned("i", 200, 290)};
        for (PhonemeAlignment& phone : phones) phone.score = c.score;
        SentenceAttemptAnalysis analysis = takeOf("tuli", "tuli", phones, c.quality, c.score);
        analysis.words[0].actualIpa = c.heard;
        h.take(analysis);
        EXPECT_EQ(h.textOf("length-segment-verdict"), c.verdict) << c.name;
        if (!c.score) {
            EXPECT_NE(h.shown("length-not-measured"), nullptr);
            // This take also lacks phones, yet the reason given is its quality, not no_alignment.
            EXPECT_TRUE(h.reports.value(0).contains("poor_quality")) << h.reports.value(0).toStdString();
        }
        h.press("practice-next");
        EXPECT_EQ(h.finished, QStringList{QString("%1 of 1").arg(c.landed ? 1 : 0)}) << c.name;
        QWidget* row = h.shown("length-summary-row-0");
        ASSERT_NE(row, nullptr) << c.name;
        const training_views::ResultMark* mark = nullptr;
        for (QWidget* child : row->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<training_views::ResultMark*>(child)) mark = found;
        ASSERT_NE(mark, nullptr) << c.name;
        EXPECT_EQ(mark->passed(), c.landed) << c.name;
    }
}

TEST(LengthScreen, LeavingCancelsTheRunningTake) {
    LengthSet set = tuliSet();
    set.rounds = {set.rounds[1]};
    Harness h(set);
    h.press("practice-record");
    h.recorder->opened();
    // Calls the leave handler directly, so no question from the scaffold comes between; the
    // running take has to be cancelled once and nothing reported.
    h.screen->scaffold()->config().onLeave();
    test_wait::waitForRest();
    EXPECT_EQ(h.recorder->cancels, 1);
    EXPECT_TRUE(h.reports.isEmpty());
}

TEST(LengthAttempts, ATakeCarriesItsObservation) {
    const LengthRound say = tuliSet().rounds[2];
    SentenceScore score;
    score.status = SentenceStatus::failed;
    score.overallScore = 40;
    score.durationMs = 900;
    // A lone phone leaves nothing to compare with, which is why reference_count is 0 below while
    // the 200 ms are still measured.
    LengthObservation o = observeLength({aligned("uː", 0, 200)}, "good", say.pair.longTarget);
    const PracticeAttempt a = lengthSpokenAttempt(say, score, o);
    EXPECT_EQ(a.status, "failed");
    EXPECT_EQ(a.target, "tuuli");
    EXPECT_EQ(a.spokenMs, 900);
    EXPECT_TRUE(a.scored);
    EXPECT_EQ(a.payload.at("prompt_long"), true);
    EXPECT_EQ(a.payload.at("evidence"), "production");
    // The attempt's payload keeps the values; its JSON objects do not keep key order.
    EXPECT_EQ(
        a.payload.at("length_observation"),
        nlohmann::json::parse(R"({"version":1,"observe_only":true,"target_ipa":"uː","target_is_long":true,)"
                              R"("measured_ms":200,"reference_count":0})"));
    const PracticeAttempt heard = lengthHeardAttempt(tuliSet().rounds[0], true);
    // A listen attempt names the pair's contrast as its target, where a say attempt names the word
    // spoken.
    EXPECT_EQ(heard.target, "u / uː");
    EXPECT_EQ(heard.payload.at("contrast"), nlohmann::json::array({"u", "uː"}));
    EXPECT_EQ(heard.payload.at("evidence"), "perception");
}

}  // namespace length_screen_test
}  // namespace tarvello::app
