/*
 * Follows a stored microphone choice from the bare judgement against a device listing to its
 * effects on the store, the log and the shared input status. The judgement is tested alone as a
 * table; validation and the pick for a take then run over an in-memory store and scripted
 * listings. A choice is dropped only when a listing that names some device lacks it, since an
 * empty or failed listing proves nothing. The input status outlives a single call, so it is reset
 * wherever an earlier value could pass for a new result.
 */
#include "services/audio/mic_selection.hpp"

#include "audio_fixture.hpp"
#include "services/audio/mic_input_status.hpp"

namespace tarvello::app {
namespace {

using namespace testing;
using V = MicSelectionVerdict;

AudioInputDevice micDevice(const QString& id, const QString& label) {
    return AudioInputDevice{id, label, AudioInputDeviceKind::unknown, {}};
}

// A device is found by its identifier or by its label, and counts as present only if both agree.
// The pair usb-1 and USB Mic finds usb-2 by label, while hw:0 and Old name finds hw:0 by
// identifier; both are migrated, and the result carries the identifier and label from the listing.
// A missing stored label is filled in the same way.
TEST(MicSelection, JudgedAgainstTheListing) {
    const QList<AudioInputDevice> present = {micDevice("usb-2", "USB Mic"), micDevice("hw:0", "Built-in")};
    struct Case {
        const char* name;
        // An empty optional is a listing that failed, an empty list one that worked and found
        // nothing; both leave the choice unjudged.
        std::optional<QList<AudioInputDevice>> listing;
        std::optional<QString> id, label;
        MicSelectionJudgement expected;
    };
    const Case cases[] = {
        {"nothing stored", present, std::nullopt, std::nullopt, {V::systemDefault, std::nullopt}},
        {"same device", present, "hw:0", "Built-in", {V::present, micDevice("hw:0", "Built-in")}},
        {"new identifier", present, "usb-1", "USB Mic", {V::migrated, micDevice("usb-2", "USB Mic")}},
        {"renamed", present, "hw:0", "Old name", {V::migrated, micDevice("hw:0", "Built-in")}},
        {"no stored label", present, "hw:0", std::nullopt, {V::migrated, micDevice("hw:0", "Built-in")}},
        {"gone", present, "usb-9", "Headset", {V::gone, std::nullopt}},
        {"empty listing", QList<AudioInputDevice>{}, "usb-9", "Headset", {V::unjudged, std::nullopt}},
        {"failed listing", std::nullopt, "usb-9", "Headset", {V::unjudged, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judgeMicSelection(c.listing, c.id, c.label), c.expected);
    }
}

// The stored choice in memory, as the settings store keeps it.
struct Stored {
    std::optional<QString> id, label;
    int writes = 0;
    bool failWrites = false;
    // The functions read and write this object in place, so a second validation sees what the
    // first one wrote. They hold its address, so it must outlive the returned store.
    MicSelectionStore store() {
        return {[this] { return id; }, [this] { return label; },
                [this](const std::optional<QString>& i, const std::optional<QString>& l) {
                    // Counted before the failure branch, so this is the number of attempts; a
                    // failed write leaves the stored pair as it was.
                    ++writes;
                    if (failWrites)
                        return QtFuture::makeExceptionalFuture(
                            std::make_exception_ptr(std::runtime_error("disk full")));
                    id = i;
                    label = l;
                    QPromise<void> p;
                    p.start();
                    p.finish();
                    return p.future();
                }};
    }
};

struct ValidationTest : ::testing::Test {
    FakeHost host;  // no handler: the recorder lists
    std::shared_ptr<FakeRecorder::Shared> rec = std::make_shared<FakeRecorder::Shared>();
    // The clock always answers 0, which keeps real time out of the entries.
    CaptureLog log{[] { return std::int64_t{0}; }};
    PersistedMicSelection selection{host.app(), [this] { return std::make_unique<FakeRecorder>(rec); }, log};
    Stored stored{QString("usb-1"), QString("USB Mic")};
    // The log's snapshot has the newest entry first, so front() is the last event; the empty check
    // comes first because front() needs an entry.
    QString lastEvent() const { return log.snapshot().isEmpty() ? QString() : log.snapshot().front().event; }
};

TEST_F(ValidationTest, AnUnjudgedChoiceIsNeverCleared) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        rec->devices = fails ? std::nullopt : std::optional(QList<AudioInputDevice>{});
        // Clears the status left by the first pass, so the second has to set it again to meet the
        // same expectation.
        setMicInputSystemDefault();
        await(selection.validate(stored.store()));
        EXPECT_EQ(stored.writes, 0);
        EXPECT_EQ(stored.id, "usb-1");
        EXPECT_EQ(micInputStatus().value(),
                  (MicInputStatusSnapshot{MicInputStatus::unknown, "USB Mic", std::nullopt, std::nullopt}));
    }
    // One recorder for each of the two passes, disposed whether its listing failed or was merely
    // empty.
    EXPECT_EQ(rec->disposals, 2) << "every recorder made is disposed";
}

TEST_F(ValidationTest, GoneMigratedAndPresentDevices) {
    // Neither usb-1 nor USB Mic is in this listing, and the listing is not empty, so the choice is
    // gone and both stored fields are cleared.
    rec->devices = QList<AudioInputDevice>{micDevice("hw:0", "Built-in")};
    await(selection.validate(stored.store()));
    EXPECT_EQ(lastEvent(), "mic.selection.stale.boot");
    EXPECT_EQ(log.snapshot().front().data,
              (CaptureLogData{{"device_id", "usb-1"}, {"device_label", "USB Mic"}}));
    EXPECT_EQ(micInputStatus().value().status, MicInputStatus::stale);
    EXPECT_EQ(micInputStatus().value().message, "USB Mic · disconnected");
    EXPECT_EQ(stored.id, std::nullopt);
    EXPECT_EQ(stored.label, std::nullopt);

    // The first run emptied the store, so this one finds no choice and the stale status gives way
    // to the system default.
    await(selection.validate(stored.store()));
    EXPECT_EQ(micInputStatus().value().status, MicInputStatus::systemDefault);

    // The identifier hw:9 is not listed but the label Built-in is, so the choice moves to hw:0 and
    // the new identifier is stored.
    stored = Stored{QString("hw:9"), QString("Built-in")};
    await(selection.validate(stored.store()));
    EXPECT_EQ(lastEvent(), "mic.selection.migrated.boot");
    EXPECT_EQ(
        log.snapshot().front().data,
        (CaptureLogData{{"old_device_id", "hw:9"}, {"new_device_id", "hw:0"}, {"device_label", "Built-in"}}));
    EXPECT_EQ(stored.id, "hw:0");
    EXPECT_EQ(micInputStatus().value(),
              (MicInputStatusSnapshot{MicInputStatus::ok, "Built-in", std::nullopt, std::nullopt}));

    setMicInputSystemDefault();
    // The store now matches the listing exactly; a present device must refresh the status without
    // another write.
    const int writes = stored.writes;
    await(selection.validate(stored.store()));
    EXPECT_EQ(stored.writes, writes);
    EXPECT_EQ(micInputStatus().value().status, MicInputStatus::ok);

    // With no label to search by, this choice is gone and has to be cleared, which brings the
    // failing write into play. The error ends up in the log, and the awaited future still
    // completes normally.
    stored = Stored{QString("gone"), std::nullopt};
    stored.failWrites = true;
    await(selection.validate(stored.store()));
    EXPECT_EQ(lastEvent(), "mic.selection.validate.failed");
    EXPECT_EQ(log.snapshot().front().data, (CaptureLogData{{"err", "disk full"}}));
}

// What a take opens for each stored choice, and what the store keeps afterwards: a gone
// device records from the system default (opening it would fail the take) and drops the choice.
TEST(MicForTake, EachChoiceOpensItsDeviceOrTheSystemDefault) {
    const QList<AudioInputDevice> present = {micDevice("usb-2", "USB Mic"), micDevice("hw:0", "Built-in")};
    // The last two differ in timing: fails returns a future that holds an exception, throws raises
    // one before any future exists. Both must leave the choice standing.
    enum class Listing { present, empty, fails, throws };
    struct Case {
        const char* name;
        Listing listing;
        std::optional<QString> id, label;
        bool writable;
        // Empty means that the take opens the system default.
        std::optional<AudioInputDevice> opened;
        std::optional<QString> keptId, keptLabel;
        bool listed;
    };
    // When the listing cannot judge the choice, the device is rebuilt from the stored pair. If no
    // label is stored, the identifier serves as both: usb-9 alone opens a device labelled usb-9,
    // and the store still keeps no label.
    const Case cases[] = {
        {"nothing chosen", Listing::present, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt,
         std::nullopt, false},
        {"a listed device", Listing::present, "hw:0", "Built-in", true, micDevice("hw:0", "Built-in"), "hw:0",
         "Built-in", true},
        {"found by its name under a new identifier", Listing::present, "usb-1", "USB Mic", true,
         micDevice("usb-2", "USB Mic"), "usb-2", "USB Mic", true},
        {"gone: the system default", Listing::present, "usb-9", "Headset", true, std::nullopt, std::nullopt,
         std::nullopt, true},
        {"gone, read-only store", Listing::present, "usb-9", "Headset", false, std::nullopt, "usb-9",
         "Headset", true},
        {"empty listing: the choice stands", Listing::empty, "usb-9", "Headset", true,
         micDevice("usb-9", "Headset"), "usb-9", "Headset", true},
        {"failed listing: the choice stands", Listing::fails, "usb-9", std::nullopt, true,
         micDevice("usb-9", "usb-9"), "usb-9", std::nullopt, true},
        {"listing throws: the choice stands", Listing::throws, "usb-9", "Headset", true,
         micDevice("usb-9", "Headset"), "usb-9", "Headset", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureLog log{[] { return std::int64_t{0}; }};
        Stored stored{c.id, c.label};
        MicSelectionStore store = stored.store();
        // An empty function marks a store that cannot be written; a gone device then still falls
        // back to the system default, but the choice stays.
        if (!c.writable) store.setMicDevice = {};
        int lists = 0;
        const auto list = [&]() -> QFuture<QList<AudioInputDevice>> {
            ++lists;
            if (c.listing == Listing::throws) throw std::runtime_error("listing broke");
            QPromise<QList<AudioInputDevice>> answer;
            answer.start();
            if (c.listing == Listing::fails)
                answer.setException(std::make_exception_ptr(std::runtime_error("no devices")));
            else
                answer.addResult(c.listing == Listing::present ? present : QList<AudioInputDevice>{});
            answer.finish();
            return answer.future();
        };
        setMicInputSystemDefault();
        EXPECT_EQ(await(micForTake(store, list, log)), c.opened);
        // With nothing chosen there is nothing to look up, so the listing is not requested at all.
        EXPECT_EQ(lists, c.listed ? 1 : 0);
        EXPECT_EQ(stored.id, c.keptId);
        EXPECT_EQ(stored.label, c.keptLabel);
        // A row is gone if devices were listed and asked for, yet the system default was opened.
        // The row with nothing chosen is excluded because it never asked. In all other rows the
        // status stays at the value set before the call.
        const bool gone = c.listing == Listing::present && c.listed && !c.opened;
        EXPECT_EQ(micInputStatus().value().status,
                  gone ? MicInputStatus::stale : MicInputStatus::systemDefault);
        EXPECT_EQ(!log.snapshot().isEmpty() && log.snapshot().front().event == "mic.selection.stale", gone);
    }
}

TEST_F(ValidationTest, RequestsDuringAValidationFoldIntoOneMore) {
    rec->devices = QList<AudioInputDevice>{micDevice("usb-1", "USB Mic")};
    // The host answers on the event loop, so a validation spans several turns of it.
    host.answer(AudioInputDevices::kEngineChannel, [](const channels::MethodCall&) {
        return channels::MethodResponse::success(QVariantList{});
    });
    QFuture<void> a = selection.schedule(stored.store());
    QFuture<void> b = selection.schedule(stored.store());
    QFuture<void> c = selection.schedule(stored.store());
    await(a);
    // Awaiting the first future is enough for all three, so the extra round that serves b and c is
    // over by then too.
    EXPECT_TRUE(b.isFinished() && c.isFinished());
    EXPECT_EQ(host.count("listInputAudioDevices"), 2) << "three requests, the first and one more";
    EXPECT_EQ(micInputStatus().value().status, MicInputStatus::ok);
    // Without a store there is no choice to judge, and the status goes to the system default.
    await(selection.schedule(std::nullopt));
    EXPECT_EQ(micInputStatus().value().status, MicInputStatus::systemDefault);
}

}  // namespace
}  // namespace tarvello::app
