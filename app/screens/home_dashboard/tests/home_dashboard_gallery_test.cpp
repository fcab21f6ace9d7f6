// The home dashboard, light and dark, at 959 and 960 and a narrow window, into
// <build>/gallery/home/dashboard-<state>-<theme>-<width>.png: a new learner, a learner with a
// year of history, a failed load and the daily-goal dialog.
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "screens/home_dashboard/home_screen.hpp"
#include "screens/home_dashboard/tests/home_dashboard_fixture.hpp"
#include "tv_design_tokens/gallery_stage.hpp"

namespace tarvello::app {
namespace {

using namespace home_dashboard_testing;

const tokens::ThemeMode kModes[] = {tokens::ThemeMode::light, tokens::ThemeMode::dark};
const int kWidths[] = {959, 960, 420};

QString fileFor(const QString& name, tokens::ThemeMode mode, int width) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("home"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("dashboard-%1-%2-%3.png")
                                  .arg(name, mode == tokens::ThemeMode::dark ? "dark" : "light")
                                  .arg(width));
}

// Steps that read nothing: the gallery shows its records through showRecord.
HomeLoadSteps quietSteps(bool fail) {
    HomeLoadSteps s;
    s.openLibrary = [fail] {
        return fail ? QtFuture::makeExceptionalFuture<HomeLoadSteps::Library>(
                          std::make_exception_ptr(std::runtime_error("database disk image is malformed")))
                    : QtFuture::makeExceptionalFuture<HomeLoadSteps::Library>(
                          std::make_exception_ptr(std::runtime_error("held")));
    };
    return s;
}

void shoot(const QString& name, const std::optional<HomeDashboard>& dashboard, bool goalDialog = false,
           QStringView locale = u"en", const QList<int>& widths = {std::begin(kWidths), std::end(kWidths)}) {
    const QDateTime now = QDateTime::currentDateTime();
    for (tokens::ThemeMode mode : kModes)
        for (int width : widths) {
            DashWindow window({width, 900}, mode, locale);
            HomeScreen::Env env;
            env.steps = quietSteps(!dashboard);
            env.featureEnabled = [](const QString& f) { return f == u"library.textbooks"; };
            Notifier<std::int64_t> revision{0}, economy{0};
            env.libraryRevision = &revision;
            env.economyRevision = &economy;
            auto* screen = new HomeScreen(std::move(env), &window);
            screen->setGeometry(0, 0, width, 900);
            screen->show();
            waitFor([&] { return screen->loadsInFlight() == 0; });
            if (dashboard) {
                HomeScreenData d;
                d.workspace = ActiveWorkspace::defaultWorkspace();
                d.dashboard = *dashboard;
                d.textbook = randomCuratedTextbook();
                if (goalDialog) {
                    d.dashboard.activityByDay.erase(d.dashboard.activityByDay.begin());
                    d.dashboard.activityByDay.push_back(practiceDay(now, 0, 2, 14 * 60 / 2));
                }
                screen->showRecord(d);
                if (goalDialog) {
                    d.dashboard.activityByDay.back() = practiceDay(now, 0, 3, 15 * 60 / 3);
                    screen->showRecord(d);
                    waitFor([&] { return screen->actionPlan() && screen->actionPlan()->celebrationOpen(); });
                    // Asserts that nothing happens (the picture is of the burst mid-flight: the time is the
                    // picture's): a fixed wait.
                    waitFor([] { return false; }, 500);  // the burst mid-flight
                }
            }
            // The whole body, as long as it is.
            const int tall = dashboard && !goalDialog
                                 ? std::max(900, screen->bodyContent()->sizeHint().height() +
                                                     screen->header()->sizeHint().height() + 40)
                                 : 900;
            window.resize(width, tall);
            screen->setGeometry(0, 0, width, tall);
            for (int i = 0; i < 6; ++i) settle();
            QWidget* shot = &window;
            if (goalDialog)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == u"daily-goal-dialog" && w->isVisible()) shot = w;
            EXPECT_TRUE(shot->grab().save(fileFor(name, mode, width))) << name.toStdString();
            if (goalDialog)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == u"daily-goal-dialog") w->close();
            settle();
        }
}

TEST(HomeDashboardGallery, NewLearner) {
    shoot(QStringLiteral("new"), HomeDashboard{});
}

TEST(HomeDashboardGallery, AYearOfHistory) {
    shoot(QStringLiteral("year"), yearOfHistory(QDateTime::currentDateTime()));
}

// The counts and the date line where languages part ways: a streak of 21 days is "21 день"
// in Russian and "21 diena" in Lithuanian, the date German's "FREITAG, 1. JAN."; the twelve
// weeks' legend at a phone's width, the narrowest two columns and the widest.
TEST(HomeDashboardGallery, AYearOfHistoryInLanguagesThatCountOtherwise) {
    HomeDashboard year = yearOfHistory(QDateTime::currentDateTime());
    year.streak = 21;
    for (const char* locale : {"ru", "lt", "de", "ja"})
        shoot(QStringLiteral("year-") + QLatin1String(locale), year, false, QString::fromLatin1(locale),
              {390, 960, 1600});
}

TEST(HomeDashboardGallery, FailedLoad) {
    shoot(QStringLiteral("failed"), std::nullopt);
}

TEST(HomeDashboardGallery, DailyGoalDialog) {
    shoot(QStringLiteral("goal"), yearOfHistory(QDateTime::currentDateTime()), true);
}

}  // namespace
}  // namespace tarvello::app
