// The practice streak in the running application under Xvfb, over a real learner database in three
// time zones (New York, Tokyo, Kolkata): with takes on the two days before today and none today,
// the sidebar's workspace chip and Home's streak card say 2 at 1600 px and the phone header's language
// row and Home say 2 at 390 px; after one more take today every one of them says 3. The streak is
// counted in the learner's local days, so the UTC date (a day ahead in Tokyo's morning, a day
// behind in New York's evening) never shows. Screenshots of the sidebar at 1600 px and of the
// phone header at 390 px go to screenshots/streak. A run of 75 days reads 75 in each place, and a
// library that cannot be read shows no streak.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include "services/prefs/preference_store.hpp"
#include "startup/tests/seeded_takes.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/settled_result.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;

// ---------------------------------------------------------------------------------------
// The launched side.

class StreakDriver : public wholeapp::StepDriver {
  public:
    explicit StreakDriver(QWidget* window)
        : StepDriver(window, QStringLiteral("streak")), streak_(qEnvironmentVariable("E2E_STREAK")) {
        wholeapp::resizeOnScreen(window_, 1600, 1000);
        // "none": a library that cannot be read; the sidebar names the language and no count.
        if (streak_ == QLatin1String("none")) {
            const auto noCount = [this] {
                const QString line = textOf("active-workspace-streak");
                return line.contains(QStringLiteral("FROM")) && !line.contains(QStringLiteral("-DAY STREAK"));
            };
            steps_ = {
                {"wide", noCount,
                 [this] {
                     read("sidebar", "active-workspace-streak");
                     shoot("unreadable-sidebar-1600");
                     window_->resize(390, 844);
                 },
                 60'000},
                {"narrow", [this] { return window_->width() <= 400; },
                 [this] {
                     read("phoneHeader", "language-status-streak-text");
                     shoot("unreadable-phone-header-390");
                     finish({});
                 },
                 60'000},
            };
            return;
        }
        steps_ = {
            {"wide",
             [this] {
                 return shows("active-workspace-streak", streak_ + QStringLiteral("-")) && homeShows();
             },
             [this] {
                 read("sidebar", "active-workspace-streak");
                 read("home1600", "home-streak-number");
                 shoot("sidebar-1600");
                 window_->resize(390, 844);
             },
             60'000},
            {"narrow",
             [this] {
                 return window_->width() <= 400 && shows("language-status-streak-text", streak_) &&
                        homeShows();
             },
             [this] {
                 read("phoneHeader", "language-status-streak-text");
                 read("home390", "home-streak-number");
                 shoot("phone-header-390");
                 finish({});
             },
             60'000},
        };
    }

  protected:
    QJsonObject result() const override {
        QJsonObject out{{"seen", seen_}};
        for (const char* name :
             {"active-workspace-streak", "home-streak-number", "language-status-streak-text"})
            out.insert(QStringLiteral("last-") + QString::fromLatin1(name), textOf(name));
        return out;
    }

  private:
    // What the widget reads out: its own name and those of the texts under it.
    QString textOf(const char* name) const {
        QWidget* w = wholeapp::shownNamed(window_, QString::fromLatin1(name));
        if (!w) return {};
        QStringList texts{w->accessibleName()};
        texts << wholeapp::textsUnder(w);
        return texts.join(QLatin1Char('|'));
    }
    bool shows(const char* name, const QString& part) const { return textOf(name).contains(part); }
    // Home's streak card: its number alone.
    bool homeShows() const { return textOf("home-streak-number") == streak_; }
    void read(const char* key, const char* name) { seen_.insert(QString::fromLatin1(key), textOf(name)); }

    QString streak_;
    QJsonObject seen_;
};

// ---------------------------------------------------------------------------------------
// The test side.

// A learner's machine in `zone`: German speaker reading American English, onboarding done, the
// takes seeded by the test; each launch runs the app once and reads what it showed.
struct StreakWorld {
    explicit StreakWorld(const QByteArray& zoneId)
        : zone(zoneId), root(QDir::tempPath() + QStringLiteral("/tarvello-streak-XXXXXX")) {
        env = wholeapp::launchEnvironment(root.path(), display.display(),
                                          qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
        ready = zone.isValid() && !display.display().isEmpty() && root.isValid() &&
                wholeapp::seedLocalModels(
                    root.path(),
                    tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")));
        PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
        const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
        label = QString::fromLatin1(zoneId).section(QLatin1Char('/'), -1).toLower();
        env.insert("TZ", QString::fromLatin1(zoneId));
        env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
        env.insert("E2E_RESULT", root.filePath("streak.json"));
    }
    // Noon of each local day `ago` days before today.
    bool seedDaysAgo(int from, int to) {
        const QDate today = QDateTime::currentDateTime().toTimeZone(zone).date();
        for (int ago = from; ago <= to; ++ago)
            if (!wholeapp::seedTake(root.filePath("data"), QDateTime(today.addDays(-ago), QTime(12, 0), zone),
                                    "seeded-" + std::to_string(ago)))
                return false;
        return true;
    }
    wholeapp::Launch launch(const QString& streak, const QString& when) {
        env.insert("E2E_STREAK", streak);
        env.insert("E2E_THEME", label + QLatin1Char('-') + when);
        return wholeapp::launchSelf(env, root.filePath("streak.json"), root.filePath("data"), 200'000);
    }

    QTimeZone zone;
    wholeapp::PrivateDisplay display;
    QTemporaryDir root;
    QProcessEnvironment env;
    QString label;
    bool ready = false;
};

void everyPlaceShows(const wholeapp::Launch& l, int streak) {
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const QJsonObject seen = l.result.value("seen").toObject();
    EXPECT_TRUE(seen.value("sidebar").toString().contains(QStringLiteral("%1-DAY STREAK").arg(streak)))
        << wholeapp::why(l);
    for (const char* home : {"home1600", "home390"})
        EXPECT_EQ(seen.value(QLatin1String(home)).toString(), QString::number(streak))
            << home << ": " << wholeapp::why(l);
    EXPECT_TRUE(seen.value("phoneHeader").toString().startsWith(QString::number(streak) + QLatin1Char(' ')))
        << wholeapp::why(l);
    EXPECT_EQ(l.result.value("shots").toArray().size(), 2) << wholeapp::why(l);
}

class StreakInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(StreakInTheApp, EveryPlaceShowsTheRunOfLocalDaysTodayCanExtend) {
    StreakWorld world{QByteArray(GetParam())};
    ASSERT_TRUE(world.ready) << "time zone data, Xvfb or the local models are missing";
    ASSERT_TRUE(world.seedDaysAgo(1, 2));
    {
        SCOPED_TRACE("no take today yet");
        everyPlaceShows(world.launch(QStringLiteral("2"), QStringLiteral("before")), 2);
    }
    // One take today: a few seconds ago, or just after local midnight when the day is younger.
    const QDateTime midnight(QDateTime::currentDateTime().toTimeZone(world.zone).date(), QTime(0, 0),
                             world.zone);
    const QDateTime taken = std::max(midnight.addSecs(1), QDateTime::currentDateTime().addSecs(-5));
    ASSERT_TRUE(wholeapp::seedTake(world.root.filePath("data"), taken, "today"));
    {
        SCOPED_TRACE("a take today");
        everyPlaceShows(world.launch(QStringLiteral("3"), QStringLiteral("after")), 3);
    }
}

// 75 unbroken days read 75 in the sidebar, on Home's card and in the phone header: the run past the
// streak's first 60-day window is counted whole. Then the library is damaged: the sidebar names the
// language and shows no count rather than "0-DAY STREAK".
TEST(StreakOfALongRun, SeventyFiveDaysReadSeventyFiveAndAnUnreadableLibraryShowsNoStreak) {
    StreakWorld world{QByteArrayLiteral("America/New_York")};
    ASSERT_TRUE(world.ready) << "time zone data, Xvfb or the local models are missing";
    ASSERT_TRUE(world.seedDaysAgo(1, 75));
    {
        SCOPED_TRACE("75 days");
        everyPlaceShows(world.launch(QStringLiteral("75"), QStringLiteral("75-days")), 75);
    }
    {
        const QString file = world.root.filePath(QStringLiteral("data/tarvello/") + AppDatabase::fileName());
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(8192, '\x5a'));
        damaged.close();
        SCOPED_TRACE("an unreadable library");
        const wholeapp::Launch l = world.launch(QStringLiteral("none"), QStringLiteral("unreadable"));
        ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
        const QString sidebar = l.result.value("seen").toObject().value("sidebar").toString();
        EXPECT_TRUE(sidebar.contains(QStringLiteral("FROM GERMAN"))) << wholeapp::why(l);
        EXPECT_FALSE(sidebar.contains(QStringLiteral("DAY STREAK"))) << wholeapp::why(l);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, StreakInTheApp,
                         ::testing::Values("America/New_York", "Asia/Tokyo", "Asia/Kolkata"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name =
                                 QString::fromLatin1(info.param).section('/', -1).toStdString();
                             return name;
                         });

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<StreakDriver>(window); });
}
