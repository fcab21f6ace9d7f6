// The in-app reminder in the running application under Xvfb, light and dark: with reminders on
// and the reminders' clock started an hour before the final reminder's hour (18:00) and moved on
// to it once the home screen is up and in front, the card comes up over the home screen at 18:00,
// stays over it in a narrow window and goes with "Later". Screenshots of the card wide and narrow
// go to screenshots/reminders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
using namespace tarvello::app;

// The launched side: home, in front, the clock moved on to 18:00, the card, the card narrow,
// "Later".
class ReminderCardDriver : public wholeapp::StepDriver {
  public:
    explicit ReminderCardDriver(QWidget* window) : StepDriver(window, QStringLiteral("reminders")) {
        window_->resize(1280, 860);
        // In front: the card only comes up while the application is.
        window_->activateWindow();
        steps_ = {
            {"home", [this] { return wholeapp::shownNamed(window_, "home-shell") != nullptr; },
             [this] { window_->activateWindow(); }, 90'000},
            // The card only comes up while the App is in front, and a return to the front plans
            // the day again: the clock moves once both are behind.
            {"in-front",
             [] { return QGuiApplication::applicationState() == Qt::ApplicationActive && clockControl(); },
             [] {
                 const QDate day =
                     QDateTime::fromString(qEnvironmentVariable("TARVELLO_REMINDER_CLOCK"), Qt::ISODate)
                         .date();
                 clockControl()->setProperty("advanceTo", QDateTime(day, QTime(18, 0)));
             }},
            {"card", [this] { return card() != nullptr; },
             [this] {
                 said_ = card()->accessibleDescription();
                 shoot("card-1280");
                 window_->resize(390, 844);
             },
             120'000, 0},
            {"narrow", [this] { return card() && window_->width() <= 400; },
             [this] {
                 shoot("card-390");
                 if (QWidget* later = wholeapp::shownNamed(window_, "in-app-reminder-card.later"))
                     QTest::mouseClick(later, Qt::LeftButton);
             },
             20'000, 0},
            {"dismissed", [this] { return card() == nullptr; }, [this] { finish({}); }},
        };
    }

  protected:
    QJsonObject result() const override { return {{"said", said_}}; }

  private:
    static QObject* clockControl() {
        return QCoreApplication::instance()->findChild<QObject*>(QStringLiteral("reminder-clock"),
                                                                 Qt::FindDirectChildrenOnly);
    }
    QWidget* card() const { return wholeapp::shownNamed(window_, "in-app-reminder-card"); }
    QString said_;
};

class ReminderCardInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(ReminderCardInTheApp, TheFinalReminderComesUpOverTheHomeScreenAtItsHour) {
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-reminders-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.themeMode", theme},
                                            {"onboarding.remindersEnabled", true},
                                            {"notifications.streakRemindersEnabled", true}});
    // The reminders' day starts an hour before the final reminder at 18:00 (the default hour),
    // so that no start is slow enough to pass it before the home screen is up.
    const QDateTime start(QDate::currentDate(), QTime(17, 0));
    env.insert("TARVELLO_REMINDER_CLOCK", start.toString(Qt::ISODate));
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("reminders.json"));
    env.insert("E2E_THEME", theme);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("reminders.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("said").toString().startsWith("Next nudge · 18:00: ")) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("shots").toArray().size(), 2) << wholeapp::why(l);
}

INSTANTIATE_TEST_SUITE_P(Themes, ReminderCardInTheApp, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<ReminderCardDriver>(window);
    });
}
