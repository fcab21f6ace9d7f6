// The update gate on a fake clock: retries while the check is unavailable, a required
// update that cannot be dismissed, and download addresses opened only for http(s).
#include "screens/gates/update_gate.hpp"
#include "gates_fixture.hpp"
#include "widgets/tv_dialog.hpp"

#include <QAbstractButton>

namespace tarvello::app {
namespace {

using namespace testing;

QFuture<void> failing(const char* what) {
    QPromise<void> p;
    p.start();
    p.setException(std::make_exception_ptr(std::runtime_error(what)));
    p.finish();
    return p.future();
}

class UpdateGateTest : public ::testing::Test {
  protected:
    DesktopUpdateGate* make(QString feed = {}) {
        DesktopUpdateGate::Env env;
        env.check = [this] {
            ++checks;
            return QtFuture::makeReadyFuture(answer);
        };
        env.openUrl = [this](const QString& url) {
            opened << url;
            return QtFuture::makeReadyFuture(true);
        };
        env.runInAppUpdate = [](const QString&) { return failing("sparkle_unavailable"); };
        env.feedUrl = feed;
        env.currentLabel = "1.4.2+87";
        env.clock = &clock;
        env.log = &log;
        return window.hold(new DesktopUpdateGate(env, new QWidget, &window));
    }
    GateWindow window{{900, 700}};
    FakeClock clock;
    CaptureLog log;
    DesktopUpdateResult answer;
    int checks = 0;
    QStringList opened;
};

TEST_F(UpdateGateTest, ThreeUnavailableChecksSixSecondsApartThenItWaits) {
    answer.status = DesktopUpdateStatus::unavailable;
    make();
    EXPECT_EQ(checks, 1);
    clock.advance(5999);
    settle();
    EXPECT_EQ(checks, 1);
    clock.advance(1);
    settle();
    EXPECT_EQ(checks, 2);
    clock.advance(6000);
    settle();
    EXPECT_EQ(checks, 3);
    clock.advance(60000);
    settle();
    EXPECT_EQ(checks, 3);
}

TEST_F(UpdateGateTest, ARequiredUpdateCannotBeDismissed) {
    answer.status = DesktopUpdateStatus::updateAvailable;
    answer.required = true;
    answer.latestVersion = "1.5.0";
    DesktopUpdateGate* gate = make();
    ASSERT_NE(gate->dialog(), nullptr);
    EXPECT_FALSE(gate->dialogDismissible());
    EXPECT_EQ(find<QAbstractButton>(gate->dialog(), "update-later"), nullptr);
    EXPECT_NE(find<QAbstractButton>(gate->dialog(), "update-check-again"), nullptr);
    EXPECT_EQ(log.snapshot().first().event, "desktop.update.check");
}

TEST_F(UpdateGateTest, DownloadAddressesOpenOnlyForHttpAndAFailedInAppUpdateFallsBack) {
    answer.status = DesktopUpdateStatus::current;
    DesktopUpdateGate* gate = make();
    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://x.example/a", "", "https://"}) {
        DesktopUpdateResult r;
        r.downloadUrl = QString::fromLatin1(refused);
        gate->update(r);
    }
    settle();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
    DesktopUpdateResult ok;
    ok.downloadUrl = "https://tarvello.app/download";
    gate->update(ok);
    settle();
    EXPECT_EQ(opened, QStringList{"https://tarvello.app/download"});

    // The in-app updater fails: logged, the page opens instead, nothing escapes.
    DesktopUpdateGate* inApp = make("https://tarvello.app/releases/stable/appcast.xml");
    inApp->update(ok);
    settle();
    EXPECT_EQ(opened.size(), 2);
    bool logged = false;
    for (const CaptureLogEntry& e : log.snapshot())
        logged = logged || e.event == "desktop.update.inapp.failed";
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace tarvello::app
