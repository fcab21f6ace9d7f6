// The classic drill's session page: each scored sentence is one completed production attempt of
// the session, and finishing sums up the scored sentences.
#include "screens/sound_practice/drill_practice_launcher.hpp"

#include "data/language_registry.hpp"
#include "screens/practice_session/practice_session_runner.hpp"
#include "screens/sound_drill/tests/drill_fixture.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using session_testing::settled;
using session_testing::spinUntil;

TEST(DrillAttempts, EveryScoredSentenceIsACompletedProductionAttemptPassedAbove79) {
    const DrillSentence sentence{"th-1", "I think this thing is thick.", "", {"θ"}, std::nullopt};
    const struct {
        std::optional<int> overall;
        bool passed;
    } cases[] = {{80, true}, {79, false}, {100, true}, {0, false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        DrillScoreModel score;
        score.overall = c.overall;
        const PracticeAttempt a = drillSentenceAttempt(score, sentence);
        EXPECT_EQ(a.status, "completed");
        EXPECT_EQ(a.target, sentence.text);
        EXPECT_EQ(a.score, c.overall);
        EXPECT_EQ(a.passed, c.passed) << c.overall.value_or(-1);
        EXPECT_EQ(a.payload.at("evidence"), "production");
        EXPECT_TRUE(a.scored && a.counted);
        EXPECT_EQ(a.spokenMs, 0);
    }
}

TEST(DrillRun, ThreeScoredOfFiveAreStoredAndSummedUpOnFinishing) {
    settled(LanguageRegistry::ensureLoaded());
    session_testing::SessionLearner learner;
    session_testing::SessionWindow window(&learner);
    drill_testing::DrillRig rig;
    QPointer<DrillRunPage> page;
    const DrillServices services = rig.services();
    auto outcome = runPracticeSession(
        window.root, "sound_drill",
        [&](QWidget* parent, PracticeSessionHost& host) {
            page = new DrillRunPage(host, drill_testing::catalog(), {"θ", "ð"}, 5, nullptr, services, parent);
            return page.data();
        },
        {"θ", "ð"}, 5, "sound_drill", nullptr, std::nullopt, ExerciseTier::sound,
        LauncherWorkspace::fromSettings(nullptr), {.navItem = NavItem::drills, .targetPhonemes = {"θ", "ð"}});
    ASSERT_TRUE(spinUntil([&] { return page && page->drill(); }));
    EXPECT_EQ(page->drill()->queue().first().phoneme, "θ");
    const DrillSentence sentence = drill_testing::catalog().phonemes[0].sentences[0];
    for (int score : {90, 79, 80}) {
        DrillScoreModel s;
        s.overall = score;
        page->scored(s, sentence);
    }
    page->finish();
    EXPECT_TRUE(page->finished());
    EXPECT_FALSE(page->drill());
    QStringList texts;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TvText*>(w)) texts << t->config().text;
    EXPECT_TRUE(texts.contains("3 of 5 phrases practiced")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(page->findChild<QWidget*>("drill-summary-row-2"));
    EXPECT_FALSE(page->findChild<QWidget*>("drill-summary-row-3"));

    SessionDebriefFlow* flow = window.openDebrief();
    ASSERT_NE(flow, nullptr);
    while (flow->index() < flow->pageCount() - 1) flow->advance();
    flow->advance();
    EXPECT_EQ(settled(outcome), ExerciseOutcome::completed);
    const auto sessions = learner.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto attempts = learner.attempts(sessions[0].id);
    ASSERT_EQ(attempts.size(), 3u);
    for (const auto& a : attempts) {
        EXPECT_EQ(a.status, "completed");
        ASSERT_TRUE(a.payload);
        EXPECT_EQ(a.payload->at("evidence"), "production");
    }
}

}  // namespace
}  // namespace tarvello::app
