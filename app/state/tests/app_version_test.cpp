/*
 * Checks the version record together with the setup history that stores it, the machine facts map
 * and the device tier lookup. The version is process-wide and keeps the first value it is given,
 * so the order of tests in this program matters. The device tests hold both ends of a local
 * channel pair: a handler on the host end answers, and the detector on the app end hands back a
 * future that a helper drives by processing events.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>

#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "state/app_version.hpp"
#include "state/machine_info.hpp"
#include "state/setup_history.hpp"

namespace tarvello::app {
namespace {

// The fallback record holds only until a version is stored, so this comes first.
TEST(AppVersionAndSetupHistory, FallbackThenStoredVersion) {
    EXPECT_EQ(AppVersion::current().diaryTag(), "0.0.0+dev");
    EXPECT_EQ(AppVersion::current().crashReportRelease(), "quindle@0.0.0+dev");

    MemoryPrefs prefs;
    SetupHistory history(prefs);
    history.load();
    EXPECT_EQ(history.context(), WarmupContext::firstInstall);

    AppVersion::initWith({"tarvello", "1.4.2", "87", "org.tarvello"});
    AppVersion::initWith({"other", "9", "9", "x"});  // only the first is kept
    history.markCompleted();
    // The tag joins version and build with "+", so "1.4.2" and "87" are stored as "1.4.2+87"; had
    // the second initWith won, it would read "9+9".
    EXPECT_EQ(prefs.text("setup.lastCompletedVersion.v1"), "1.4.2+87");
    EXPECT_EQ(history.context(), WarmupContext::returning);
    history.markCompleted();
    EXPECT_EQ(prefs.writes, 1);  // equal tag: nothing written

    // Any stored tag that differs from the current "1.4.2+87" counts as an update.
    EXPECT_EQ(SetupHistory::contextFor(QString("1.4.1+80")), WarmupContext::afterUpdate);

    // A failed read must not count as loaded, or the second load would skip the tag that is
    // readable by then.
    MemoryPrefs broken;
    broken.failReads = true;
    SetupHistory retried(broken);
    retried.load();  // swallowed
    broken.failReads = false;
    broken.setText("setup.lastCompletedVersion.v1", "1.4.1+80");
    retried.load();  // tried again
    EXPECT_EQ(retried.context(), WarmupContext::afterUpdate);
}

TEST(AppVersionDisplay, Table) {
    // The build takes the third place: "1.4.2" with "87" shows 1.4.87, and a missing minor number
    // becomes 0, as in 2.0.5. An empty build leaves the version as written, while "0" still counts
    // as a build.
    const std::tuple<QString, QString, QString> cases[] = {
        {"1.4.2", "87", "1.4.87"}, {"2", "5", "2.0.5"}, {"2", "", "2"}, {"3.1", "0", "3.1.0"}};
    for (const auto& [version, build, shown] : cases)
        EXPECT_EQ((AppVersion{"n", version, build, "b"}.displayVersion()), shown) << version.toStdString();
}

TEST(MachineInfo, KeysInOrder) {
    // The order can be tested because ordered_json keeps insertion order; plain json would sort
    // "cores" first.
    const nlohmann::ordered_json info = machineInfoMap();
    std::vector<std::string> keys;
    for (const auto& [key, value] : info.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"os", "osVersion", "cores", "locale"}));
    EXPECT_EQ(info["os"], "linux");
    EXPECT_GE(info["cores"].get<int>(), 1);
}

DeviceTierInfo detected(DeviceTierDetector& detector) {
    QFuture<DeviceTierInfo> f = detector.detect();
    // Bounded, so an endless wait cannot hide in this loop. An exception stored in the future is
    // rethrown by result(), which the EXPECT_THROW below relies on.
    for (int i = 0; i < 100 && !f.isFinished(); ++i) QCoreApplication::processEvents();
    return f.result();
}

TEST(DeviceTier, HostAnswersKeptOnce) {
    channels::LocalMessengerPair pair;
    const channels::MethodChannel host(pair.host(), "com.orvandel.quindle.stream/control");
    int calls = 0;
    QVariant answer =
        QVariantMap{{"model", "ThinkPad X1"}, {"memoryBytes", qint64(17179869184)}, {"processorCount", 8}};
    // The handler captures `answer` by reference, so assigning to it later changes the next reply.
    host.setMethodCallHandler([&](const channels::MethodCall& call, const channels::MethodResult& result) {
        ++calls;
        EXPECT_EQ(call.method, "deviceInfo");
        result.success(answer);
    });
    DeviceTierDetector detector(pair.app());
    const DeviceTierInfo info = detected(detector);
    EXPECT_EQ(info.model, "ThinkPad X1");
    EXPECT_EQ(info.memoryBytes, 17179869184);
    EXPECT_EQ(detected(detector), info);
    EXPECT_EQ(calls, 1);
    // processorCount was in the answer but is not part of the payload.
    EXPECT_EQ(info.toPayload().dump(),
              R"({"device_tier":"desktop","device_model":"ThinkPad X1","device_memory_bytes":17179869184})");

    // A wrong answer fails and is not kept; the next call asks again.
    answer = QStringLiteral("nonsense");
    DeviceTierDetector second(pair.app());
    EXPECT_THROW(detected(second), std::runtime_error);
    answer = QVariantMap{{"model", 5}};
    // A map with a field of the wrong type is still an answer: the bad model is dropped and
    // nothing is thrown.
    EXPECT_EQ(detected(second), DeviceTierInfo{});
    EXPECT_EQ(calls, 3);
}

TEST(DeviceTier, NoHandlerOrChannelErrorGivesNoFacts) {
    channels::LocalMessengerPair pair;
    DeviceTierDetector missing(pair.app());
    const DeviceTierInfo none = detected(missing);
    EXPECT_EQ(none, DeviceTierInfo{});
    // Unknown facts are left out of the payload instead of being sent as empty or zero.
    EXPECT_EQ(none.toPayload().dump(), R"({"device_tier":"desktop"})");

    const channels::MethodChannel host(pair.host(), "com.orvandel.quindle.stream/control");
    host.setMethodCallHandler([](const channels::MethodCall&, const channels::MethodResult& result) {
        result.error("BROKEN", "no");
    });
    DeviceTierDetector failing(pair.app());
    EXPECT_EQ(detected(failing), DeviceTierInfo{});
}

}  // namespace
}  // namespace tarvello::app
