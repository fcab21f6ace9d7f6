// The practice streak in the running application under Xvfb, over a real learner database in three
// time zones (New York, Tokyo, Kolkata): with takes on the two days before today and none today,
// the sidebar's workspace chip and Home's streak card say 2 at 1600 px and the phone header's language
// row and Home say 2 at 390 px; after one more take today every one of them says 3. The streak is
// counted in the learner's local days, so the UTC date (a day ahead in Tokyo's morning, a day
// behind in New York's evening) never shows. Screenshots of the sidebar at 1600 px and of the
// phone header at 390 px go to screenshots/streak.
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

class StreakInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(StreakInTheApp, EveryPlaceShowsTheRunOfLocalDaysTodayCanExtend) {
    const QByteArray zoneId(GetParam());
    const QTimeZone zone(zoneId);
    ASSERT_TRUE(zone.isValid()) << "time zone data lacks " << zoneId.constData();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-streak-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    {
        PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
    }
    // Noon of the two local days before today.
    const QDateTime now = QDateTime::currentDateTime().toTimeZone(zone);
    const QDate today = now.date();
    for (int ago : {1, 2})
        ASSERT_TRUE(wholeapp::seedTake(root.filePath("data"),
                                       QDateTime(today.addDays(-ago), QTime(12, 0), zone),
                                       "seeded-" + std::to_string(ago)));

    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QString label = QString::fromLatin1(zoneId).section(QLatin1Char('/'), -1).toLower();
    env.insert("TZ", QString::fromLatin1(zoneId));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("streak.json"));
    const auto launch = [&](int streak, const QString& when) {
        env.insert("E2E_STREAK", QString::number(streak));
        env.insert("E2E_THEME", label + QLatin1Char('-') + when);
        return wholeapp::launchSelf(env, root.filePath("streak.json"), root.filePath("data"), 200'000);
    };
    const auto everyPlaceShows = [](const wholeapp::Launch& l, int streak) {
        const QJsonObject seen = l.result.value("seen").toObject();
        EXPECT_TRUE(seen.value("sidebar").toString().contains(QStringLiteral("%1-DAY STREAK").arg(streak)))
            << wholeapp::why(l);
        for (const char* home : {"home1600", "home390"})
            EXPECT_EQ(seen.value(QLatin1String(home)).toString(), QString::number(streak))
                << home << ": " << wholeapp::why(l);
        EXPECT_TRUE(
            seen.value("phoneHeader").toString().startsWith(QString::number(streak) + QLatin1Char(' ')))
            << wholeapp::why(l);
        EXPECT_EQ(l.result.value("shots").toArray().size(), 2) << wholeapp::why(l);
    };

    {
        SCOPED_TRACE("no take today yet");
        const wholeapp::Launch l = launch(2, QStringLiteral("before"));
        ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
        ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
        everyPlaceShows(l, 2);
    }
    // One take today: a few seconds ago, or just after local midnight when the day is younger.
    const QDateTime midnight(today, QTime(0, 0), zone);
    const QDateTime taken = std::max(midnight.addSecs(1), QDateTime::currentDateTime().addSecs(-5));
    ASSERT_TRUE(wholeapp::seedTake(root.filePath("data"), taken, "today"));
    {
        SCOPED_TRACE("a take today");
        const wholeapp::Launch l = launch(3, QStringLiteral("after"));
        ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
        ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
        everyPlaceShows(l, 3);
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
