// A stored take as a history row: the summary of its stored analysis, the sound summary, the
// row's time and length texts, and the row's layout at narrow and wide widths.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimeZone>

#include "l10n/localization.hpp"
#include "texts_of.hpp"
#include "tv_viz/atoms/audio_waveform.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/take_summary/capture_row.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;
using viz::PhoSeg;
using viz::PhoSegKind;

json marker(const char* expected, const char* actual, int distance) {
    return {{"expected_ipa", expected}, {"actual_ipa", actual}, {"edit_distance", distance}};
}

// A list of markers, never one JSON value: a braced list of one value is that value to Clang.
json word(const std::string& text, std::vector<json> markers = {}) {
    return {{"text", text}, {"accent_markers", std::move(markers)}};
}

std::string take(json words, json extra = json::object()) {
    json root = extra;
    root["words"] = std::move(words);
    return root.dump();
}

std::vector<PhoSegKind> kinds(const TranscriptSummary& s) {
    std::vector<PhoSegKind> out;
    for (const auto& seg : s.segments) out.push_back(seg.kind);
    return out;
}

TEST(ParseTranscript, TalliesErrorsMostFrequentFirst) {
    const auto s =
        parseTranscript(take({word("the", {marker("θ", "s", 1)}), word("red", {marker("r", "w", 1)}),
                              "skipped", word("rose", {marker("r", "w", 1)})}),
                        "en", FeedbackTolerance::balanced);
    EXPECT_EQ(s.errorCount, 3);
    EXPECT_EQ(s.topErrors, (QStringList{"r", "θ"}));
    ASSERT_EQ(s.segments.size(), 3u);  // the non-object entry keeps its place
    EXPECT_EQ(s.segments[2].label, "rose");
    EXPECT_DOUBLE_EQ(s.segments[2].start, 0.75);
    EXPECT_DOUBLE_EQ(s.segments[2].end, 1.0);
}

TEST(ParseTranscript, WordKindByLargestDistanceAndTolerance) {
    // Distances 0, 1, 2, 3, 4, 5, 6 in one word each.
    json words = json::array();
    for (int d = 0; d <= 6; ++d) words.push_back(word("w", {marker("a", "e", 0), marker("", "", d)}));
    const std::string t = take(words);
    using K = PhoSegKind;
    EXPECT_EQ(kinds(parseTranscript(t, "en", FeedbackTolerance::strict)),
              (std::vector<K>{K::ok, K::near, K::off, K::off, K::off, K::off, K::off}));
    EXPECT_EQ(kinds(parseTranscript(t, "en", FeedbackTolerance::balanced)),
              (std::vector<K>{K::ok, K::ok, K::near, K::near, K::off, K::off, K::off}));
    EXPECT_EQ(kinds(parseTranscript(t, "en", FeedbackTolerance::relaxed)),
              (std::vector<K>{K::ok, K::ok, K::ok, K::near, K::near, K::near, K::off}));
    // The count is the detail's: each word's slip once, seven words "w" with the same slip and the
    // same blank marker two errors.
    EXPECT_EQ(parseTranscript(t, "en", FeedbackTolerance::balanced).errorCount, 2);
}

TEST(ParseTranscript, UnreadableAnalysisIsTheEmptySummary) {
    const char* bad[] = {
        "",
        "not json",
        "[]",
        R"({"words": 3})",
        R"({"words": [{"text": 5}]})",
        R"({"words": [{"text": "a", "accent_markers": [{"expected_ipa": "r", "edit_distance": "x"}]}]})"};
    for (const char* b : bad)
        EXPECT_EQ(parseTranscript(b, "en", FeedbackTolerance::balanced), TranscriptSummary::empty()) << b;
    EXPECT_EQ(parseTranscript(R"({"words": []})", "en", FeedbackTolerance::balanced),
              TranscriptSummary::empty());
}

TEST(ParseTranscript, TimelineSegmentsOnlyForATimelineWithSource) {
    int calls = 0;
    std::vector<PhoSegKind> gotKinds;
    std::optional<int> gotDuration;
    const ReviewTimelineSegmenter seg = [&](const ReviewTimeline&, const std::string&,
                                            const std::vector<PhoSegKind>& k, std::optional<int> d,
                                            const FeedbackDisplayPolicy&) {
        ++calls;
        gotKinds = k;
        gotDuration = d;
        return std::vector<PhoSeg>{PhoSeg{"ð", 0, 0.5, PhoSegKind::near, {}, {}, true}};
    };
    const json words = json::array({word("a", {marker("r", "w", 9)}), word("b")});
    const auto withSource = parseTranscript(
        take(words, {{"audio_duration_ms", "1200"},
                     {"review_timeline", {{"source", "engine_forced_alignment"}, {"duration_ms", 1200}}}}),
        "en", FeedbackTolerance::balanced, seg);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gotKinds, (std::vector<PhoSegKind>{PhoSegKind::off, PhoSegKind::ok}));
    EXPECT_EQ(gotDuration, 1200);
    ASSERT_EQ(withSource.segments.size(), 1u);
    EXPECT_EQ(withSource.segments[0].label, "ð");

    const auto noSource = parseTranscript(take(words, {{"review_timeline", {{"duration_ms", 1200}}}}), "en",
                                          FeedbackTolerance::balanced, seg);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(noSource.segments.size(), 2u);
    EXPECT_EQ(noSource.segments[0].label, "a");
}

TEST(HistorySoundSummary, CountsLabelledScoredSegments) {
    EXPECT_EQ(historySoundSummaryForSegments({}), HistorySoundSummary{});
    EXPECT_EQ(historySoundSummaryForSegments(
                  {PhoSeg{"a", 0, 1, PhoSegKind::muted}, PhoSeg{" ", 0, 1, PhoSegKind::off}}),
              HistorySoundSummary{});
    const auto s = historySoundSummaryForSegments(
        {PhoSeg{"a", 0, 1, PhoSegKind::off}, PhoSeg{"b", 0, 1, PhoSegKind::near},
         PhoSeg{"c", 0, 1, PhoSegKind::ok}, PhoSeg{"d", 0, 1, PhoSegKind::muted}});
    EXPECT_EQ(s, (HistorySoundSummary{50, 3, 1, 1}));  // 100 − 1.5 / 3 × 100
}

TEST(CaptureRowTexts, ClockAndLength) {
    const QDate d(2026, 3, 4);
    // The interface language's clock, not the system's: twelve hours in English, 24 in German.
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const auto de = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    const struct {
        QTime time;
        const char *english, *german;
    } clocks[] = {{QTime(0, 7), "12:07 AM", "00:07"},
                  {QTime(12, 30), "12:30 PM", "12:30"},
                  {QTime(23, 5), "11:05 PM", "23:05"},
                  {QTime(9, 0), "9:00 AM", "09:00"}};
    for (const auto& c : clocks) {
        const QDateTime at(d, c.time, Qt::LocalTime);
        EXPECT_EQ(historyClockTime(*en, at), c.english);
        EXPECT_EQ(historyClockTime(*de, at), c.german);
    }
    const std::pair<double, const char*> lengths[] = {{75.2, "1:15"},  {59.6, "1:00"}, {59.4, "0:59"},
                                                      {119.5, "2:00"}, {0, "0:00"},    {3600, "60:00"},
                                                      {-2, "0:00"}};
    for (const auto& [s, text] : lengths) EXPECT_EQ(historyDurationText(s), text) << s;
}

Capture capture(std::string json, std::optional<std::string> audio = std::nullopt) {
    Capture c;
    c.id = 7;
    c.title = "Morning read";
    c.startedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
    c.durationS = 59.6;
    c.score = 77;
    c.audioPath = std::move(audio);
    c.transcriptJson = std::move(json);
    c.l2Code = "en";
    return c;
}

std::string withErrors(int n) {
    json words = json::array();
    for (int i = 0; i < n; ++i)
        words.push_back(word("w" + std::to_string(i), {marker(i % 2 ? "r" : "θ", "s", 1)}));
    return take(words);
}

TEST(CaptureRowView, NarrowAndWideContentAndErrorColour) {
    QWidget narrowHost;
    narrowHost.resize(400, 80);
    int taps = 0, deletes = 0;
    CaptureRow narrow({capture(withErrors(4)), false, [&] { ++taps; }, [&] { ++deletes; }}, &narrowHost);
    narrow.resize(400, 60);
    narrowHost.show();
    EXPECT_EQ(narrow.objectName(), "history-capture-7");
    EXPECT_FALSE(narrow.wide());
    EXPECT_FALSE(narrow.metaInOffColour());
    auto* meta = testing_support::textNamed(&narrow, "history-capture-meta");
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->config().text, "9:05 AM · 1:00 · 4 errors");
    EXPECT_EQ(narrow.findChildren<QWidget*>("history-capture-glyph").size(), 2);
    EXPECT_EQ(narrow.accessibleName(), "Morning read, score 77, 4 errors");
    EXPECT_EQ(narrow.findChild<QWidget*>("history-capture-strip"), nullptr);
    QTest::mouseClick(narrow.findChild<QWidget*>("history-capture-delete"), Qt::LeftButton);
    QTest::mouseClick(&narrow, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(taps, 1);

    CaptureRow five({capture(withErrors(5))}, &narrowHost);
    EXPECT_TRUE(five.metaInOffColour());

    QWidget wideHost;
    wideHost.resize(720, 80);
    CaptureRow wide({capture(withErrors(5))}, &wideHost);
    EXPECT_TRUE(wide.wide());
    EXPECT_EQ(testing_support::textNamed(&wide, "history-capture-meta")->config().text, "9:05 AM · 1:00");
    EXPECT_EQ(testing_support::textNamed(&wide, "history-capture-errors")->config().text, "5 errors");
    EXPECT_EQ(wide.findChildren<QWidget*>("history-capture-glyph").size(), 2);  // only two distinct sounds
    EXPECT_NE(wide.findChild<QWidget*>("history-capture-strip"), nullptr);
    const QStringList texts = testing_support::textsUnder(&wide);
    EXPECT_TRUE(texts.contains("Audio removed · slips remembered"));
    // A take that came from another device never had its audio here: the row says where it is.
    Capture pulled = capture(withErrors(5));
    pulled.fromAnotherDevice = true;
    CaptureRow elsewhere({pulled}, &wideHost);
    const QStringList pulledTexts = testing_support::textsUnder(&elsewhere);
    EXPECT_TRUE(pulledTexts.contains("Audio on the device that recorded it · slips remembered"));
    EXPECT_FALSE(pulledTexts.contains("Audio removed · slips remembered"));

    // A row that grows past the edge lays itself out wide.
    narrow.resize(600, 60);
    EXPECT_TRUE(narrow.wide());
}

// A row reads only some members of a stored analysis and steps over the rest; whatever the
// text's layout, its summary and strip are those of the whole analysis decoded.
TEST(CaptureRowView, SummaryAndStripAgreeWithTheWholeAnalysisDecoded) {
    const std::string words = R"([{"text": "the", "accent_markers": [{"expected_ipa": "θ", "actual_ipa": "s",
        "edit_distance": 2}]}, {"text": "r}e\"d", "accent_markers": [{"expected_ipa": "r", "actual_ipa": "w",
        "edit_distance": 1}]}])";
    const struct {
        const char* name;
        std::string analysis;
    } cases[] = {
        {"compact, contour first", R"({"rms_contour":[0.1,0.5,1,0.25e1],"words":)" + words + "}"},
        {"spaced, contour last",
         "{\n  \"words\" : " + words + " ,\n  \"rms_contour\" : [ 0.1 , 0.5, 1 , 2.5 ] }\n"},
        {"strings with brackets and quotes in skipped members",
         R"({"note": "a } ] \" [ {", "trace": {"x": [1, {"y": "]"}]}, "words": )" + words +
             R"(, "rms_contour": [-0, 0.5e0, 1E0, 3])"
             "}"},
        {"a contour with other values", R"({"words": )" + words + R"(, "rms_contour": [0.5, "x", null, 2]})"},
        {"the last of two contours",
         R"({"rms_contour": [9], "words": )" + words + R"(, "rms_contour": [1, 2]})"},
        {"no contour", R"({"words": )" + words + "}"},
        {"an empty contour", R"({"words": )" + words + R"(, "rms_contour": []})"},
        {"a bare contour", R"({"words": )" + words + R"(, "rms_contour": 4})"},
        {"unreadable after the members", R"({"words": )" + words + R"(, "rms_contour": [1, 2]} trailing)"},
        {"unreadable inside the words", R"({"words": [{"text": }], "rms_contour": [1]})"},
    };
    QWidget host;
    host.resize(720, 80);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json whole = json::parse(c.analysis, nullptr, false);
        EXPECT_EQ(parseTranscript(c.analysis, "en", FeedbackTolerance::balanced),
                  summariseTranscript(whole, "en", FeedbackTolerance::balanced));
        std::vector<double> contour;
        if (whole.is_object() && whole.contains("rms_contour") && whole["rms_contour"].is_array())
            for (const json& v : whole["rms_contour"])
                if (v.is_number()) contour.push_back(v.get<double>());
        CaptureRow row({capture(c.analysis)}, &host);
        ASSERT_TRUE(row.wide());
        EXPECT_EQ(row.summary(), summariseTranscript(whole, "en", FeedbackTolerance::balanced));
        auto* bars = childOfType<viz::WaveformBars>(&row, "history-capture-strip");
        EXPECT_EQ(bars != nullptr, !contour.empty());
        if (bars) {
            EXPECT_EQ(bars->barsFor(200), viz::WaveformBars(contour).barsFor(200));
        }
        // A row given its summary worked out beforehand (a list does it off the UI thread) shows
        // the same errors, score and strip.
        CaptureRow given({.capture = capture(c.analysis),
                          .summary = std::make_shared<const CaptureRowSummary>(
                              captureRowSummary(capture(c.analysis), "en", FeedbackTolerance::balanced, {}))},
                         &host);
        EXPECT_EQ(given.summary(), row.summary());
        EXPECT_EQ(given.displayedScore(), row.displayedScore());
        EXPECT_EQ(given.accessibleName(), row.accessibleName());
        auto* givenBars = childOfType<viz::WaveformBars>(&given, "history-capture-strip");
        ASSERT_EQ(givenBars != nullptr, bars != nullptr);
        if (givenBars) EXPECT_EQ(givenBars->barsFor(200), bars->barsFor(200));
    }
}

TEST(CaptureRowView, UnreadableAnalysisStillShowsTheRow) {
    QWidget host;
    host.resize(720, 80);
    CaptureRow row({capture("{broken", std::string("/tmp/a.wav"))}, &host);
    EXPECT_EQ(row.summary().errorCount, 0);
    EXPECT_EQ(row.displayedScore(), 77);
    EXPECT_TRUE(row.findChildren<QWidget*>("history-capture-glyph").isEmpty());
}

}  // namespace
}  // namespace tarvello::app
