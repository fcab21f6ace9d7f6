// The debrief, light and dark, into <build>/gallery/practice_session/<name>-<theme>-<width>.png:
// every page kind wide and narrow at the end of its entrance and half-way through it, every
// graphic at t = 0.5 and 1, and the summary with its reward strip.
#include <QDir>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "screens/practice_session/debrief_graphics.hpp"
#include "screens/practice_session/practice_session_summary.hpp"
#include "screens/practice_session/session_debrief_flow.hpp"
#include "screens/practice_session/tests/session_fixture.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"

namespace tarvello::app {
namespace {

using namespace session_testing;

// The page, graphic and summary tests loop over both modes; the German test passes dark by itself.
const tokens::ThemeMode kGalleryModes[] = {tokens::ThemeMode::light, tokens::ThemeMode::dark};

QString galleryModeName(tokens::ThemeMode mode) {
    return mode == tokens::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The file name is made of the given name, the theme and the window's current width, so
// "summary-plain" in dark at 480 becomes summary-plain-dark-480.png. Height is not part of it: two
// shots that agree in name, theme and width overwrite each other, so whatever else differs, such
// as the progress, has to be in `name`.
void saveSessionShot(QWidget& w, const QString& name, tokens::ThemeMode mode) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("practice_session"));
    // QPixmap::save creates no folders, so the directory has to exist first; mkpath also succeeds
    // when it is already there.
    QDir().mkpath(dir);
    const QString path =
        QDir(dir).filePath(QStringLiteral("%1-%2-%3.png").arg(name, galleryModeName(mode)).arg(w.width()));
    // The check is that the picture was written, not what it looks like. A failed save is reported
    // and the remaining shots are still taken.
    EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
}

// Stops the running entrances under `root` and draws its pages at `t`.
void holdDebriefAt(QWidget* root, double t) {
    // Animations stop first, so no later tick of an entrance can move a page off the progress set
    // below.
    for (auto* a : root->findChildren<QVariantAnimation*>()) a->stop();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        auto* page = dynamic_cast<DebriefPage*>(w);
        if (!page) continue;
        // Stopping an animation leaves its last value in place. An effect or margin caught midway
        // would still show in the shot, so both are reset before the progress is set.
        page->setGraphicsEffect(nullptr);
        page->setContentsMargins(0, 0, 0, 0);
        page->setProgress(t);
    }
    // The changed margins reach the children through posted layout events, and handling those can
    // post more, hence several passes before the window is grabbed.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Fills the facts for one named scenario; a name that matches no branch gets the "solid" facts.
// Fields a branch leaves alone keep the defaults of SessionDebriefFacts, which is how "unscored"
// comes to have credited attempts and no score. The fixed seed keeps whatever is drawn from it the
// same from run to run.
SessionDebriefFacts galleryFacts(const char* scenario) {
    SessionDebriefFacts f;
    f.canTryAgain = true;
    f.seed = 424242;
    const std::string s = scenario;
    if (s == "flawless") {
        f.credited = f.passed = f.scored = 5;
        f.averageScore = 96;
        f.bestScore = 99;
        f.bestTarget = "grenouille";
        f.spokenSeconds = 75;
        // The three path_xp lines add up to 30 + 10 + 20 = 60; the crystal is a separate kind of
        // reward and shares its reason with the last of them.
        f.rewardLines = {{"path_xp", 30, "session_completed"},
                         {"path_xp", 10, "first_session_today"},
                         {"path_xp", 20, "daily_goal_reached"},
                         {"crystal", 1, "daily_goal_reached"}};
        f.multiplier = 1.5;
        f.streakDays = 4;
        f.firstSessionToday = true;
        f.dailyGoalReached = true;
        f.todayMinutes = 16;
        f.dailyTargetMinutes = 15;
        // No other scenario sets a sitting.
        f.sitting = DebriefSitting{1, 4};
    } else if (s == "rough") {
        // One more credited than scored, so this scenario covers a session in which an attempt
        // counted without getting a score: 6 credited, 5 scored, 2 of them passed.
        f.credited = 6;
        f.passed = 2;
        f.scored = 5;
        f.close = 1;
        f.averageScore = 58;
        f.bestScore = 91;
        f.bestTarget = "rue";
        f.spokenSeconds = 42;
        f.rewardLines = {{"path_xp", 12, "session_completed"}};
        f.streakDays = 3;
        f.firstSessionToday = true;
    } else if (s == "unscored") {
        f.credited = 4;
    } else {  // solid
        // A middling session without reward lines, streak or daily goal, for the debrief with
        // those facts left at their defaults.
        f.credited = f.scored = 3;
        f.passed = 2;
        f.averageScore = 78;
    }
    // Derived from the credited count after the branches, so a new scenario cannot set the two at
    // odds.
    f.counted = f.credited > 0;
    return f;
}

// Indexed by the integer value of DebriefScreenKind, so the names must stand in the order of the
// enumerators. A kind added to the enum needs its name here too, or the lookup reads past the end
// of the array.
const char* kPageKindNames[] = {"verdict", "breakdown", "reward", "streak", "sitting", "milestone", "close"};

// A rough session's pages in a German window at phone width, to look at the translated buttons and tiles.
TEST(PracticeSessionGallery, ARoughSessionInGermanAtPhoneWidth) {
    const SessionDebriefFacts facts = galleryFacts("rough");
    const std::vector<DebriefScreen> pages = composeDebrief(facts);
    // Each page gets a fresh window and flow and is reached by advancing from the first: page 2
    // takes two advances. Since i stops at the last page, advance() is never called on that page,
    // where it would run the primary action instead of turning a page.
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        SessionWindow window(nullptr, {390, 844}, tokens::ThemeMode::dark, u"de");
        auto* flow = new SessionDebriefFlow(facts, pages, {});
        window.root->setLayout(new QVBoxLayout);
        window.root->layout()->addWidget(flow);
        for (int k = 0; k < i; ++k) flow->advance();
        test_wait::waitForRest();
        // Runs after the window has come to rest, so the pages have been built and laid out by the
        // time their progress is fixed.
        holdDebriefAt(&window, 1.0);
        saveSessionShot(window,
                        QStringLiteral("page-rough-%1-de")
                            .arg(QString::fromLatin1(kPageKindNames[static_cast<int>(pages[i].kind)])),
                        tokens::ThemeMode::dark);
    }
}

// Takes eight pictures of a page: two themes, two sizes and two progress values. The size is
// missing from the name built here because saveSessionShot appends the width, and the two sizes
// differ in width.
TEST(PracticeSessionGallery, EveryDebriefPageWideAndNarrow) {
    for (tokens::ThemeMode mode : kGalleryModes) {
        for (QSize size : {QSize(1280, 860), QSize(390, 844)}) {
            for (const char* scenario : {"flawless", "rough", "unscored", "solid"}) {
                const SessionDebriefFacts facts = galleryFacts(scenario);
                std::vector<DebriefScreen> pages = composeDebrief(facts);
                // Goes in as the second page, which relies on composeDebrief having returned at
                // least one. The flow takes the list as given, so the added page is reached by
                // advancing like the others.
                if (std::string(scenario) == "unscored")  // the unscored breakdown, shown on its own
                    pages.insert(pages.begin() + 1,
                                 DebriefScreen{DebriefScreenKind::breakdown, DebriefBand::unscored});
                for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
                    for (double t : {0.5, 1.0}) {
                        SessionWindow window(nullptr, size, mode);
                        auto* flow = new SessionDebriefFlow(facts, pages, {});
                        window.root->setLayout(new QVBoxLayout);
                        window.root->layout()->addWidget(flow);
                        for (int k = 0; k < i; ++k) flow->advance();
                        test_wait::waitForRest();
                        // The entrance has already run to its end here; the half-way picture comes
                        // from setting the progress back to 0.5.
                        holdDebriefAt(&window, t);
                        // The first arg() fills the scenario and the page kind, the second the
                        // progress. Comparing t with 1.0 is exact because both values come
                        // straight from the list of literals above.
                        const QString name =
                            QStringLiteral("page-%1-%2-t%3")
                                .arg(QString::fromLatin1(scenario),
                                     QString::fromLatin1(kPageKindNames[static_cast<int>(pages[i].kind)]))
                                .arg(t == 1.0 ? QStringLiteral("100") : QStringLiteral("050"));
                        saveSessionShot(window, name, mode);
                    }
                }
            }
        }
    }
}

TEST(PracticeSessionGallery, EveryGraphicHalfWayAndAtTheEnd) {
    for (tokens::ThemeMode mode : kGalleryModes) {
        for (double t : {0.5, 1.0}) {
            // The layout hands the graphic to the window, which deletes it at the end of the call,
            // so a caller must pass a newly made widget each time.
            const auto shoot = [&](const QString& name, QWidget* graphic, QSize box) {
                SessionWindow window(nullptr, box, mode);
                window.root->setLayout(new QVBoxLayout);
                window.root->layout()->addWidget(graphic);
                // Only a DebriefGraphicView takes a progress; another widget would be shot in
                // whatever state it rests in, under both names.
                if (auto* view = dynamic_cast<DebriefGraphicView*>(graphic)) view->setProgress(t);
                test_wait::waitForRest();
                saveSessionShot(window, name + (t == 1.0 ? QStringLiteral("-t100") : QStringLiteral("-t050")),
                                mode);
            };
            shoot("graphic-score-ring", new DebriefScoreRing({87, kDebriefGreen}), {320, 240});
            // The caption agrees with the ring: 3 of 5 is 60 percent.
            shoot("graphic-score-ring-caption",
                  new DebriefScoreRing({60, kDebriefAmber, QStringLiteral("3/5")}), {320, 240});
            shoot("graphic-tally", new DebriefTally({.passed = 2, .close = 1, .scored = 5, .credited = 6}),
                  {420, 140});
            // All counts are zero, the input for which a share of the total has nothing to divide
            // by.
            shoot("graphic-tally-empty",
                  new DebriefTally({.passed = 0, .close = 0, .scored = 0, .credited = 0}), {420, 80});
            shoot("graphic-xp-burst", new DebriefXpBurst({60, 1}), {360, 240});
            shoot("graphic-sitting-track", new DebriefSittingTrack({2, 4}), {420, 80});
            shoot("graphic-streak-flame", new DebriefStreakFlame(12), {280, 240});
            // The last three badges name a third config value, a dark colour; the first four leave
            // it at its default.
            const std::pair<const char*, DebriefBadge::Config> badges[] = {
                {"mic-off", {DebriefGlyph::micOff, kDebriefGrey}},
                {"hearing-off", {DebriefGlyph::hearingOff, kDebriefGrey}},
                {"check", {DebriefGlyph::check, kDebriefGreen}},
                {"voice-settings", {DebriefGlyph::voiceSettings, kDebriefBlue}},
                {"replay", {DebriefGlyph::replay, kDebriefAmber, kDebriefDarkAmber}},
                {"clock", {DebriefGlyph::clock, kDebriefAmber, kDebriefDarkAmber}},
                {"trending-up", {DebriefGlyph::trendingUp, kDebriefGreen, kDebriefDarkGreen}},
            };
            for (const auto& [name, config] : badges)
                shoot(QStringLiteral("graphic-badge-") + QString::fromLatin1(name), new DebriefBadge(config),
                      {260, 240});
            auto* confetti = new DebriefConfetti(424242, 40);
            // The 500 by 340 window leaves 10 pixels on each side of this minimum for the layout's
            // margins.
            confetti->setMinimumSize(480, 320);
            shoot("graphic-confetti", confetti, {500, 340});
        }
    }
}

TEST(PracticeSessionGallery, TheSummaryWithAndWithoutRewards) {
    const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    for (tokens::ThemeMode mode : kGalleryModes) {
        for (bool rewarded : {true, false}) {
            SessionWindow window(nullptr, {480, 360}, mode);
            // Built anew for each picture because it is moved into the summary below. The plain
            // variant leaves subhead and rewards unset and keeps the headline.
            PracticeSessionSummary::Config c;
            c.headline = QStringLiteral("4 of 5 landed");
            if (rewarded) {
                c.subhead = QStringLiteral("One more pass and the last one is yours.");
                c.rewards = practiceRewardsFor(*texts, 1, 45);
            }
            // A callback that does nothing, since calling an empty std::function would throw.
            c.onDone = [] {};
            window.root->setLayout(new QVBoxLayout);
            window.root->layout()->addWidget(new PracticeSessionSummary(std::move(c), window.root));
            test_wait::waitForRest();
            saveSessionShot(
                window, rewarded ? QStringLiteral("summary-rewards") : QStringLiteral("summary-plain"), mode);
        }
    }
}

}  // namespace
}  // namespace tarvello::app
