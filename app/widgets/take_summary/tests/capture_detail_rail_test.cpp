// The selected railTake's rail: the markers read from the stored analysis, the errors the review
// scorer flags, and the rail's lines.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include "engine/takes/stored_take_analysis.hpp"
#include "texts_of.hpp"
#include "widgets/take_summary/capture_detail_rail.hpp"
#include "widgets/take_summary/capture_row.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

// A reading of "Once there is a mental state for it" said without "mental": the engine's markers
// are the script's (its indexes and words), the heard words run one behind after "a", and the
// last marker's index lies past the heard words.
std::string storedReadingWithAWordLeftOut() {
    TakeAnalysisFields r;
    r.words = {"Once", "there", "is", "a", "state", "for", "it"};
    r.accentMarkers = {{0, "Once", "wʌnt", "wʌns", 1},
                       {4, "mental", "", "mˈɛntəl", 5},
                       {5, "state", "stˈɛd", "stˈeɪt", 2},
                       {7, "it", "ɛð", "ɪt", 2}};
    return buildTranscriptPayload(std::chrono::milliseconds(4000),
                                  std::string("Once there is a mental state for it"), "en-US", std::nullopt,
                                  r, {.includeProsody = false})
        .dump();
}

TEST(AccentMarkersFrom, EveryCaughtErrorKeepsItsScriptWordAndEveryPlaceCountsTheSame) {
    const std::string stored = storedReadingWithAWordLeftOut();
    const auto markers = accentMarkersFrom(stored);
    std::vector<std::pair<std::int64_t, std::string>> words;
    for (const AccentMarker& m : markers) words.emplace_back(m.wordIndex, m.word);
    EXPECT_EQ(words, (std::vector<std::pair<std::int64_t, std::string>>{
                         {0, "Once"}, {4, "mental"}, {5, "state"}, {7, "it"}}))
        << "each under its own word, the one past the heard words kept";
    for (const AccentMarker& m : markers) {
        if (m.word != "mental") continue;
        EXPECT_EQ(m.expectedIpa, "mˈɛntəl");
        EXPECT_EQ(m.actualIpa, "") << "nothing heard";
    }
    for (const FeedbackTolerance tolerance :
         {FeedbackTolerance::strict, FeedbackTolerance::balanced, FeedbackTolerance::relaxed}) {
        const auto caught = caughtErrorsOf(markers, "en-US", tolerance);
        EXPECT_FALSE(caught.empty());
        for (const AccentMarker& m : caught) EXPECT_NE(m.word, "is") << "never a heard word's label";
        EXPECT_EQ(parseTranscript(stored, "en-US", tolerance).errorCount, static_cast<int>(caught.size()))
            << "the row's count is the detail's";
    }
    // The marker from past the heard words is kept under the last of them without marking it.
    const TranscriptSummary row = parseTranscript(stored, "en-US", FeedbackTolerance::balanced);
    ASSERT_EQ(row.segments.size(), 7u);
    EXPECT_EQ(row.segments.back().label, "it");
    EXPECT_EQ(row.segments.back().kind, viz::PhoSegKind::ok);
}

TEST(AccentMarkersFrom, FieldsFallBackToTheWord) {
    const json root = {{"words",
                        {{{"text", "a"}},
                         "not an object",
                         {{"text", "thin"},
                          {"accent_markers",
                           {{{"actual_ipa", "s"}, {"expected_ipa", "θ"}, {"edit_distance", 1}},
                            {{"word", "thing"}, {"word_index", 7}}}}}}}};
    const auto markers = accentMarkersFrom(root.dump());
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0], (AccentMarker{2, "thin", "s", "θ", 1}));
    EXPECT_EQ(markers[1], (AccentMarker{7, "thing", "", "", 0}));
    for (const char* bad : {"", "{", "[]", R"({"words": {}})"})
        EXPECT_TRUE(accentMarkersFrom(bad).empty()) << bad;
}

TEST(SurfacedCaughtMarkers, FlaggedByTheScorerAndDeduplicated) {
    const PronunciationScoreThresholds thresholds;
    const std::vector<AccentMarker> markers = {
        {0, "think", "sɪŋk", "θɪŋk", 1},  // a wrong sound: flagged
        {0, "think", "sɪŋk", "θɪŋk", 1},  // the same key again: dropped
        {2, "x", "", "", 2},              // no IPA: edit distance 2 is flagged
        {3, "y", "", "", 1},              // no IPA: 1 is not
        {4, "of", "ʌ v", "ʌ v", 2},       // heard as expected: no error, whatever its distance
        {5, "of", "ʌv", "ʌ v", 2},        // the same but for spacing
    };
    const auto caught = surfacedCaughtMarkers(markers, {}, "en", thresholds);
    ASSERT_EQ(caught.size(), 2u);
    EXPECT_EQ(caught[0].word, "think");
    EXPECT_EQ(caught[1].word, "x");
}

TEST(CaptureDetailRailTexts, HesitationAndLength) {
    EXPECT_EQ(hesitationPercentText(0.125), "13");
    EXPECT_EQ(hesitationPercentText(0), "0");
    // Whole seconds in the language's own unit: no English "11s" in a Russian window.
    const std::pair<const char*, const char*> lengths[] = {{"en", "42 sec"}, {"ru", "42 с"}, {"ja", "42 秒"}};
    for (const auto& [locale, text] : lengths)
        EXPECT_EQ(railDurationText(QString::fromLatin1(locale), 41.5), QString::fromUtf8(text)) << locale;
    EXPECT_EQ(railDurationText(QStringLiteral("en"), 41.4), "41 sec");
    EXPECT_EQ(railDurationText(QStringLiteral("en"), -3), "0 sec");
}

Capture railTake(std::string analysis, std::optional<std::string> audio) {
    Capture c;
    c.id = 1;
    c.title = "Café order";
    c.startedAt = QDateTime(QDate(2026, 3, 4), QTime(0, 7), Qt::LocalTime);
    c.durationS = 41.5;
    c.score = 81;
    c.audioPath = std::move(audio);
    c.transcriptJson = std::move(analysis);
    c.l2Code = "en";
    return c;
}

TEST(CaptureDetailRailView, LinesOfTheSelectedTake) {
    CaptureDetailRail none({});
    EXPECT_TRUE(testing_support::textsUnder(&none).contains("Select a capture to see detail."));

    int hides = 0;
    const json analysis = {
        {"words",
         {{{"text", "think"},
           {"accent_markers", {{{"actual_ipa", "sɪŋk"}, {"expected_ipa", "θɪŋk"}, {"edit_distance", 1}}}}}}}};
    CaptureDetailRail rail({railTake(analysis.dump(), std::nullopt), 320, 0.125, {}, [&] { ++hides; }});
    const QStringList texts = testing_support::textsUnder(&rail);
    EXPECT_TRUE(texts.contains("SELECTED · 12:07 AM")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Café order"));
    EXPECT_TRUE(texts.contains("42 sec"));
    EXPECT_TRUE(texts.contains("Flow"));
    EXPECT_TRUE(texts.contains("13% hesitation"));
    EXPECT_TRUE(
        texts.contains("Audio removed. Transcript, score, and slip history are still kept for coaching."));
    EXPECT_EQ(rail.caughtErrors().size(), 1u);
    rail.findChild<QToolButton*>("history-detail-hide")->click();
    EXPECT_EQ(hides, 1);

    // A take from another device: its audio stays there, as its History row says.
    Capture synced = railTake(analysis.dump(), std::nullopt);
    synced.fromAnotherDevice = true;
    CaptureDetailRail elsewhere({synced, 320, 0.125, {}, [] {}});
    const QStringList elsewhereTexts = testing_support::textsUnder(&elsewhere);
    EXPECT_TRUE(elsewhereTexts.contains("Audio on the device that recorded it · slips remembered"))
        << elsewhereTexts.join('|').toStdString();
    EXPECT_FALSE(elsewhereTexts.contains(
        "Audio removed. Transcript, score, and slip history are still kept for coaching."));

    CaptureDetailRail kept({railTake("not json", std::string("/a.wav"))});
    const QStringList keptTexts = testing_support::textsUnder(&kept);
    EXPECT_TRUE(kept.caughtErrors().empty());
    EXPECT_FALSE(keptTexts.contains("Flow"));
    EXPECT_EQ(kept.findChild<QWidget*>("history-detail-audio-removed"), nullptr);
    EXPECT_EQ(kept.findChild<QWidget*>("history-detail-hide"), nullptr);
}

// The rail's chip shows the number the take's review shows when its caller gives it (the
// review's "—" too), and the stored score only when none was given.
TEST(CaptureDetailRailView, TheChipShowsTheReviewsNumber) {
    const struct {
        std::optional<std::optional<int>> reviewed;
        QString shown;
    } cases[] = {{std::nullopt, "81"}, {std::optional<int>(68), "68"}, {std::optional<int>(), "—"}};
    for (const auto& c : cases) {
        CaptureDetailRail::Config config{railTake("{}", std::string("/a.wav"))};
        config.reviewedScore = c.reviewed;
        CaptureDetailRail rail(std::move(config));
        QWidget* chip = rail.findChild<QWidget*>("ScoreChip");
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->accessibleName(), c.shown);
    }
}

}  // namespace
}  // namespace tarvello::app
