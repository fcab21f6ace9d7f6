/*
 * Checks the JSON form of a pronunciation report in both directions, and the fixed texts of its
 * reasons. Each report test starts from sampleReport(), a complete valid report, and changes just
 * the part under test, so a failure points at that change. Reading is lenient for comment, l1Level
 * and selectedSounds, and strict for the other nine keys, where a missing or mistyped value throws
 * PronunciationFeedbackReportError.
 */
#include "services/account/signin/pronunciation_feedback_report.hpp"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace tarvello::app {
namespace {

using OJson = nlohmann::ordered_json;

// The comment is left unset, so a test that needs one adds it. Other fields must stay valid, or
// the tests that break one key at a time would throw for the wrong reason.
PronunciationFeedbackReport sampleReport() {
    PronunciationFeedbackReport r;
    r.syncId = "0mjv3u1kg-abcdefghijklmnop";
    // The 120 ms are there to show that milliseconds survive, giving "05.120Z" in the written
    // time.
    r.createdAt = QDateTime(QDate(2026, 12, 18), QTime(6, 30, 5, 120), QTimeZone::utc());
    r.appVersion = "1.4.0+88";
    r.reason = wireValue(PronunciationFeedbackReason::closeSoundTooStrict);
    r.word = "think";
    r.targetLanguage = "en-US";
    r.l1Language = "it";
    r.l1Level = "native";
    r.l2Level = "B1";
    r.selectedSounds = {OJson{{"index", 0}, {"target", "θ"}}};
    r.payload = OJson{{"schemaVersion", 1}, {"source", "word_coach"}};
    return r;
}

TEST(PronunciationFeedbackReport, WritesItsKeysInOrderAndReadsThemBack) {
    PronunciationFeedbackReport r = sampleReport();
    r.comment = " too strict ";
    const OJson j = r.toJson();
    // ordered_json iterates in insertion order, so this list shows the order in which toJson()
    // writes; plain nlohmann::json would sort the keys.
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"syncId", "createdAt", "appVersion", "reason", "word",
                                              "targetLanguage", "l1Language", "l1Level", "l2Level",
                                              "selectedSounds", "comment", "payload"}));
    EXPECT_EQ(j["createdAt"], "2026-12-18T06:30:05.120Z");
    EXPECT_EQ(j["reason"], "close_sound_too_strict");
    // The padding is trimmed on writing, so the comment read back differs from r.comment. That is
    // why the round trip is checked by comparing JSON with JSON.
    EXPECT_EQ(j["comment"], "too strict");
    const PronunciationFeedbackReport back = PronunciationFeedbackReport::fromJson(j);
    EXPECT_EQ(back.createdAt, r.createdAt);
    EXPECT_EQ(back.toJson(), j);
    EXPECT_EQ(r.toJsonObject().value("payload").toObject().value("source").toString(), "word_coach");
}

TEST(PronunciationFeedbackReport, OptionalKeysAreLeftOutAndReadLeniently) {
    // A comment of blanks only is trimmed to nothing and then counts as absent, the same as
    // nullopt.
    const struct {
        const char* name;
        std::optional<QString> comment;
        std::optional<QString> l1Level;
        bool hasComment;
        bool hasLevel;
    } cases[] = {
        {"no comment", std::nullopt, "native", false, true},
        {"blank comment", QString("   "), "native", false, true},
        {"no level", QString("x"), std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        PronunciationFeedbackReport r = sampleReport();
        r.comment = c.comment;
        r.l1Level = c.l1Level;
        const OJson j = r.toJson();
        EXPECT_EQ(j.contains("comment"), c.hasComment) << c.name;
        EXPECT_EQ(j.contains("l1Level"), c.hasLevel) << c.name;
        EXPECT_NO_THROW(PronunciationFeedbackReport::fromJson(j)) << c.name;
    }
    OJson j = sampleReport().toJson();
    // An explicit null reads like a missing key rather than as a type error.
    j["comment"] = nullptr;
    j["l1Level"] = nullptr;
    // Three elements go in and one comes out: 7 and "x" are skipped without failing the whole
    // report.
    j["selectedSounds"] = OJson::array({OJson{{"index", 2}}, 7, "x"});
    const auto read = PronunciationFeedbackReport::fromJson(j);
    EXPECT_EQ(read.comment, std::nullopt);
    ASSERT_EQ(read.selectedSounds.size(), 1u) << "elements that are not objects are dropped";
    EXPECT_EQ(read.selectedSounds[0]["index"], 2);
    // A value that is no array gives an empty list, and so does leaving the key out below.
    for (const OJson& sounds : {OJson("not a list"), OJson(nullptr)}) {
        j["selectedSounds"] = sounds;
        EXPECT_TRUE(PronunciationFeedbackReport::fromJson(j).selectedSounds.empty());
    }
    j.erase("selectedSounds");
    EXPECT_TRUE(PronunciationFeedbackReport::fromJson(j).selectedSounds.empty());
}

TEST(PronunciationFeedbackReport, AMissingOrMistypedRequiredKeyIsAnError) {
    // Nine of the twelve keys are required; a new required key belongs in this list too.
    for (const char* key : {"syncId", "createdAt", "appVersion", "reason", "word", "targetLanguage",
                            "l1Language", "l2Level", "payload"}) {
        OJson missing = sampleReport().toJson();
        missing.erase(key);
        EXPECT_THROW(PronunciationFeedbackReport::fromJson(missing), PronunciationFeedbackReportError) << key;
        OJson mistyped = sampleReport().toJson();
        // The number 5 suits none of these keys: eight hold strings and payload an object.
        mistyped[key] = 5;
        EXPECT_THROW(PronunciationFeedbackReport::fromJson(mistyped), PronunciationFeedbackReportError)
            << key;
    }
    OJson badTime = sampleReport().toJson();
    // This has the right JSON type but does not parse as a time, which the loop above cannot show.
    badTime["createdAt"] = "yesterday";
    EXPECT_THROW(PronunciationFeedbackReport::fromJson(badTime), PronunciationFeedbackReportError);
}

TEST(PronunciationFeedbackReason, WireValuesLabelsAndDebugTextsInFormOrder) {
    // Rows are matched to reasons by index, so a reason that is added or moved needs its row at
    // the same position.
    const struct {
        const char* wire;
        const char* label;
        const char* debug;
    } rows[] = {
        {"false_positive", "False positive", "PronunciationFeedbackReason.falsePositive"},
        {"close_sound_too_strict", "Close sound too strict",
         "PronunciationFeedbackReason.closeSoundTooStrict"},
        {"wrong_target_ipa", "Wrong target IPA", "PronunciationFeedbackReason.wrongTargetIpa"},
        {"bad_word_slice", "Bad word slice", "PronunciationFeedbackReason.badWordSlice"},
        {"wrong_transcript", "Wrong transcript", "PronunciationFeedbackReason.wrongTranscript"},
        {"recording_issue", "Recording issue", "PronunciationFeedbackReason.recordingIssue"},
        {"other", "Other", "PronunciationFeedbackReason.other"},
    };
    const auto& reasons = pronunciationFeedbackReasons();
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        EXPECT_EQ(wireValue(reasons[i]), rows[i].wire);
        EXPECT_EQ(feedbackReasonLabel(reasons[i]), rows[i].label);
        EXPECT_EQ(debugText(reasons[i]), rows[i].debug);
    }
}

}  // namespace
}  // namespace tarvello::app
