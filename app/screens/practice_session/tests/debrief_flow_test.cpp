// The real debrief flow in a shell navigator, driven by QTest: its primary button, Enter,
// Escape, the close and secondary buttons, the pages under reduced motion, and the companion.
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include "screens/practice_session/debrief_graphics.hpp"
#include "screens/practice_session/session_debrief_flow.hpp"
#include "screens/practice_session/tests/session_fixture.hpp"
#include "util/core/notifier.hpp"
#include "util/core/then_on.hpp"
#include "widgets/mascot/mascot.hpp"
#include "widgets/motion/reduced_motion.hpp"
#include "widgets/tv_button.hpp"

namespace tarvello::app {
namespace {

using namespace session_testing;

// Drives the debrief as a learner would, through mouse clicks and keys on a flow pushed into a
// test window. debriefFactsOf builds the session whose numbers decide which pages and closing
// buttons appear. The fixture's show opens the flow and stores its result in answer, click and
// label find visible widgets by object name, and settledAnswer waits for the result. Since answer
// is kept between calls, it has to be reset before a second debrief is opened in the same test.
// The German test builds its own window because it needs another locale and size, and the
// companion test calls the choosing functions without a window.
SessionDebriefFacts debriefFactsOf(int credited, int passed, int scored, std::optional<int> mean) {
    SessionDebriefFacts f;
    f.credited = credited;
    f.passed = passed;
    f.scored = scored;
    f.averageScore = mean;
    f.canTryAgain = true;
    // A session without credited attempts does not count, which the third case of the
    // closing-button test relies on.
    f.counted = credited > 0;
    f.seed = 123456;
    return f;
}

// Opens a debrief and reads its result. Members are destroyed in reverse order, so the window goes
// before the notifier declared above it.
class DebriefFlows : public ::testing::Test {
  protected:
    Notifier<bool> motionOff{true};  // outlives the window that may point at it
    SessionWindow window{nullptr};
    // The outer optional tells whether the debrief has ended, and the inner one which action ended
    // it. Ended without an action is thus distinct from still open.
    std::optional<std::optional<DebriefAction>> answer;
    // Becomes null when the flow is deleted, so inFlow reports nothing found instead of following
    // a dangling pointer.
    QPointer<SessionDebriefFlow> current;

    // Goes through the matches until one is visible, since a hidden widget may carry the same
    // name. Null therefore means absent or hidden.
    QWidget* inFlow(const char* key) const {
        if (!current) return nullptr;
        for (QWidget* w : current->findChildren<QWidget*>(QString::fromLatin1(key)))
            if (w->isVisible()) return w;
        return nullptr;
    }

    // Does not clear answer. A test that shows a second debrief resets it first, or settledAnswer
    // would return the earlier result at once. The returned pointer can be null, so callers assert
    // on it before use.
    SessionDebriefFlow* show(const SessionDebriefFacts& facts) {
        thenOn(showSessionDebrief(window.root, facts), &window,
               [this](std::optional<DebriefAction> a) { answer = a; });
        current = window.openDebrief();
        return current;
    }
    // A failed ASSERT in a helper leaves just the helper, so the test goes on after a missing
    // button and its later checks may fail too.
    void click(const char* key) {
        QWidget* button = inFlow(key);
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // The cast is unchecked, so the key must name a TvButton. A button that is not visible gives
    // an empty label.
    QString label(const char* key) const {
        auto* button = static_cast<TvButton*>(inFlow(key));
        return button ? button->config().label : QString();
    }
    // Runs the event loop until a result has been stored, since it need not be there when the
    // click returns, then removes the outer optional.
    std::optional<DebriefAction> settledAnswer() {
        spinUntil([&] { return answer.has_value(); });
        return answer.value_or(std::nullopt);
    }
};

TEST_F(DebriefFlows, AVerdictAndCloseListContinuesThenClosesWithItsActions) {
    // Three passes out of three with a mean of 95 give the shortest list used here: a verdict and
    // a closing page.
    SessionDebriefFlow* flow = show(debriefFactsOf(3, 3, 3, 95));
    ASSERT_NE(flow, nullptr);
    ASSERT_EQ(flow->pageCount(), 2);
    EXPECT_EQ(label("debrief-primary"), "Continue");
    EXPECT_EQ(inFlow("debrief-secondary"), nullptr);
    ASSERT_NE(inFlow("debrief-page-0"), nullptr);
    click("debrief-primary");
    // The index changes within the click, but the new page becomes visible later, which is why the
    // next line waits before reading the buttons.
    EXPECT_EQ(flow->index(), 1);
    ASSERT_TRUE(spinUntil([&] { return inFlow("debrief-page-1") != nullptr; }));
    EXPECT_EQ(label("debrief-primary"), "Done");
    EXPECT_EQ(label("debrief-secondary"), "Review takes");
    click("debrief-secondary");
    EXPECT_EQ(settledAnswer(), DebriefAction::review);
}

TEST_F(DebriefFlows, EnterTwiceOnTheLastPageFinishesOnce) {
    SessionDebriefFlow* flow = show(debriefFactsOf(3, 3, 3, 95));
    ASSERT_NE(flow, nullptr);
    int finishes = 0;
    std::optional<DebriefAction> last;
    // Counts the calls. The first Return turns the page and Enter finishes on the last one, so the
    // Return and Space that follow arrive after the end and must not report again.
    flow->setOnAction([&](DebriefAction a) {
        ++finishes;
        last = a;
    });
    QTest::keyClick(flow, Qt::Key_Return);
    EXPECT_EQ(flow->index(), 1);
    QTest::keyClick(flow, Qt::Key_Enter);
    QTest::keyClick(flow, Qt::Key_Return);
    QTest::keyClick(flow, Qt::Key_Space);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(last, DebriefAction::done);
}

TEST_F(DebriefFlows, EscapeOnTheFirstPageFinishesWithDone) {
    SessionDebriefFlow* flow = show(debriefFactsOf(5, 1, 5, 45));
    ASSERT_NE(flow, nullptr);
    ASSERT_GT(flow->pageCount(), 1);
    // Escape leaves the flow from where it stands: the result is done, and the index stays at 0
    // instead of running through the remaining pages.
    QTest::keyClick(flow, Qt::Key_Escape);
    EXPECT_EQ(flow->index(), 0) << "the other pages are not shown";
    EXPECT_EQ(settledAnswer(), DebriefAction::done);
}

TEST_F(DebriefFlows, TheCloseButtonFinishesWithDoneAndAnyOtherPopWithNothing) {
    show(debriefFactsOf(3, 3, 3, 95));
    click("debrief-close");
    EXPECT_EQ(settledAnswer(), DebriefAction::done);
    // Cleared so that the second debrief is judged by its own result and not by the done stored
    // above.
    answer.reset();
    show(debriefFactsOf(3, 3, 3, 95));
    // Popping the route bypasses the flow's buttons, so the result carries no action.
    window.nav->popToRoot();
    EXPECT_EQ(settledAnswer(), std::nullopt);
}

TEST_F(DebriefFlows, ARoughSessionClosesWithTryAgainAndAnUnscoredOneWithTheMicrophone) {
    struct Case {
        SessionDebriefFacts facts;
        DebriefAction primary;
        DebriefAction secondary;
    };
    // The three sessions differ in what is missing: one is scored but mostly failed, one has 4
    // credited attempts and no score, and one has no credited attempt. The middle one leads to the
    // microphone check, the other two to trying again.
    for (const Case& c :
         {Case{debriefFactsOf(5, 1, 5, 45), DebriefAction::tryAgain, DebriefAction::done},
          Case{debriefFactsOf(4, 0, 0, std::nullopt), DebriefAction::checkMic, DebriefAction::done},
          Case{debriefFactsOf(0, 0, 0, std::nullopt), DebriefAction::tryAgain, DebriefAction::done}}) {
        answer.reset();
        SessionDebriefFlow* flow = show(c.facts);
        ASSERT_NE(flow, nullptr);
        // Applies to the second case alone: its verdict has no mean to draw, so the graphic must
        // be a badge.
        if (c.facts.scored == 0 && c.facts.credited > 0) {
            EXPECT_NE(dynamic_cast<DebriefBadge*>(flow->currentPage()->graphic()), nullptr)
                << "no ring for an unscored session";
        }
        while (flow->index() < flow->pageCount() - 1) flow->advance();
        // Expected labels come from the flow's own catalogue, so the test checks which action sits
        // on which button and not its wording.
        EXPECT_EQ(label("debrief-primary"), debriefActionLabel(AppLocalizations::of(flow), c.primary));
        EXPECT_EQ(label("debrief-secondary"), debriefActionLabel(AppLocalizations::of(flow), c.secondary));
        click("debrief-primary");
        EXPECT_EQ(settledAnswer(), c.primary);
    }
}

TEST_F(DebriefFlows, WithAnimationsOffThereIsNoConfettiAndPagesStandAtTheirEnd) {
    SessionDebriefFlow* moving = show(debriefFactsOf(3, 3, 3, 98));
    ASSERT_NE(moving, nullptr);
    EXPECT_NE(moving->currentPage()->confetti(), nullptr) << "a flawless verdict throws confetti";
    // Read right after opening, while the entrance is still running.
    EXPECT_LT(moving->currentPage()->progress(), 1.0);
    moving->finish(DebriefAction::done);
    // Waits for the first debrief to end before its answer is cleared; a late result would
    // otherwise be taken for the second one's.
    settledAnswer();
    answer.reset();

    // Installed after the first debrief, so the same window and facts show both behaviours. The
    // notifier already holds true.
    ReducedMotionScope::install(&window, &motionOff);
    SessionDebriefFlow* still = show(debriefFactsOf(3, 3, 3, 98));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->currentPage()->confetti(), nullptr);
    EXPECT_EQ(still->currentPage()->progress(), 1.0);
    still->advance();
    spinUntil([&] { return inFlow("debrief-page-1") != nullptr; });
    EXPECT_EQ(still->currentPage()->progress(), 1.0);
}

// In a German window at phone width, every page's buttons and stat tiles read German: none shows
// the English catalogue's text for them.
TEST(DebriefInGerman, ButtonsAndStatTilesComeFromTheWindowsCatalogue) {
    // A width of 390 gives the phone layout, and the last argument sets the language that the flow
    // reads from its window.
    SessionWindow window(nullptr, {390, 720}, tokens::ThemeMode::light, u"de");
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const auto de = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    std::optional<std::optional<DebriefAction>> answer;
    thenOn(showSessionDebrief(window.root, debriefFactsOf(5, 1, 5, 45)), &window,
           [&answer](std::optional<DebriefAction> a) { answer = a; });
    SessionDebriefFlow* flow = window.openDebrief();
    ASSERT_NE(flow, nullptr);
    const QStringList english{en->debriefContinue(),       en->commonDone(),
                              en->commonClose(),           en->debriefActionReviewTakes(),
                              en->debriefActionTryAgain(), en->debriefActionCheckMicrophone(),
                              en->debriefStatMastery(),    en->debriefStatAverage(),
                              en->debriefStatBestTake(),   en->debriefStatSpeaking(),
                              en->debriefStatAttempts(),   en->debriefStatSittings(),
                              en->debriefStatStreak(),     en->debriefStatToday()};
    QStringList shown;
    int tiles = 0;
    // Collects before testing for the last page, so the closing page's buttons are included.
    for (;;) {
        for (QWidget* w : flow->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            // The tooltip is gathered with the label, so a button whose words sit in its tooltip
            // is checked too.
            if (const auto* button = dynamic_cast<const TvButton*>(w))
                shown << button->config().label << button->toolTip();
            if (w->objectName().startsWith(QStringLiteral("debrief-stat-"))) {
                ++tiles;
                shown << w->accessibleName();
            }
        }
        if (flow->index() >= flow->pageCount() - 1) break;
        flow->advance();
        const QString next = QStringLiteral("debrief-page-%1").arg(flow->index());
        // Hidden widgets are skipped during collection, so the next page has to be visible first,
        // or its texts would be missed without a failure.
        ASSERT_TRUE(spinUntil([&] {
            for (QWidget* w : flow->findChildren<QWidget*>(next))
                if (w->isVisible()) return true;
            return false;
        }));
    }
    // A tile's accessible name may go on after its label, so an English label followed by a space
    // counts as well. Requiring the space spares a German word that merely begins with the same
    // letters.
    for (const QString& text : shown)
        for (const QString& e : english)
            EXPECT_FALSE(text == e || text.startsWith(e + QLatin1Char(' '))) << text.toStdString();
    // Guards against an empty pass: had no tile been found, the loop above would have had nothing
    // to reject.
    EXPECT_GT(tiles, 0);
    EXPECT_TRUE(shown.contains(de->debriefContinue()));
    EXPECT_TRUE(shown.contains(de->debriefActionTryAgain()));
}

TEST(DebriefCompanions, TheClosingPersonaFollowsTheSessionStart) {
    EXPECT_EQ(debriefClosePersona(987654).id, debriefClosePersona(987654).id);
    QSet<QString> seen;
    // Sixty-four consecutive seeds must reach exactly these four personas, so a persona that is
    // never chosen fails as surely as an unexpected one.
    for (std::int64_t seed = 0; seed < 64; ++seed) seen.insert(debriefClosePersona(seed).id);
    EXPECT_EQ(seen, (QSet<QString>{"female-1", "female-2", "male-1", "male-2"}));
    EXPECT_EQ(debriefCompanionMood({DebriefScreenKind::verdict}), std::nullopt);
    EXPECT_EQ(debriefCompanionMood(
                  {DebriefScreenKind::streak, DebriefBand::solid, 0, {{DebriefStatKind::streak, 8}}}),
              MascotMood::cheer);
    // The closing page's mood is checked with the microphone action as its primary one, the
    // pairing an unscored session ends with.
    DebriefScreen close{DebriefScreenKind::close, DebriefBand::unscored};
    close.primaryAction = DebriefAction::checkMic;
    EXPECT_EQ(debriefCompanionMood(close), MascotMood::curious);
}

}  // namespace
}  // namespace tarvello::app
