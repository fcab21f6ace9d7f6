// The small capture controls: the text-size stepper, the sub-score bar, the bottom transport
// row, the microphone pill's label and dot, and its device watch over scripted listings.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPromise>
#include <QTest>

#include <deque>

#include "texts_of.hpp"
#include "widgets/take_summary/capture_controls.hpp"

namespace tarvello::app {
namespace {

TEST(ReadingTextSizeControlView, StepsFromTheRoundedScale) {
    struct Case {
        double scale;
        const char* percent;
        std::optional<double> down, up;  // none: that button is disabled
    };
    const Case cases[] = {
        {1.04, "100%", 0.9, 1.1},         {0.6, "60%", std::nullopt, 0.7},  {0.55, "60%", std::nullopt, 0.7},
        {1.8, "180%", 1.7, std::nullopt}, {2.5, "180%", 1.7, std::nullopt}, {std::nan(""), "100%", 0.9, 1.1},
    };
    for (const Case& c : cases) {
        std::vector<double> proposed;
        ReadingTextSizeControl control(
            {c.scale, [&](double v) { proposed.push_back(v); }, true, std::nullopt, "menu-reading-text"});
        auto* pct = testing_support::textNamed(&control, "menu-reading-text-scale");
        ASSERT_NE(pct, nullptr);
        EXPECT_EQ(pct->config().text, c.percent) << c.scale;
        auto* minus = control.findChild<QAbstractButton*>("menu-reading-text-decrease");
        auto* plus = control.findChild<QAbstractButton*>("menu-reading-text-increase");
        ASSERT_TRUE(minus && plus);
        EXPECT_EQ(minus->isEnabled(), c.down.has_value()) << c.scale;
        EXPECT_EQ(plus->isEnabled(), c.up.has_value()) << c.scale;
        minus->click();
        plus->click();
        std::vector<double> expected;
        if (c.down) expected.push_back(*c.down);
        if (c.up) expected.push_back(*c.up);
        ASSERT_EQ(proposed.size(), expected.size()) << c.scale;
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(proposed[i], expected[i], 1e-9) << c.scale;
    }
    ReadingTextSizeControl bare({1.0, {}, false, QString("Read"), "reading-text"});
    EXPECT_EQ(bare.findChild<QWidget*>("reading-text-scale"), nullptr);
    EXPECT_TRUE(testing_support::textsUnder(&bare).contains("Read"));
}

TEST(SubScoreBarView, FillAndColourByScore) {
    SubScoreBar over({"Pronunciation", 130});
    EXPECT_DOUBLE_EQ(over.fillFraction(), 1.0);
    EXPECT_EQ(over.kindColour(), 0xFF16D488u);
    EXPECT_DOUBLE_EQ(SubScoreBar({"x", -5}).fillFraction(), 0.0);
    EXPECT_DOUBLE_EQ(SubScoreBar({"x", 42}).fillFraction(), 0.42);
    EXPECT_EQ(SubScoreBar({"x", 42}).kindColour(), 0xFFFF5B5Bu);
    SubScoreBar none({"x", std::nullopt, "%", "Median of your per-word scores"});
    EXPECT_DOUBLE_EQ(none.fillFraction(), 0.0);
    EXPECT_EQ(none.toolTip(), "Median of your per-word scores");
}

TEST(CaptureBottomActionsView, BusyDisablesEverythingButKeepsTheAutoStopState) {
    int pauses = 0, stops = 0;
    std::optional<bool> autoStop;
    CaptureBottomActions::Config c{false,
                                   false,
                                   false,
                                   "Pause",
                                   "Stop",
                                   true,
                                   true,
                                   true,
                                   [&](bool v) { autoStop = v; },
                                   [&] { ++pauses; },
                                   [&] { ++stops; }};
    CaptureBottomActions idle(c);
    auto* toggle = idle.findChild<QAbstractButton*>("capture-bottom-auto-stop-toggle");
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    idle.findChild<QAbstractButton*>("capture-recording-bottom-pause")->click();
    idle.findChild<QAbstractButton*>("capture-recording-bottom-stop")->click();
    EXPECT_EQ(autoStop, false);  // the opposite of the enabled state
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(stops, 1);

    c.busy = true;
    CaptureBottomActions busy(c);
    for (const char* key : {"capture-bottom-auto-stop-toggle", "capture-recording-bottom-pause",
                            "capture-recording-bottom-stop"})
        EXPECT_FALSE(busy.findChild<QAbstractButton*>(key)->isEnabled()) << key;
    EXPECT_TRUE(busy.findChild<QAbstractButton*>("capture-bottom-auto-stop-toggle")->isChecked());

    c.busy = false;
    c.onAutoStopChanged = {};
    c.showPause = false;
    CaptureBottomActions noToggle(c);
    EXPECT_FALSE(noToggle.findChild<QAbstractButton*>("capture-bottom-auto-stop-toggle")->isEnabled());
    EXPECT_EQ(noToggle.findChild<QAbstractButton*>("capture-recording-bottom-pause"), nullptr);
}

TEST(MicPillLabel, StatusThenOpenedThenStoredThenDefault) {
    using S = MicInputStatusSnapshot;
    const QString def = "System default";
    EXPECT_EQ(micPillLabel(S{MicInputStatus::ok, "USB Mic", {}, "Opened"}, "Stored", def), "USB Mic");
    EXPECT_EQ(micPillLabel(S{MicInputStatus::ok, {}, {}, "Opened"}, "Stored", def), "Opened");
    EXPECT_EQ(micPillLabel(S{}, QString(" Stored "), def), " Stored ");
    EXPECT_EQ(micPillLabel(S{}, QString("   "), def), def);
    EXPECT_EQ(micPillLabel(S{}, std::nullopt, def), def);
    EXPECT_EQ(micPillDotColour(MicInputStatus::stale), 0xFFF0B429u);
    EXPECT_EQ(micPillDotColour(MicInputStatus::openFailed), 0xFFFF5B5Bu);
    EXPECT_EQ(micPillDotColour(MicInputStatus::permissionDenied), 0xFFFF5B5Bu);
    EXPECT_EQ(micPillDotColour(MicInputStatus::systemDefault), 0xFF16D488u);
}

AudioInputDevice device(const char* id, const char* label) {
    return {id, label, AudioInputDeviceKind::unknown, {}};
}

using Listing = std::optional<QList<AudioInputDevice>>;

// A stored choice, the listings each check gets in turn, and what was announced.
struct Scripted {
    std::optional<QString> id, name;
    std::deque<Listing> listings;
    QStringList notices;
    std::vector<std::function<void()>> actions, expire;
    QList<int> closed;  // the notices the watcher closed, by index
    int clears = 0;
    std::shared_ptr<QPromise<Listing>> held;  // when set, the listing waits

    MicPillServices services() {
        MicPillServices s;
        s.loadDevices = [this] {
            if (held) return held->future();
            Listing l = listings.empty() ? Listing{} : listings.front();
            if (!listings.empty()) listings.pop_front();
            return QtFuture::makeReadyFuture(l);
        };
        s.storedId = [this] { return id; };
        s.storedName = [this] { return name; };
        s.setMicDevice = [this](const std::optional<QString>& i, const std::optional<QString>& n) {
            ++clears;
            id = i;
            name = n;
            return QtFuture::makeReadyFuture();
        };
        s.showNotice = [this](const QString& m, const QString&, std::function<void()> onAction,
                              std::function<void()> onClosed) {
            notices << m;
            actions.push_back(std::move(onAction));
            expire.push_back(std::move(onClosed));
            const int index = static_cast<int>(notices.size()) - 1;
            return std::function<void()>([this, index] { closed << index; });
        };
        return s;
    }
};

void settle(QFuture<void> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(MicRouteWatcherChecks, FirstCheckIsSilentTheNextAnnouncesTheDisconnect) {
    Scripted s{
        "usb-1", "USB Mic", {QList{device("builtin", "Built-in")}, QList{device("builtin", "Built-in")}}};
    QWidget host;
    MicRouteWatcher w(s.services(), &host);
    settle(w.check(false));
    EXPECT_TRUE(s.notices.isEmpty());
    EXPECT_EQ(s.clears, 0);
    EXPECT_EQ(s.id, "usb-1");
    settle(w.check(true));
    EXPECT_EQ(s.notices, QStringList{"USB Mic disconnected — using system default"});
    EXPECT_EQ(s.clears, 1);
    EXPECT_EQ(s.id, std::nullopt);
    EXPECT_EQ(micInputStatus().value().status, MicInputStatus::stale);
    EXPECT_EQ(micInputStatus().value().message, "USB Mic · disconnected");
    EXPECT_FALSE(w.busy());
}

TEST(MicRouteWatcherChecks, FailedOrEmptyListingsNeverClearTheChoice) {
    const Listing present = QList{device("usb-1", "USB Mic")};
    Scripted s{"usb-1", "USB Mic", {present, Listing{}, QList<AudioInputDevice>{}, present}};
    QWidget host;
    MicRouteWatcher w(s.services(), &host);
    settle(w.check(false));
    for (int i = 0; i < 3; ++i) settle(w.check(true));
    EXPECT_EQ(s.clears, 0);
    EXPECT_EQ(s.id, "usb-1");
    EXPECT_TRUE(s.notices.isEmpty()) << s.notices.join('|').toStdString();  // the device never "reconnected"
    EXPECT_EQ(w.knownDeviceIds(), QSet<QString>{"usb-1"});
}

TEST(MicRouteWatcherChecks, ConnectionsAndNamelessChoices) {
    // Two new devices at once: the last one in list order is named.
    Scripted s{
        std::nullopt,
        std::nullopt,
        {QList{device("a", "A")}, QList{device("a", "A"), device("b", "Headset"), device("c", "Webcam")},
         QList{device("a", "A"), device("b", "Headset"), device("c", "Webcam")}}};
    QWidget host;
    MicRouteWatcher w(s.services(), &host);
    settle(w.check(false));
    settle(w.check(true));
    settle(w.check(true));
    EXPECT_EQ(s.notices, QStringList{"Webcam connected"});

    // A chosen microphone without a stored name is announced by its id; an empty listing at
    // the first check does not count as the first check.
    Scripted n{
        "usb-9", std::nullopt, {QList<AudioInputDevice>{}, QList{device("a", "A")}, QList{device("a", "A")}}};
    MicRouteWatcher v(n.services(), &host);
    settle(v.check(false));
    settle(v.check(true));
    EXPECT_TRUE(n.notices.isEmpty());
    settle(v.check(true));
    EXPECT_EQ(n.notices, QStringList{"usb-9 disconnected — using system default"});
}

TEST(MicRouteWatcherChecks, ACheckWhileBusyIsDropped) {
    Scripted s{std::nullopt, std::nullopt, {}};
    s.held = std::make_shared<QPromise<Listing>>();
    s.held->start();
    QWidget host;
    MicRouteWatcher w(s.services(), &host);
    auto first = w.check(false);
    EXPECT_TRUE(w.busy());
    EXPECT_TRUE(w.check(true).isFinished());  // dropped, not queued
    s.held->addResult(Listing{QList{device("a", "A")}});
    s.held->finish();
    settle(first);
    EXPECT_FALSE(w.busy());
    EXPECT_EQ(w.knownDeviceIds(), QSet<QString>{"a"});
}

TEST(MicRouteWatcherChecks, ANewNoticeReplacesTheOldOneAndAnExpiredOneIsLeftAlone) {
    Scripted s{std::nullopt,
               std::nullopt,
               {QList{device("a", "A")}, QList{device("a", "A"), device("b", "B")},
                QList{device("a", "A"), device("b", "B"), device("c", "C")}}};
    int sheets = 0;
    auto services = s.services();
    services.openSheet = [&] { ++sheets; };
    QWidget host;
    auto* w = new MicRouteWatcher(services, &host);
    settle(w->check(false));
    settle(w->check(true));
    settle(w->check(true));
    ASSERT_EQ(s.notices, (QStringList{"B connected", "C connected"}));
    EXPECT_EQ(s.closed, QList<int>{0});  // the first closed at once for the second
    s.actions[1]();
    EXPECT_EQ(sheets, 1);
    s.expire[0]();  // the replaced notice going away changes nothing
    s.expire[1]();  // the shown one timed out
    w->closeNotice();
    EXPECT_EQ(s.closed, QList<int>{0});
}

TEST(CaptureMicPillView, ReturningToTheForegroundChecksAndAnnounces) {
    setMicInputStatus({});
    Scripted s{std::nullopt,
               std::nullopt,
               {QList{device("a", "A")}, QList{device("a", "A"), device("h", "Headset")}}};
    CaptureMicPill pill(s.services(), nullptr, 3'600'000);  // no poll during the test
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.notices.isEmpty());
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);  // leaving is not a check
    // Asserts that nothing happens (leaving is no check): a fixed wait.
    QTest::qWait(20);
    EXPECT_TRUE(s.notices.isEmpty());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QTRY_COMPARE_WITH_TIMEOUT(s.notices.size(), 1, 2000);
    EXPECT_EQ(s.notices[0], "Headset connected");
}

TEST(CaptureMicPillView, FirstCheckAtStartThenPollsAnnounce) {
    setMicInputStatus({});
    Scripted s{"usb-1", "USB Mic", {QList{device("builtin", "B")}, QList{device("builtin", "B")}}};
    int sheets = 0;
    auto services = s.services();
    services.openSheet = [&] { ++sheets; };
    CaptureMicPill pill(services, nullptr, 20);
    EXPECT_EQ(pill.objectName(), "capture-mic-pill");
    EXPECT_EQ(pill.labelText(), "System default");
    EXPECT_TRUE(s.notices.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(s.notices.size(), 1, 2000);
    EXPECT_EQ(s.notices[0], "USB Mic disconnected — using system default");
    EXPECT_EQ(pill.labelText(), "USB Mic");  // the stale status names the vanished device
    EXPECT_EQ(pill.dotColour(), 0xFFF0B429u);
    pill.resize(pill.sizeHint());
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_EQ(sheets, 1);
    setMicInputStatus({});
}

}  // namespace
}  // namespace tarvello::app
