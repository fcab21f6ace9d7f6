// Record pressed while the engine still warms, in the running application under Xvfb: engined
// starts late (a wrapper waits before it runs the real program), the learner opens the capture
// destination at once and presses Record. The take waits behind the warm-up blocker, whose tips
// take turns beside the checklist, and records once the engine is warm. The test side reads the
// App's log: the blocker was shown for the capture and closed to proceed before the count-in.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;

// A shown widget of that name in any window (the blocker is a dialog of its own).
QWidget* anywhere(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (top->objectName() == name) return top;
        for (QWidget* w : top->findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
    }
    return nullptr;
}

void tap(QWidget* w) {
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// ---------------------------------------------------------------------------------------
// The launched side.

class WarmupDriver : public wholeapp::StepDriver {
  public:
    explicit WarmupDriver(QWidget* window) : StepDriver(window, QStringLiteral("warmup")) {
        window_->resize(1600, 900);
        steps_ = {
            {"home", [] { return anywhere("nav-capture") != nullptr; }, [] { tap(anywhere("nav-capture")); },
             120'000},
            {"ready",
             [] {
                 auto* record = qobject_cast<QAbstractButton*>(anywhere("capture-ready-prompt-record"));
                 return record && record->isEnabled();
             },
             [] { tap(anywhere("capture-ready-prompt-record")); }},
            {"blocker", [] { return anywhere("warmup-blocker") && anywhere("warmup-tip"); },
             [this] {
                 shoot("blocker-1600");
                 // The narrow window: the blocker over the phone layout.
                 window_->resize(390, 844);
             }},
            {"blocker-390", [this] { return window_->width() <= 400 && anywhere("warmup-blocker"); },
             [this] {
                 shoot("blocker-390");
                 window_->resize(1600, 900);
             }},
            // Warm, the blocker lets the take through: it counts in and records.
            {"recording", [] { return !anywhere("warmup-blocker") && anywhere("capture-recording-body"); },
             [this] {
                 shoot("recording-1600");
                 finish(QString());
             },
             180'000},
        };
    }
};

// ---------------------------------------------------------------------------------------
// The test side.

TEST(CaptureWarmup, RecordPressedWhileTheEngineWarmsWaitsBehindTheBlockerThenRecords) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-warmup-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true}});
    // engined that starts late: the engine is still warming when Record is pressed.
    const QString late = root.filePath("late-engined");
    {
        QFile script(late);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsleep 12\nexec \"" + qEnvironmentVariable("TV_ENGINED_PROGRAM").toUtf8() +
                     "\" \"$@\"\n");
        script.close();
        ASSERT_TRUE(
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    tarvello::host::testing::PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_warmup")));
    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), late, QString());
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    env.insert("PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG"));
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("warmup.json"));
    env.insert("E2E_THEME", "light");
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("warmup.json"), root.filePath("data"), 240'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("shots").toArray().size(), 3) << wholeapp::why(l);
    // The capture asked the gate, which proceeded, before its count-in opened the microphone.
    const qsizetype shown = l.log.indexOf(QStringLiteral("engine.warmup.blocking-sheet-shown"));
    const qsizetype gate = l.log.indexOf(QStringLiteral("engine.readiness.gate.shown surface=capture"));
    const qsizetype closed =
        l.log.indexOf(QStringLiteral("engine.readiness.gate.closed surface=capture proceed=true"));
    const qsizetype counted = l.log.indexOf(QStringLiteral("countin.complete"));
    EXPECT_GE(shown, 0) << wholeapp::why(l);
    EXPECT_GT(gate, shown) << wholeapp::why(l);
    EXPECT_GT(closed, gate) << wholeapp::why(l);
    EXPECT_GT(counted, closed) << wholeapp::why(l);
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<WarmupDriver>(window); });
}
