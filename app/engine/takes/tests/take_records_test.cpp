/*
 * Pins down how the take records and their enums are written, printed, copied, compared and
 * hashed. Enum values go out as wire texts and come back in, and a text that is not known falls
 * back to a default for capture mode and repair status but throws for the error kind. The debug
 * texts are compared letter for letter, so renaming or moving a field in a record breaks them. The
 * equality tests pair each claim about operator== with one about std::hash, because the records
 * serve as keys in unordered containers. Several tests start from the same sample capture and
 * change one field at a time.
 */
#include <gtest/gtest.h>

#include "engine/takes/practice_records.hpp"
#include "engine/takes/take_enums.hpp"
#include "engine/takes/take_records.hpp"

#include <unordered_set>

namespace tarvello::app {
namespace {

TEST(TakeEnums, CaptureModeRoundTripsAndUnknownTextsFallBack) {
    for (CaptureMode m :
         {CaptureMode::freeSpeech, CaptureMode::scriptReading, CaptureMode::overlay, CaptureMode::drill})
        EXPECT_EQ(captureModeFromWire(std::string(wireText(m))), m);
    EXPECT_EQ(wireText(CaptureMode::scriptReading), "script_reading");
    // Wire texts are matched with their case, so "Drill" counts as unknown and reads as
    // freeSpeech, just as an absent text does.
    EXPECT_EQ(captureModeFromWire(std::string("Drill")), CaptureMode::freeSpeech);
    EXPECT_EQ(captureModeFromWire(std::nullopt), CaptureMode::freeSpeech);
    EXPECT_EQ(wordRepairStatusFromWire(std::string("nope")), WordRepairStatus::unscored);
    EXPECT_EQ(wordRepairEntryPointFromWire(std::string("errors_word")), WordRepairEntryPoint::errorsWord);
}

TEST(TakeEnums, ErrorKindIsReadStrictly) {
    EXPECT_EQ(errorKindFromWire("grammar"), ErrorKind::grammar);
    try {
        errorKindFromWire("lexical");
        // FAIL returns from the test, so a call that comes back normally is reported here and not
        // passed over.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown error kind: lexical");
    }
}

TEST(TakeRecords, JsonMapsUseWireTextsAndIsoTimes) {
    Capture c;
    c.id = 4;
    c.title = std::string(1, 't');
    // The instant is 1700000000 s plus 123 ms, so the expected text below also shows that
    // milliseconds are kept and that UTC is written as Z.
    c.startedAt = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    c.captureMode = CaptureMode::overlay;
    const auto j = toJson(c);
    EXPECT_EQ(j["startedAt"], "2023-11-14T22:13:20.123Z");
    EXPECT_EQ(j["captureMode"], "overlay");
    EXPECT_TRUE(j["score"].is_null());
    // This holds only if the JSON keeps insertion order: in an object sorted by key, "captureMode"
    // would come before "id".
    EXPECT_EQ(j.begin().key(), "id");
}

TEST(TakeRecords, SlicePlaybackNeedsAudioAndAnOrderedSpan) {
    WordOccurrenceRow r;
    r.start = std::chrono::milliseconds(100);
    r.end = std::chrono::milliseconds(200);
    EXPECT_FALSE(r.canPlaySlice());
    r.audioPath = "/a.wav";
    EXPECT_TRUE(r.canPlaySlice());
    // With start and end both at 100 ms the span is empty, which is as unplayable as a missing
    // audio path.
    r.end = r.start;
    EXPECT_FALSE(r.canPlaySlice());
}

// Leaves score, audioPath, workspaceId, l1Code and sourceMode unset, so that the debug text has
// absent fields to print as null.
Capture sampleCapture() {
    Capture c;
    c.id = 4;
    c.title = "Hello";
    c.startedAt = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    c.durationS = 2.0;
    c.transcriptJson = "{}";
    c.l2Code = "fr-FR";
    c.captureMode = CaptureMode::scriptReading;
    return c;
}

TEST(TakeRecords, DebugTextsNameEveryFieldInOrder) {
    // A whole number of seconds keeps its decimal, 2.0 and not 2, and enums print with their type
    // name in front, unlike the wire text "script_reading".
    EXPECT_EQ(debugText(sampleCapture()),
              "Capture(id: 4, title: Hello, startedAt: 2023-11-14T22:13:20.123Z, durationS: 2.0, score: null,"
              " audioPath: null, transcriptJson: {}, workspaceId: null, l1Code: null, l2Code: fr-FR,"
              " captureMode: CaptureMode.scriptReading, sourceMode: null)");

    WordOccurrenceRow row;
    row.captureId = 7;
    row.token = "chat";
    // 1500 ms prints as 0:00:01.500000, with six fractional digits, while the end that was left
    // out prints as null.
    row.start = std::chrono::milliseconds(1500);
    row.failedPhonemes = {"a", "t"};
    row.captureStartedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    EXPECT_EQ(debugText(row),
              "WordOccurrenceRow(captureId: 7, wordIndex: 0, token: chat, expectedIpa: , actualIpa: null,"
              " score: null, start: 0:00:01.500000, end: null, audioPath: null, failedPhonemes: [a, t],"
              " captureStartedAt: 1970-01-01T00:00:00.000Z, targetNotationStamp: null)");

    ErrorEntry e;
    e.kind = ErrorKind::accent;
    e.grammarConfidence = 0.25;
    e.details = {{"word_index", 2}, {"expected_ipa", "a"}};
    const std::string text = debugText(e);
    // rfind with position 0 can match only at the very start, so this is a starts-with check; the
    // rest of the text is left open.
    EXPECT_EQ(text.rfind("ErrorEntry(id: null, kind: ErrorKind.accent, ", 0), 0u) << text;
    EXPECT_NE(text.find("grammarConfidence: 0.25, "), std::string::npos) << text;
    // The closing bracket in the searched text proves that details is the last field, and
    // word_index before expected_ipa proves that the keys print in insertion order, not sorted.
    EXPECT_NE(text.find("details: {word_index: 2, expected_ipa: a})"), std::string::npos) << text;

    WordRepairAttempt a;
    a.status = WordRepairStatus::passed;
    a.targetPhonemeScores = {{"a", 90}};
    // The values are positional: word index 0, ipa "a", 0 to 80 ms, score 90, scoreable, no
    // reason, and the label. The expected text below spells out the same order.
    a.phonemeAlignments = {PhonemeAlignment{0, "a", 0, 80, 90, true, std::nullopt, QString("target_match")}};
    const std::string attempt = debugText(a);
    EXPECT_NE(
        attempt.find("entryPoint: WordRepairEntryPoint.wordCoach, attemptNumber: 0,"
                     " status: WordRepairStatus.passed, score: null, targetPhonemeScores: {a: 90},"
                     " phonemeAlignments: [PhonemeAlignment(wordIndex: 0, ipa: a, startMs: 0, endMs: 80,"
                     " score: 90, scoreable: true, reason: null, label: target_match)]"),
        std::string::npos)
        << attempt;
    PersistedCaptureContext context;
    context.l2Code = "de-DE";
    EXPECT_EQ(
        debugText(context).rfind("PersistedCaptureContext(workspaceId: null, l1Code: null, l2Code: de-DE,"
                                 " captureMode: CaptureMode.freeSpeech, ",
                                 0),
        0u);
    DrillAttempt drill;
    drill.phoneme = "θ";
    // The comparison stops before the value of startedAt, which this test does not set.
    EXPECT_EQ(debugText(drill).rfind("DrillAttempt(id: null, phoneme: θ, startedAt: ", 0), 0u);
}

// copyWith tells an argument left out from one given as none, where the record allows clearing.
TEST(TakeRecords, CopyWithKeepsLeftOutFieldsAndClearsOnlyIdAndScore) {
    Capture c = sampleCapture();
    c.score = 80;
    EXPECT_EQ(c.copyWith({}), c);
    // Fields missing from the braces keep their "left out" state, while a named std::nullopt is a
    // given none; only the second clears the field.
    const Capture cleared = c.copyWith({.id = std::nullopt, .score = std::nullopt});
    EXPECT_EQ(cleared.id, std::nullopt);
    EXPECT_EQ(cleared.score, std::nullopt);
    EXPECT_EQ(cleared.title, "Hello");
    const Capture changed = c.copyWith({.id = 9, .title = "Bye", .score = 55, .transcriptJson = "{\"a\":1}"});
    EXPECT_EQ(changed.id, 9);
    EXPECT_EQ(changed.title, "Bye");
    EXPECT_EQ(changed.score, 55);
    EXPECT_EQ(changed.transcriptJson, "{\"a\":1}");
    EXPECT_EQ(changed.startedAt, c.startedAt);
    EXPECT_EQ(changed.l2Code, c.l2Code);
    // None for the title or analysis keeps them: they are never absent.
    EXPECT_EQ(c.copyWith({.title = std::nullopt, .transcriptJson = std::nullopt}), c);

    WordRepairAttempt a;
    a.id = 3;
    a.attemptNumber = 2;
    // A none for the attempt number keeps 2, whereas a none for the id, two lines on, clears it.
    EXPECT_EQ(a.copyWith({.attemptNumber = std::nullopt}).attemptNumber, 2);
    EXPECT_EQ(a.copyWith({.attemptNumber = std::nullopt}).id, 3);
    EXPECT_EQ(a.copyWith({.id = std::nullopt}).id, std::nullopt);
    EXPECT_EQ(a.copyWith({.id = 5, .attemptNumber = 6}).attemptNumber, 6);
    EXPECT_EQ(a.withAttemptNumber(1).withId(8).copyWith({}).id, 8);
}

TEST(TakeRecords, EqualityAndHashesCoverEveryFieldAndIgnoreDetailKeyOrder) {
    ErrorEntry first;
    first.details = {{"word_index", 1}, {"expected_ipa", "a"}, {"nested", {{"x", 1}, {"y", 2}}}};
    ErrorEntry second = first;
    // The same content with the keys reversed at both levels, so equality and hash must look past
    // insertion order inside nested objects too.
    second.details = {{"nested", {{"y", 2}, {"x", 1}}}, {"expected_ipa", "a"}, {"word_index", 1}};
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::hash<ErrorEntry>{}(first), std::hash<ErrorEntry>{}(second));
    second.details["word_index"] = 2;
    EXPECT_NE(first, second);
    second = first;
    second.grammarConfidence = 0.5;
    EXPECT_NE(first, second);

    const Capture c = sampleCapture();
    Capture longer = c;
    // nextafter gives the closest double above 2.0, the smallest change there is, so a comparison
    // with any tolerance would fail here.
    longer.durationS = std::nextafter(c.durationS, 3.0);
    EXPECT_NE(c, longer);
    EXPECT_NE(std::hash<Capture>{}(c), std::hash<Capture>{}(longer));
    EXPECT_EQ(std::hash<Capture>{}(c), std::hash<Capture>{}(c.copyWith({})));
    // The same instant in another zone is the same take.
    Capture local = c;
    // Only the offset changes, by 3600 s; the instant stays. Since the two compare equal, their
    // hashes have to agree as well.
    local.startedAt = c.startedAt.toOffsetFromUtc(3600);
    EXPECT_EQ(c, local);
    EXPECT_EQ(std::hash<Capture>{}(c), std::hash<Capture>{}(local));

    std::unordered_set<WordOccurrenceRow> rows;
    WordOccurrenceRow row;
    row.failedPhonemes = {"a"};
    rows.insert(row);
    // The second insert is a duplicate and is dropped; {"a"} and {"b"} remain, hence two rows.
    rows.insert(row);
    row.failedPhonemes = {"b"};
    rows.insert(row);
    EXPECT_EQ(rows.size(), 2u);

    WordRepairAttempt a;
    PhonemeAlignment phone;
    phone.ipa = "a";
    phone.endMs = 80;
    a.phonemeAlignments = {phone};
    WordRepairAttempt b = a;
    EXPECT_EQ(std::hash<WordRepairAttempt>{}(a), std::hash<WordRepairAttempt>{}(b));
    // The change sits one level down, in an element of the list, so both equality and hash must
    // descend into the alignments.
    b.phonemeAlignments[0].score = 40;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<WordRepairAttempt>{}(a), std::hash<WordRepairAttempt>{}(b));
    PersistedCaptureContext ctx;
    EXPECT_EQ(std::hash<PersistedCaptureContext>{}(ctx), std::hash<PersistedCaptureContext>{}(ctx));
    DrillAttempt scored;
    scored.score = 1;
    EXPECT_NE(std::hash<DrillAttempt>{}(DrillAttempt{}), std::hash<DrillAttempt>{}(scored));
}

}  // namespace
}  // namespace tarvello::app
