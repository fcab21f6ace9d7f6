// The home destination's cards in the running application under Xvfb, light and dark, over a
// real learner database holding a scored take of today, the day's practice and a running
// challenge: the workout hero card beside the growth panel with the challenge card under them;
// a tap on the rings pins their legend; a narrow window stacks the panel under the card; the
// hero card's start opens today's workout, and back home the expired challenge is settled as
// lost and a new one offered and taken: the stage of the path the learner stands on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "screens/home_dashboard/home_dashboard_logic.hpp"
#include "screens/home_dashboard/home_screen.hpp"
#include "services/activity/learner_activity.hpp"
#include "services/rewards/challenges.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;

QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// A shown widget of that name in a window other than `main` (a dialog), or that window itself.
QWidget* dialogNamed(QWidget* main, const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == main || !top->isVisible()) continue;
        if (top->objectName() == name) return top;
        if (QWidget* inner = visibleNamed(top, name)) return inner;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// The launched side.

class HomeCardsDriver : public wholeapp::StepDriver {
  public:
    explicit HomeCardsDriver(QWidget* window) : StepDriver(window, QStringLiteral("home")) {
        window_->resize(1280, 860);
        steps_ = {
            {"cards",
             [this] {
                 return shown("workout-hero-card") && shown("learning-growth-panel") &&
                        shown("challenge-card") &&
                        text("learning-growth-clarity-evidence") == u"1 scored take in the last 7 days" &&
                        shown("coach-rings") && growthUnderCalendar() && heroMinutesAsBody();
             },
             [this] {
                 shoot("wide-1280");
                 QWidget* rings = shown("coach-rings");
                 QTest::mouseClick(rings, Qt::LeftButton, {}, rings->rect().center());
             },
             120'000, 1500},
            {"legend", [this] { return shown("coach-rings-legend") != nullptr; },
             [this] {
                 shoot("legend-1280");
                 QWidget* rings = shown("coach-rings");
                 QTest::mouseClick(rings, Qt::LeftButton, {}, rings->rect().center());
             }},
            {"legend-closed", [this] { return !shown("coach-rings-legend"); },
             [this] { window_->resize(420, 860); }},
            {"narrow",
             [this] {
                 QWidget* hero = shown("workout-hero-card");
                 QWidget* growth = shown("learning-growth-panel");
                 return window_->width() <= 430 && hero && growth &&
                        growth->mapTo(window_, QPoint()).y() > hero->mapTo(window_, QPoint()).y();
             },
             [this] {
                 shoot("narrow-420");
                 // The rest of the narrow page, scrolled to the panel and the challenge.
                 if (QWidget* challenge = shown("challenge-card"))
                     if (auto* scroll =
                             qobject_cast<QScrollArea*>(visibleNamed(window_, "home-dashboard-scroll")))
                         scroll->ensureWidgetVisible(challenge);
             },
             20'000, 1200},
            {"narrow-scrolled", [] { return true; },
             [this] {
                 shoot("narrow-scrolled-420");
                 window_->resize(1280, 860);
             }},
        };
        if (qEnvironmentVariable("E2E_THEME") == u"light") addRoutes();
        steps_ += {
            {"wide-again", [this] { return window_->width() >= 1200 && shown("workout-hero-cta"); },
             [this] {
                 QWidget* cta = shown("workout-hero-cta");
                 QTest::mouseClick(cta, Qt::LeftButton, {}, cta->rect().center());
             },
             20'000, 1200},
            // Today's workout opens on its page above the home destination.
            {"workout", [this] { return !shown("workout-hero-card") && shown("workout-screen"); },
             [this] {
                 shoot("workout-1280");
                 click("nav-home");
             }},
            // Back home, the expired challenge is settled as lost, then a new one is offered: the
            // learner stands on the path, so its stage.
            {"settled", [this] { return shown("challenge-settled-lost") != nullptr; },
             [this] {
                 shoot("settled-lost-1280");
                 click("challenge-settled-close");
             },
             30'000, 900},
            {"offer", [this] { return shown("challenge-offer") && !shown("challenge-settled-lost"); },
             [this] {
                 shoot("offer-1280");
                 click("challenge-accept");
             },
             30'000, 900},
            {"accepted",
             [this] {
                 return !shown("challenge-offer") &&
                        text("challenge-card-goal") == u"Finish your current path stage this week." &&
                        text("challenge-card-days-left") == u"7 days left";
             },
             [this] {
                 shoot("accepted-1280");
                 finish({});
             },
             30'000, 900},
        };
    }

  private:
    // The home's routes, one tap each: a route chip opens today's workout on its block, "Read a
    // text" the script picker, the path's start its step; each comes back home.
    void addRoutes() {
        steps_ += {
            {"chip",
             [this] { return window_->width() >= 1200 && shown("workout-route") && firstChip() != nullptr; },
             [this] {
                 QWidget* chip = firstChip();
                 chip_ = chip->objectName().mid(QStringLiteral("workout-chip-").size());
                 QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
             },
             20'000, 1200},
            // The block's practice stands above the workout page.
            {"block",
             [this] {
                 QWidget* workout = window_->findChild<QWidget*>(QStringLiteral("workout-screen"));
                 return workout && !workout->isVisible() && !shown("home-screen");
             },
             [this] {
                 shoot("block-1280");
                 click("nav-home");
             },
             60'000, 2500},
        };
        addReturnHome("block");
        steps_ += {
            {"passage", [this] { return shown("home-action-passage") != nullptr; },
             [this] { click("home-action-passage"); }, 20'000, 900},
            {"picker", [this] { return dialogNamed(window_, QStringLiteral("script-picker")) != nullptr; },
             [this] {
                 shoot("picker-1280");
                 if (QWidget* picker = dialogNamed(window_, QStringLiteral("script-picker")))
                     QTest::keyClick(picker->window(), Qt::Key_Escape);
             },
             30'000, 1500},
            {"picker-closed",
             [this] {
                 return !dialogNamed(window_, QStringLiteral("script-picker")) && shown("home-screen");
             },
             [this] { click("curriculum-start-step"); }, 20'000, 900},
            {"path-step", [this] { return !shown("home-screen"); },
             [this] {
                 shoot("path-step-1280");
                 click("nav-home");
             },
             60'000, 2500},
        };
        addReturnHome("path-step");
    }
    // Back home from a practice page, through its leave question when it asks one.
    void addReturnHome(const QString& from) {
        steps_ += {
            {"home-from-" + from,
             [this] {
                 if (QWidget* leave = dialogNamed(window_, QStringLiteral("practice-leave-dialog")))
                     if (QWidget* go = visibleNamed(leave, QStringLiteral("practice-leave-dialog-confirm")))
                         QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
                 return shown("workout-hero-card") != nullptr;
             },
             [] {}, 30'000, 1200},
        };
    }
    // A chip after the first: the tapped block, not the plan's next one, opens.
    QWidget* firstChip() const {
        QWidget* route = shown("workout-route");
        if (!route) return nullptr;
        QList<QWidget*> chips;
        for (QWidget* w : route->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(QStringLiteral("workout-chip-"))) chips << w;
        return chips.size() >= 2 ? chips[1] : nullptr;
    }
    // From 960 the growth panel stands in the right column, under the streak calendar.
    bool growthUnderCalendar() const {
        QWidget* hero = shown("workout-hero-card");
        QWidget* growth = shown("learning-growth-panel");
        QWidget* calendar = shown("home-streak-panel");
        if (!hero || !growth || !calendar) return false;
        const QRect h(hero->mapTo(window_, QPoint()), hero->size());
        const QRect g(growth->mapTo(window_, QPoint()), growth->size());
        const QRect c(calendar->mapTo(window_, QPoint()), calendar->size());
        return g.left() >= h.right() && g.top() >= c.bottom() && qAbs(g.left() - c.left()) <= 2;
    }
    // The hero's minutes count today's practice as the home body does.
    bool heroMinutesAsBody() const {
        auto* home = dynamic_cast<HomeScreen*>(shown("home-screen"));
        if (!home || !home->data()) return false;
        const int minutes = minutesPracticedToday(home->data()->dashboard.activityByDay);
        return text("workout-hero-minutes").contains(QStringLiteral("%1 / 15 min").arg(minutes));
    }
    QJsonObject result() const override { return {{"chip", chip_}}; }
    QString chip_;
    QWidget* shown(const char* name) const { return visibleNamed(window_, QString::fromLatin1(name)); }
    void click(const char* name) {
        if (QWidget* w = shown(name)) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // The App's painted texts carry what they show as their accessible name.
    QString text(const char* name) const {
        QWidget* w = shown(name);
        return w ? w->accessibleName() : QString();
    }
};

// ---------------------------------------------------------------------------------------
// The test side.

// The guest's French database: a scored take ten minutes ago, a drill of today and a streak
// challenge that ran out yesterday unmet.
bool seedHome(const QString& dataHome) {
    const QString folder = QDir(dataHome).filePath("tarvello");
    QDir().mkpath(folder);
    std::shared_ptr<AppDatabase> db =
        e2e::settledResult(AppDatabase::openAt(QDir(folder).filePath(AppDatabase::fileName())));
    if (!db) return false;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    const QDateTime now = QDateTime::currentDateTime();
    Capture take;
    take.title = "Le petit prince";
    take.startedAt = now.toUTC().addSecs(-600);
    take.durationS = 14;
    take.score = 78;
    take.transcriptJson = "{}";
    take.workspaceId = "fr-fr";
    take.l1Code = "en";
    take.l2Code = "fr-FR";
    const bool took = e2e::settledResult(library->addCapture(take).then([](const Capture&) { return true; }));
    LearnerActivity drill;
    drill.activityKind = QStringLiteral("exercise");
    drill.source = QStringLiteral("sound_drill");
    drill.at = now.addSecs(-300);
    // A minute and a half: two minutes today, as the home body rounds.
    drill.seconds = 90;
    drill.spokenMs = 80'000;
    drill.items = 6;
    drill.tier = ExerciseTier::sound;
    drill.workspaceId = QStringLiteral("fr-fr");
    drill.l2Code = QStringLiteral("fr-FR");
    const bool practised = e2e::settledResult(
        library->insertUsageEvent("practice_activity", drill.at, "e2e", drill.toUsagePayload()).then([] {
            return true;
        }));
    ChallengeService challenges(*library, "guest", "fr-FR", "fr-fr");
    const bool challenged = e2e::settledResult(challenges.accept(now.toUTC().addDays(-8),
                                                                 {ChallengeKind::streakDays, 3, 7, 0}, 0))
                                .has_value();
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    return e2e::settle(closing, 60'000) && took && practised && challenged;
}

// The route choices made from the home's cards, as the App stored them.
std::vector<UsageEventRow> homeCardChoices(const QString& dataHome) {
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return {};
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    std::vector<UsageEventRow> out;
    for (const UsageEventRow& e : e2e::settledResult(
             library->queryUsageEvents(QDateTime::currentDateTimeUtc(), std::chrono::hours(24))))
        if (e.eventKind == "screen_visit" && e.payload && e.payload->count("action_id") &&
            e.payload->count("screen") && e.payload->count("source") &&
            e.payload->at("source") == "home_card")
            out.push_back(e);
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return out;
}

class HomeCardsInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(HomeCardsInTheApp, TheHeroCardAndGrowthPanelShowTheDayAndStartTheWorkout) {
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-home-XXXXXX"));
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
    ASSERT_TRUE(wholeapp::seedModels(manifest, root.filePath("home")));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true}, {"settings.themeMode", theme}});
    ASSERT_TRUE(seedHome(root.filePath("data")));

    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("home.json"));
    env.insert("E2E_THEME", theme);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("home.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const bool routes = theme == u"light";
    EXPECT_EQ(l.result.value("steps").toArray().size(), routes ? 18 : 10) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("shots").toArray().size(), routes ? 11 : 8) << wholeapp::why(l);
    if (!routes) return;
    // The tapped chip's block is the one that started, not the plan's first.
    const QString chip = l.result.value("chip").toString();
    ASSERT_FALSE(chip.isEmpty());
    EXPECT_TRUE(l.log.contains(QStringLiteral("workout.block.start block=") + chip + QLatin1Char(' ')))
        << wholeapp::why(l);
    // The taps were recorded as the home card's route choices, with the screens they name.
    QStringList choices;
    for (const UsageEventRow& e : homeCardChoices(root.filePath("data")))
        choices << QString::fromStdString(e.payload->at("action_id").get<std::string>() + ">" +
                                          e.payload->at("screen").get<std::string>());
    EXPECT_TRUE(choices.contains("passage>script_picker")) << choices.join(' ').toStdString();
    // The hero's "Start today's workout", as the companion card's Start records it.
    EXPECT_TRUE(choices.contains("workout>workout")) << choices.join(' ').toStdString();
    EXPECT_TRUE(choices.contains("path-step>curriculum_step")) << choices.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Themes, HomeCardsInTheApp, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<HomeCardsDriver>(window);
    });
}
