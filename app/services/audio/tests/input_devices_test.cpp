#include "services/audio/audio_input_devices.hpp"

#include "audio_fixture.hpp"

namespace tarvello::app {
namespace {

using namespace testing;
using K = AudioInputDeviceKind;
using R = channels::MethodResponse;

AudioInputDevice dev(const QString& id, const QString& label, K kind = K::unknown) {
    return AudioInputDevice{id, label, kind, {}};
}

QVariantList hostReplyOfFive() {
    return {QVariantMap{{"uid", "A"}, {"label", "Mic"}}, QVariantMap{{"id", "A"}, {"label", "Other"}},
            QVariantMap{{"id", ""}, {"label", "Blank"}}, QVariant("text"), QVariantMap{{"id", "B"}}};
}

TEST(AudioInputDevices, HostRepliesParseIntoDevices) {
    EXPECT_EQ(AudioInputDevices::parseNativeMacOsDevices(hostReplyOfFive()),
              (QList<AudioInputDevice>{dev("A", "Mic"), dev("B", "B")}));
    EXPECT_TRUE(AudioInputDevices::parseNativeMacOsDevices(QVariantMap{{"id", "A"}}).isEmpty());
    EXPECT_TRUE(AudioInputDevices::parseNativeMacOsDevices(QVariant()).isEmpty());
    // Numbers and null labels in their text form; the host's order stays.
    EXPECT_EQ(AudioInputDevices::parseNativeMacOsDevices(
                  QVariantList{QVariantMap{{"id", "z"}, {"label", QVariant()}}, QVariantMap{{"id", 7}}}),
              (QList<AudioInputDevice>{dev("z", ""), dev("7", "7")}));
}

TEST(AudioInputDevices, StoredChoiceResolvesByIdThenUniqueLabel) {
    const QList<AudioInputDevice> devices = {dev("usb-2", "USB Mic"), dev("hw:0", "Built-in"),
                                             dev("twin-1", "Twin"), dev("twin-2", "Twin")};
    struct Case {
        const char* name;
        QString id;
        std::optional<QString> label;
        std::optional<AudioInputDevice> expected;
    };
    const Case cases[] = {
        {"id match wins over label", "hw:0", QString("USB Mic"), dev("hw:0", "Built-in")},
        {"id is case-sensitive, label finds it", "HW:0", QString("Built-in"), dev("hw:0", "Built-in")},
        {"new id, same label", "usb-1", QString("USB Mic"), dev("usb-2", "USB Mic")},
        {"two devices of the label", "gone", QString("Twin"), std::nullopt},
        {"no label, no id match", "gone", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioInputDevices::resolveSelectedFromDevices(devices, c.id, c.label), c.expected);
    }
}

TEST(AudioInputDevices, HostListFirstRecorderListingAsFallback) {
    FakeHost host;
    FakeRecorder recorder;
    recorder.s->devices = QList<AudioInputDevice>{dev("qt-1", "Qt mic", K::usb)};
    const QString channel = AudioInputDevices::kEngineChannel;

    host.answer(channel, [](const channels::MethodCall&) { return R::success(hostReplyOfFive()); });
    EXPECT_EQ(await(AudioInputDevices::list(host.app(), recorder, true)),
              (QList<AudioInputDevice>{dev("A", "Mic"), dev("B", "B")}));
    EXPECT_EQ(host.calls.back().second.method, "listInputAudioDevices");
    // Without the flag the recorder lists, and the host is not asked.
    const std::size_t asked = host.calls.size();
    EXPECT_EQ(await(AudioInputDevices::list(host.app(), recorder, false)), *recorder.s->devices);
    EXPECT_EQ(host.calls.size(), asked);

    // An empty host list, a channel error and a missing handler all fall back.
    for (const R& reply : {R::success(QVariantList{}), R::failure("X", "broken"), R::notImplemented()}) {
        host.answer(channel, [reply](const channels::MethodCall&) { return reply; });
        EXPECT_EQ(await(AudioInputDevices::listForPicker(host.app(), recorder, true)), *recorder.s->devices);
        EXPECT_TRUE(await(AudioInputDevices::listNativeMacOsDevices(host.app())).isEmpty());
    }
    EXPECT_EQ(await(AudioInputDevices::list(nullptr, recorder, true)), *recorder.s->devices);
    recorder.s->devices.reset();
    EXPECT_THROW(await(AudioInputDevices::list(nullptr, recorder, true)), std::runtime_error);
}

// A screen left while the host still lists: its recorder is gone when the fallback is needed.
TEST(AudioInputDevices, FallbackOutlivesTheRecorderItWasAskedWith) {
    FakeHost host;
    auto recorder = std::make_unique<FakeRecorder>();
    recorder->s->devices = QList<AudioInputDevice>{dev("qt-1", "Qt mic", K::usb)};
    host.answer(AudioInputDevices::kEngineChannel,
                [](const channels::MethodCall&) { return R::success(QVariantList{}); });
    QFuture<QList<AudioInputDevice>> listed = AudioInputDevices::list(host.app(), *recorder, true);
    recorder.reset();
    EXPECT_EQ(await(listed), (QList<AudioInputDevice>{dev("qt-1", "Qt mic", K::usb)}));
}

TEST(AudioInputDevices, BluetoothInputs) {
    struct Case {
        AudioInputDevice device;
        bool bluetooth;
    };
    const Case cases[] = {
        {dev("x", "My AIRPODS Pro"), true},
        {dev("bluez_input.AA_BB_CC_DD_EE_FF.0", "Headset"), true},
        {dev("bluez_source.00_11", "Headset"), true},
        {dev("a4:83:e7:12:34:56:input", "Headset"), true},
        {dev("A4:83:E7:12:34:56", "Headset"), true},
        {dev("x", "Bluetooth hands-free"), true},
        {dev("x", "Jabra-tsco"), true},
        {dev("usb-1", "USB Audio"), false},
        {dev("a4:83:e7:12:34", "short address"), false},
        {dev("bluez_input.1", "AirPods", K::usb), false},
        {dev("x", "Studio mic", K::bluetoothA2dp), true},
        {dev("x", "Built-in", K::builtIn), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device.id.toStdString() + " " + c.device.label.toStdString());
        EXPECT_EQ(tvlIsBluetoothInput(c.device), c.bluetooth);
    }
    EXPECT_FALSE(tvlIsBluetoothInput(std::nullopt));

    // A known transport decides before the name does.
    AudioInputDeviceTransports::remember(dev("bluez_input.9", ""), AudioInputDeviceTransport::other);
    AudioInputDeviceTransports::remember(dev("", "  Desk Mic "), AudioInputDeviceTransport::bluetoothLe);
    EXPECT_FALSE(tvlIsBluetoothInput(dev("bluez_input.9", "x")));
    EXPECT_TRUE(tvlIsBluetoothInput(dev("y", "desk mic")));
    AudioInputDeviceTransports::forgetAll();
    EXPECT_TRUE(tvlIsBluetoothInput(dev("bluez_input.9", "x")));
}

}  // namespace
}  // namespace tarvello::app
