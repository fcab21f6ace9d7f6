#include <gtest/gtest.h>

#include "engine/takes/take_enums.hpp"
#include "engine/takes/take_records.hpp"

namespace tarvello::app {
namespace {

TEST(TakeEnums, CaptureModeRoundTripsAndUnknownTextsFallBack) {
    for (CaptureMode m :
         {CaptureMode::freeSpeech, CaptureMode::scriptReading, CaptureMode::overlay, CaptureMode::drill})
        EXPECT_EQ(captureModeFromWire(std::string(wireText(m))), m);
    EXPECT_EQ(wireText(CaptureMode::scriptReading), "script_reading");
    EXPECT_EQ(captureModeFromWire(std::string("Drill")), CaptureMode::freeSpeech);
    EXPECT_EQ(captureModeFromWire(std::nullopt), CaptureMode::freeSpeech);
    EXPECT_EQ(wordRepairStatusFromWire(std::string("nope")), WordRepairStatus::unscored);
    EXPECT_EQ(wordRepairEntryPointFromWire(std::string("errors_word")), WordRepairEntryPoint::errorsWord);
}

TEST(TakeEnums, ErrorKindIsReadStrictly) {
    EXPECT_EQ(errorKindFromWire("grammar"), ErrorKind::grammar);
    try {
        errorKindFromWire("lexical");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown error kind: lexical");
    }
}

TEST(TakeRecords, JsonMapsUseWireTextsAndIsoTimes) {
    Capture c;
    c.id = 4;
    c.title = std::string(1, 't');
    c.startedAt = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    c.captureMode = CaptureMode::overlay;
    const auto j = toJson(c);
    EXPECT_EQ(j["startedAt"], "2023-11-14T22:13:20.123Z");
    EXPECT_EQ(j["captureMode"], "overlay");
    EXPECT_TRUE(j["score"].is_null());
    EXPECT_EQ(j.begin().key(), "id");
}

TEST(TakeRecords, SlicePlaybackNeedsAudioAndAnOrderedSpan) {
    WordOccurrenceRow r;
    r.start = std::chrono::milliseconds(100);
    r.end = std::chrono::milliseconds(200);
    EXPECT_FALSE(r.canPlaySlice());
    r.audioPath = "/a.wav";
    EXPECT_TRUE(r.canPlaySlice());
    r.end = r.start;
    EXPECT_FALSE(r.canPlaySlice());
}

}  // namespace
}  // namespace tarvello::app
