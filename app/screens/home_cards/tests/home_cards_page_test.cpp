// The home destination's cards over a real learner database: a scored take, an accepted
// challenge and today's composed plan show on the hero card, the growth panel and the challenge
// card; a reported practice activity closes the rings further; the pair stacks when narrow.
#include <QTest>

#include <gtest/gtest.h>

#include "screens/home_cards/challenge_card.hpp"
#include "screens/home_cards/coach_rings.hpp"
#include "screens/home_cards/growth_panel.hpp"
#include "screens/home_cards/hero_card.hpp"
#include "screens/home_cards/home_cards_page.hpp"
#include "screens/home_cards/tests/home_cards_fixture.hpp"
#include "screens/rewards/tests/rewards_fixture.hpp"
#include "services/activity/activity_hub.hpp"
#include "services/activity/learner_activity.hpp"
#include "services/workout/workout_service.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using home_cards_testing::CardsWindow;
using home_cards_testing::waitFor;
using rewards_testing::awaitResult;
using rewards_testing::RewardsAccount;

TEST(HomeDashboardCards, ShowTheDayOverTheDatabaseAndFollowPractice) {
    RewardsAccount learner;
    const QDateTime now = QDateTime::currentDateTime();
    {
        std::shared_ptr<ErrorLibrary> library = awaitResult(learner.open());
        Capture take;
        take.title = "A take";
        take.startedAt = now.toUTC().addSecs(-600);
        take.durationS = 12;
        take.score = 82;
        take.transcriptJson = "{}";
        take.workspaceId = "fr-fr";
        take.l1Code = "en";
        take.l2Code = "fr-FR";
        awaitResult(library->addCapture(take));
        ChallengeService challenges(*library, learner.account.key().toStdString(), "fr-FR", "fr-fr");
        ASSERT_TRUE(
            awaitResult(challenges.accept(now.toUTC(), {ChallengeKind::planDays, 5, 7, 0}, 0)).has_value());
        awaitResult(library->close());
    }
    CardsWindow window({1200, 900});
    int starts = 0;
    HomeCardsEnv env;
    env.openLibrary = [&] { return learner.open(); };
    env.closeLibrary = [](const std::shared_ptr<ErrorLibrary>& library) { return library->close(); };
    env.account = &learner.account;
    env.settings = learner.store.get();
    env.loadTodayWorkout = [&](const std::shared_ptr<ErrorLibrary>& library) {
        WorkoutService service(library, QStringLiteral("fr-fr"), QStringLiteral("fr-FR"));
        service.setAccountKey(learner.account.key());
        return service.loadToday(15);
    };
    env.startWorkout = [&] {
        ++starts;
        return QtFuture::makeReadyFuture();
    };
    auto* cards = new HomeDashboardCards(env, &window);
    cards->setGeometry(0, 0, 1100, 900);
    cards->show();
    ASSERT_TRUE(waitFor([&] { return cards->loadsFinished() >= 1 && cards->hero(); }, 15000));
    ASSERT_TRUE(cards->data()->workout.has_value());
    EXPECT_FALSE(cards->data()->workout->plan.blocks.isEmpty());
    EXPECT_TRUE(cards->paired());
    EXPECT_EQ(cards->growth()->evidence()->shownText(), QStringLiteral("1 scored take in the last 7 days"));
    ASSERT_TRUE(cards->challengeCard());
    EXPECT_EQ(cards->challengeCard()->goal()->shownText(),
              QStringLiteral("Finish your plan on 5 of the next 7 days."));
    // Hero card and panel stand side by side at one height.
    EXPECT_EQ(cards->hero()->height(), cards->growth()->height());
    EXPECT_LT(cards->hero()->x(), cards->growth()->x());

    // A practice activity recorded and reported: the rings read the day again.
    ASSERT_TRUE(waitFor([&] { return cards->hero()->watcher() && cards->hero()->watcher()->started(); }));
    LearnerActivity practice;
    practice.activityKind = QStringLiteral("exercise");
    practice.source = QStringLiteral("sound_drill");
    practice.at = now;
    practice.seconds = 120;
    practice.spokenMs = 90'000;
    practice.items = 4;
    practice.tier = ExerciseTier::sound;
    practice.workspaceId = QStringLiteral("fr-fr");
    practice.l2Code = QStringLiteral("fr-FR");
    {
        std::shared_ptr<ErrorLibrary> library = awaitResult(learner.open());
        awaitResult(library->insertUsageEvent("practice_activity", now, "test", practice.toUsagePayload()));
        awaitResult(library->close());
    }
    ActivityHub::report(practice);
    ASSERT_TRUE(waitFor([&] { return cards->hero() && cards->hero()->activity().spokenMs >= 90'000; }, 15000))
        << cards->hero()->activity().spokenMs;
    EXPECT_EQ(cards->hero()->visual()->rings()->activity().tiersPractised.size(), 1);

    // Narrow: the panel goes under the hero card.
    cards->setGeometry(0, 0, 700, 1400);
    ASSERT_TRUE(waitFor([&] { return !cards->paired() && cards->growth() && cards->growth()->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_GT(cards->growth()->y(), cards->hero()->y());

    // The start action runs the shell's start, then the challenge step (nothing to settle or offer).
    auto* cta = cards->findChild<TvButton*>(QStringLiteral("workout-hero-cta"));
    ASSERT_TRUE(cta);
    QTest::mouseClick(cta, Qt::LeftButton, {}, cta->rect().center());
    EXPECT_EQ(starts, 1);
    QFuture<void> step = cards->challengeStep();
    ASSERT_TRUE(waitFor([&] { return step.isFinished(); }, 15000));
    // Reads still on the database worker finish before the database closes.
    test_wait::waitForRest();
    delete cards;
    test_wait::waitForRest();
    rewards_testing::settleEvents();
}

QWidget* shownNamed(QWidget* window, const char* name) {
    for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(name)))
        if (w->isVisible()) return w;
    return nullptr;
}

// A challenge of a week that began eight days ago: still stored as running until it is settled.
void seedExpiredChallenge(RewardsAccount& learner) {
    std::shared_ptr<ErrorLibrary> library = awaitResult(learner.open());
    ChallengeService challenges(*library, learner.account.key().toStdString(), "fr-FR", "fr-fr");
    ASSERT_TRUE(awaitResult(challenges.accept(QDateTime::currentDateTimeUtc().addDays(-8),
                                              {ChallengeKind::streakDays, 3, 7, 0}, 0))
                    .has_value());
    awaitResult(library->close());
}

// The learner's cards on Home, over their own library, with a workout that ends at once.
HomeDashboardCards* showCards(RewardsAccount& learner, CardsWindow& window) {
    HomeCardsEnv env;
    env.openLibrary = [&learner] { return learner.open(); };
    env.closeLibrary = [](const std::shared_ptr<ErrorLibrary>& library) { return library->close(); };
    env.account = &learner.account;
    env.settings = learner.store.get();
    env.startWorkout = [] { return QtFuture::makeReadyFuture(); };
    auto* cards = new HomeDashboardCards(env, &window);
    cards->setGeometry(0, 0, 1000, 800);
    cards->show();
    return cards;
}

TEST(HomeDashboardCards, AfterTheWorkoutAnExpiredChallengeIsSettledAndADeclinedOfferLeavesNone) {
    RewardsAccount learner;
    seedExpiredChallenge(learner);
    CardsWindow window({1000, 800});
    auto* cards = showCards(learner, window);
    ASSERT_TRUE(waitFor([&] { return cards->loadsFinished() >= 1; }, 15000));
    // Still stored as running until it is settled: the card shows its last day.
    ASSERT_TRUE(cards->challengeCard());
    EXPECT_EQ(cards->challengeCard()->daysLeft(), 0);
    EXPECT_EQ(cards->challengeCard()->mood(), MascotMood::worried);

    QFuture<void> step = cards->startWorkout();
    ASSERT_TRUE(waitFor([&] { return shownNamed(&window, "challenge-settled-lost") != nullptr; }, 15000));
    QWidget* close = shownNamed(&window, "challenge-settled-close");
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    ASSERT_TRUE(waitFor([&] { return shownNamed(&window, "challenge-offer") != nullptr; }, 15000));
    QWidget* decline = shownNamed(&window, "challenge-decline");
    ASSERT_TRUE(decline);
    const int loads = cards->loadsFinished();
    QTest::mouseClick(decline, Qt::LeftButton, {}, decline->rect().center());
    ASSERT_TRUE(waitFor([&] { return cards->loadsFinished() > loads; }, 15000));
    EXPECT_FALSE(cards->data()->challenge.has_value());
    EXPECT_EQ(cards->challengeCard(), nullptr);
    test_wait::waitForRest();
    delete cards;
    test_wait::waitForRest();
    rewards_testing::settleEvents();
}

TEST(HomeDashboardCards, NoOfferStandsOverTheScreenTheLearnerWentToMeanwhile) {
    RewardsAccount learner;
    seedExpiredChallenge(learner);
    CardsWindow window({1000, 800});
    auto* cards = showCards(learner, window);
    ASSERT_TRUE(waitFor([&] { return cards->loadsFinished() >= 1; }, 15000));
    QFuture<void> step = cards->startWorkout();
    ASSERT_TRUE(waitFor([&] { return shownNamed(&window, "challenge-settled-lost") != nullptr; }, 15000));
    // The learner goes to another screen while the settlement is still up: Home is hidden.
    cards->hide();
    QWidget* close = shownNamed(&window, "challenge-settled-close");
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    ASSERT_TRUE(waitFor([&] { return step.isFinished(); }, 15000));
    test_wait::waitForRest();
    EXPECT_EQ(shownNamed(&window, "challenge-offer"), nullptr);
    delete cards;
    test_wait::waitForRest();
    rewards_testing::settleEvents();
}

}  // namespace
}  // namespace tarvello::app
