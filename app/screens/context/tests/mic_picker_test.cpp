// The microphone picker: the four-second listing, the switch (status before the write),
// the sheet's rows and meter, and the level smoothing.
#include "context_fixture.hpp"
#include "services/audio/mic_input_status.hpp"
#include "widgets/context/context_sheet.hpp"
#include "widgets/tv_text.hpp"

#include <QtEndian>

namespace tarvello::app {
namespace {

using namespace testing;

QByteArray pcm(std::initializer_list<qint16> samples) {
    QByteArray out;
    for (qint16 s : samples) {
        char b[2];
        qToLittleEndian(s, b);
        out.append(b, 2);
    }
    return out;
}

TEST(MicPicker, AListingThatHangsOrFailsGivesAnEmptyListAfterFourSeconds) {
    FakeMic mic;
    mic.listing.reset();  // never answers
    auto hung = MicPicker::loadDevices(mic.env());
    mic.clock.advance(3999);
    EXPECT_FALSE(hung.isFinished());
    mic.clock.advance(1);
    ASSERT_TRUE(hung.isFinished());
    EXPECT_TRUE(hung.result().isEmpty());
    mic.hung.back().resolve({device("usb-1", "USB Mic")});  // the late answer changes nothing
    EXPECT_TRUE(hung.result().isEmpty());

    mic.listingFails = true;
    EXPECT_TRUE(await(MicPicker::loadDevices(mic.env())).isEmpty());
    mic.listingFails = false;
    mic.listing = QList<AudioInputDevice>{device("usb-1", "USB Mic")};
    EXPECT_EQ(await(MicPicker::loadDevices(mic.env())).size(), 1);
    EXPECT_EQ(mic.clock.pendingTimers(), 0u) << "an answered listing cancels its time-out";
}

TEST(MicPicker, SelectPublishesTheStatusBeforeWritingTheChoice) {
    std::vector<std::pair<MicInputStatusSnapshot, std::optional<QString>>> writes;
    MicSelectionStore store{{}, {}, [&](const std::optional<QString>& id, const std::optional<QString>&) {
                                writes.emplace_back(micInputStatus().value(), id);
                                return QtFuture::makeReadyFuture();
                            }};
    setMicInputStale("old");
    await(MicPicker::select(device("usb-1", "USB Mic"), store));
    await(MicPicker::select(std::nullopt, store));
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].first.status, MicInputStatus::ok);
    EXPECT_EQ(writes[0].first.deviceLabel, std::optional<QString>("USB Mic"));
    EXPECT_EQ(writes[0].second, std::optional<QString>("usb-1"));
    EXPECT_EQ(writes[1].first.status, MicInputStatus::systemDefault);
    EXPECT_EQ(writes[1].second, std::nullopt);

    const QList<AudioInputDevice> list = {device("a", "First"), device("a", "Second")};
    EXPECT_EQ(MicPicker::deviceForId(list, "a").label, "First");
    EXPECT_EQ(MicPicker::deviceForId(list, "zz"),
              (AudioInputDevice{"zz", "zz", AudioInputDeviceKind::unknown, {}}));
}

TEST(MicPicker, LevelsAreSmoothedAndAOneByteChunkChangesNothing) {
    SmoothedLevel level;
    level.feed(pcm({16384, -16384}));  // rms 0.5
    EXPECT_NEAR(level.level().value(), 0.075, 1e-9);
    level.feed(QByteArray(1, '\x7f'));
    EXPECT_NEAR(level.level().value(), 0.075, 1e-9);
    level.feed(pcm({16384, -16384}));
    EXPECT_NEAR(level.level().value(), 0.075 * 0.85 + 0.075, 1e-9);
    level.reset();
    EXPECT_EQ(level.level().value(), 0.0);
}

struct SheetTest : ::testing::Test {
    StoreAccount acct;
    ContextWindow window;
    FakeMic mic;

    MicPickerSheet* open() {
        auto* sheet = new MicPickerSheet(*acct.store, mic.env(), {}, {}, &window);
        sheet->resize(400, 500);
        sheet->show();
        settle();
        return sheet;
    }
    QStringList rows(QWidget* sheet) {
        QStringList out;
        for (auto* w : sheet->findChildren<QWidget*>())
            if (w->objectName().startsWith("mic-sheet-device-") || w->objectName() == "mic-sheet-no-devices")
                if (!w->isHidden()) out << w->objectName();
        return out;
    }
    bool marked(QWidget* sheet, const QString& key) {
        auto* row = sheet->findChild<ContextSheetRow*>(key);
        return row && row->config().selected;
    }
};

TEST_F(SheetTest, AHungListingShowsNoDevicesAfterFourSecondsAndKeepsTheChoice) {
    await(acct.store->setMicDevice(QString("usb-1"), QString("USB Mic")));
    mic.listing.reset();
    auto* sheet = open();
    EXPECT_TRUE(sheet->loading());
    EXPECT_NE(sheet->findChild<QWidget*>("mic-sheet-loading"), nullptr);
    mic.clock.advance(4000);
    settle();
    EXPECT_FALSE(sheet->loading());
    EXPECT_EQ(rows(sheet), (QStringList{"mic-sheet-device-system-default", "mic-sheet-no-devices"}));
    EXPECT_TRUE(marked(sheet, "mic-sheet-device-system-default"));
    EXPECT_EQ(acct.store->micDeviceId.value(), std::optional<QString>("usb-1")) << "the stored choice stays";
    EXPECT_EQ(acct.store->micDeviceName.value(), std::optional<QString>("USB Mic"));
    // The meter runs on a placeholder of the stored device.
    ASSERT_FALSE(mic.meter->startedOn.empty());
    EXPECT_EQ(mic.meter->startedOn.back(), std::optional<QString>("usb-1"));

    // A later device event reloads the list; "now using" does not.
    mic.listing = QList<AudioInputDevice>{device("usb-1", "USB Mic"),
                                          device("bt-1", "Headset", AudioInputDeviceKind::bluetoothSco)};
    const int before = mic.listings;
    sheet->onRouteEvent({MicRouteEventKind::nowUsing});
    EXPECT_EQ(mic.listings, before);
    sheet->onRouteEvent({MicRouteEventKind::other});
    settle();
    EXPECT_EQ(mic.listings, before + 1);
    EXPECT_EQ(rows(sheet), (QStringList{"mic-sheet-device-system-default", "mic-sheet-device-usb-1",
                                        "mic-sheet-device-bt-1"}));
    EXPECT_TRUE(marked(sheet, "mic-sheet-device-usb-1"));
    EXPECT_EQ(sheet->findChild<ContextSheetRow*>("mic-sheet-device-bt-1")->config().subtitle, "Bluetooth");
}

TEST_F(SheetTest, PickingSwitchesAtOnceAndTheMeterFollows) {
    mic.listing = QList<AudioInputDevice>{device("usb-1", "USB Mic"), device("usb-2", "Desk Mic")};
    auto* sheet = open();
    EXPECT_TRUE(marked(sheet, "mic-sheet-device-system-default"));
    QTest::mouseClick(sheet->findChild<QWidget*>("mic-sheet-device-usb-2"), Qt::LeftButton);
    EXPECT_EQ(micInputStatus().value().status, MicInputStatus::ok) << "published before the write completes";
    ASSERT_TRUE(spinUntil([&] { return mic.meter->startedOn.back() == std::optional<QString>("usb-2"); }));
    settle();
    EXPECT_EQ(acct.store->micDeviceId.value(), std::optional<QString>("usb-2"));
    EXPECT_EQ(micInputStatus().value().status, MicInputStatus::ok);
    EXPECT_EQ(micInputStatus().value().deviceLabel, std::optional<QString>("Desk Mic"));
    EXPECT_TRUE(marked(sheet, "mic-sheet-device-usb-2"));
    EXPECT_EQ(mic.meter->startedOn.back(), std::optional<QString>("usb-2"));
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";

    QTest::mouseClick(sheet->findChild<QWidget*>("mic-sheet-device-system-default"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return mic.meter->startedOn.back() == std::nullopt; }));
    settle();
    EXPECT_EQ(acct.store->micDeviceId.value(), std::nullopt);
    EXPECT_EQ(acct.store->micDeviceName.value(), std::nullopt);
    EXPECT_EQ(micInputStatus().value().status, MicInputStatus::systemDefault);
    EXPECT_EQ(mic.meter->startedOn.back(), std::nullopt);
}

TEST_F(SheetTest, TheSheetOverTheWindowClosesForTheSettings) {
    mic.listing = QList<AudioInputDevice>{};
    int settings = 0;
    QFuture<void> shown = showMicPickerSheet(&window, *acct.store, mic.env(), [&] { ++settings; });
    settle();
    auto* row = window.findChild<QWidget*>("mic-sheet-open-settings");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    await(shown);
    settle();
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(window.findChild<ContextSheet*>(), nullptr);
}

// A sheet belongs to the widget that opened it: it closes, with no choice, when that widget is
// hidden with its layout or deleted with its screen, and on Escape; nothing is left over the window.
TEST_F(SheetTest, TheSheetClosesWithItsOpenerAndOnEscape) {
    mic.listing = QList<AudioInputDevice>{};
    const std::pair<const char*, std::function<void(QWidget*)>> cases[] = {
        {"the opener's layout goes", [](QWidget* opener) { opener->hide(); }},
        {"the opener is deleted", [](QWidget* opener) { delete opener; }},
        {"Escape", [this](QWidget*) { QTest::keyClick(window.findChild<ContextSheet*>(), Qt::Key_Escape); }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        QPointer<QWidget> opener = new QWidget(&window);
        opener->show();
        QFuture<void> shown = showMicPickerSheet(opener, *acct.store, mic.env(), {});
        settle();
        ASSERT_NE(window.findChild<ContextSheet*>(), nullptr);
        act(opener);
        settle();
        EXPECT_TRUE(shown.isFinished());
        EXPECT_EQ(window.findChild<ContextSheet*>(), nullptr);
        delete opener.data();
    }
}

}  // namespace
}  // namespace tarvello::app
