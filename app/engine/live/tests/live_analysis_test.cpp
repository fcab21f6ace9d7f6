// Language mismatch verdicts, the live metrics' histograms, counters and snapshot, and the
// recogniser hallucination phrases.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

#include "engine/live/hallucination_filter.hpp"
#include "engine/live/language_mismatch.hpp"
#include "engine/live/live_metrics.hpp"

namespace tarvello::app {
namespace {

TEST(LanguageMismatchDetector, VerdictTable) {
    struct Case {
        const char* expected;
        std::vector<std::pair<const char*, double>> observations;
        std::optional<LanguageMismatchVerdict> verdict;
    };
    // The share is weighted by probability, not by count: in the second row "en" has 0.9 + 0.6 =
    // 1.5 of 2.2, about 0.68. The observation count covers both languages, hence 3. One
    // observation is too few for a verdict, an empty code adds neither weight nor count, and codes
    // match without regard to case or surrounding spaces.
    const Case cases[] = {
        {"fr", {{"en", 0.9}, {"en", 0.8}}, LanguageMismatchVerdict{"en", 1.0, 2}},
        {"fr", {{"en", 0.9}, {"fr", 0.7}, {"en", 0.6}}, LanguageMismatchVerdict{"en", 1.5 / 2.2, 3}},
        {"fr", {{"fr", 0.9}, {"fr", 0.9}}, std::nullopt},
        {"fr", {{"en", 0.9}}, std::nullopt},
        {"fr", {{"en", 0.9}, {"en", 0.4}}, std::nullopt},  // 0.4 is not counted
        {" FR ", {{"fr", 0.9}, {" Fr", 0.9}}, std::nullopt},
        {"fr", {{"en", 0.9}, {"de", 0.9}}, std::nullopt},  // share 0.5
        {"fr", {{" EN ", 0.9}, {"", 0.9}, {"en", 0.6}}, LanguageMismatchVerdict{"en", 1.0, 2}},
    };
    for (const Case& c : cases) {
        LanguageMismatchDetector detector(c.expected);
        std::optional<LanguageMismatchVerdict> last;
        for (const auto& [code, probability] : c.observations) last = detector.add(code, probability);
        // This has to be an assertion that ends the test, because the lines below dereference last
        // whenever a verdict is expected.
        ASSERT_EQ(last.has_value(), c.verdict.has_value()) << c.expected << " " << c.observations.size();
        if (!c.verdict) continue;
        EXPECT_EQ(last->language, c.verdict->language);
        EXPECT_NEAR(last->share, c.verdict->share, 1e-12);
        EXPECT_EQ(last->observations, c.verdict->observations);
        EXPECT_EQ(detector.verdict(), last);
    }
    EXPECT_EQ((LanguageMismatchVerdict{"en", 0.8333, 3}).toString(),
              "LanguageMismatchVerdict(en, 0.83, n=3)");
    EXPECT_EQ((LanguageMismatchVerdict{"de", 1.0, 2}).toString(), "LanguageMismatchVerdict(de, 1.00, n=2)");
    EXPECT_NE(qHash(LanguageMismatchVerdict{"en", 1.0, 2}), qHash(LanguageMismatchVerdict{"en", 1.0, 3}));
}

TEST(LiveHistogram, BinsPercentilesAndJson) {
    LiveHistogram h;
    for (double v : {10.0, 20.0, 30.0, 100000.0}) h.add(v);
    // Negative, NaN and infinite values are dropped whole: one NaN let into the sum would make it
    // NaN for good.
    for (double v : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) h.add(v);
    const nlohmann::ordered_json json = h.toJson();
    EXPECT_EQ(json["count"], 4);
    EXPECT_EQ(json["sum"], 100060.0);
    EXPECT_EQ(json["max"], 100000.0);
    // Percentiles are upper bounds of bins, not measured values. Half of 4 values is 2; the bin up
    // to 16 holds one and the bin up to 32 brings the total to 3, so 32 is reported. The 95% point
    // falls in the last bin, which has no bound, so the maximum is given.
    EXPECT_EQ(json["p50_upper"], 32.0);
    EXPECT_EQ(json["p95_upper"], 100000.0);
    ASSERT_EQ(json["bounds"].size(), 19u);
    EXPECT_EQ(json["bounds"][0], 0.25);
    EXPECT_EQ(json["bounds"][18], 65536.0);
    // 19 bounds make 20 bins, the last for values above 65536. The bounds double from 0.25, so 10
    // goes to bin 6 (up to 16) and 20 and 30 go to bin 7 (up to 32).
    std::vector<int> bins(20, 0);
    bins[6] = 1;
    bins[7] = 2;
    bins[19] = 1;
    EXPECT_EQ(json["bins"].get<std::vector<int>>(), bins);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"count", "sum", "max", "p50_upper", "p95_upper", "bounds", "bins"}));

    const nlohmann::ordered_json empty = LiveHistogram().toJson();
    EXPECT_TRUE(empty["p50_upper"].is_null());
    EXPECT_TRUE(empty["p95_upper"].is_null());
    EXPECT_EQ(empty["max"], 0.0);

    // A bound belongs to the bin it closes: 0.25 lands in bin 0 and 0.26 in bin 1, 65536 still in
    // bin 18 and 65536.5 in the overflow bin.
    const std::pair<double, int> edges[] = {{0.0, 0}, {0.25, 0}, {0.26, 1}, {65536.0, 18}, {65536.5, 19}};
    for (const auto& [value, bin] : edges) {
        LiveHistogram one;
        one.add(value);
        EXPECT_EQ(one.bin(bin), 1) << value;
    }
}

TEST(LiveAnalysisMetrics, ResponseCountersReadOnlyWellFormedValues) {
    LiveAnalysisMetrics m;
    // An answer without data still reports memory use: the peak of 5000 comes from this call,
    // though neither it nor the array below counts as a native response.
    m.response(nullptr, 5000);
    const nlohmann::json notMap = nlohmann::json::array();
    m.response(&notMap, 100);
    // A bad field is ignored on its own and the rest of the answer is still read: -5 frames, the
    // string "40" and the alignment time of -1 are dropped, while 12.9 is cut to 12.
    const nlohmann::json first = {
        {"calibration_model_key", "cal-a"},
        {"live_revision_version", 1},
        {"live_input_frames", -5},
        {"live_alignment_frames", "40"},
        {"live_reused_frames", 12.9},
        {"live_cached_frames", 30},
        {"script_confidence", 0.1},
        {"live_timing_ms", {{"phoneme", 12.5}, {"alignment", -1}, {"total", 20}}},
    };
    // The 129-character key must not replace cal-a, and version 2 must not count as a revision.
    const nlohmann::json second = {
        {"calibration_model_key", std::string(129, 'k')},
        {"live_revision_version", 2},
        {"live_input_frames", 100},
        {"live_alignment_frames", 7},
        {"live_cached_frames", 10},
        {"script_confidence", 0.15},
        {"live_timing_ms", {{"phoneme", 1.5}, {"total", "x"}}},
    };
    m.response(&first, 3000);
    m.response(&second, 4000);
    const nlohmann::ordered_json s = m.snapshot("fr-FR", true, "c1_");
    EXPECT_EQ(s["peak_app_rss_bytes"], 5000);
    EXPECT_EQ(s["native_responses"], 2);
    EXPECT_EQ(s["revision_responses"], 1);
    EXPECT_EQ(s["model_key"], "cal-a");
    EXPECT_EQ(s["input_frames"], 100);
    EXPECT_EQ(s["alignment_frames"], 7);
    EXPECT_EQ(s["reused_frames"], 12);
    EXPECT_EQ(s["peak_cached_frames"], 30);
    // Confidence 0.1 counts as untrusted and 0.15 does not, so the limit lies above 0.1 and 0.15
    // already passes.
    EXPECT_EQ(s["untrusted_chunks"], 1);
    // Stage times add up over the answers, 12.5 + 1.5 = 14 for phoneme. Alignment had no valid
    // time, so it gets no key.
    EXPECT_EQ(s["native_stage_sum_ms"], (nlohmann::ordered_json{{"phoneme", 14.0}, {"total", 20.0}}));
}

TEST(LiveAnalysisMetrics, MergeCountsRevisitedAndChangedScores) {
    LiveAnalysisMetrics m;
    // Word 5 is known before but has no score, and word 6 is not known at all. The first merge
    // therefore revisits 3, 4 and 5, and the third adds word 1, which makes 4.
    const WordScoreMap before{{3, 70}, {4, 80}, {5, std::nullopt}};
    const WordScoreMap after{{3, 75}, {4, 80}, {5, 60}, {6, 90}};
    m.merge(before, after, 3, 7, 1.5);
    m.merge(before, after, 7, 3, 2.5);  // an empty range records only the time
    m.merge({{1, 90}}, {{1, 40}}, 0, 2, 0.5);
    const nlohmann::ordered_json s = m.snapshot("en-US", false, "c9_");
    EXPECT_EQ(s["revisited_words"], 4);
    // Words 3, 5 and 1 changed. Word 5 went from no score to 60, a change without a direction, so
    // only word 3 counts as up and word 1 as down.
    EXPECT_EQ(s["changed_acoustic_scores"], 3);
    EXPECT_EQ(s["score_up"], 1);
    EXPECT_EQ(s["score_down"], 1);
    EXPECT_EQ(s["merge_ms"]["count"], 3);
    EXPECT_EQ(s["merge_ms"]["sum"], 4.5);
}

TEST(LiveAnalysisMetrics, SnapshotKeysOrderAndIndependence) {
    LiveAnalysisMetrics m;
    m.dispatch(false, 1800, 3);
    // A skipped dispatch adds no sent audio, so the total is 1800 + 900 = 2700, but its pending
    // count of 5 still sets max_pending.
    m.dispatch(true, 600, 5);
    m.dispatch(false, 900, 1);
    m.timing("stitched", 250);
    m.timing("error", 900);
    m.timing("stitched", 40);
    nlohmann::ordered_json s = m.snapshot("de-DE", false, "c42_");
    std::vector<std::string> keys;
    for (const auto& item : s.items()) keys.push_back(item.key());
    // ordered_json keeps insertion order, so this list also fixes the order in which the keys are
    // written.
    EXPECT_EQ(keys, (std::vector<std::string>{"schema_version",
                                              "scope",
                                              "script_mode",
                                              "language",
                                              "platform",
                                              "model_key",
                                              "policy",
                                              "session",
                                              "sent",
                                              "skipped_dispatch",
                                              "audio_ms_sent",
                                              "max_pending",
                                              "outcomes",
                                              "response_latency_ms",
                                              "merge_ms",
                                              "native_responses",
                                              "revision_responses",
                                              "native_stage_sum_ms",
                                              "input_frames",
                                              "alignment_frames",
                                              "reused_frames",
                                              "peak_cached_frames",
                                              "revisited_words",
                                              "changed_acoustic_scores",
                                              "score_up",
                                              "score_down",
                                              "untrusted_chunks",
                                              "peak_app_rss_bytes"}));
    EXPECT_EQ(s["schema_version"], 1);
    EXPECT_EQ(s["scope"], "stream_segment");
    EXPECT_EQ(s["platform"], "linux");
    EXPECT_EQ(s["policy"], "bounded-native-v1");
    EXPECT_EQ(s["session"], "c42_");
    EXPECT_EQ(s["language"], "de-DE");
    EXPECT_TRUE(s["model_key"].is_null());
    EXPECT_EQ(s["sent"], 2);
    EXPECT_EQ(s["skipped_dispatch"], 1);
    EXPECT_EQ(s["audio_ms_sent"], 2700);
    EXPECT_EQ(s["max_pending"], 5);
    EXPECT_EQ(s["outcomes"], (nlohmann::ordered_json{{"stitched", 2}, {"error", 1}}));
    EXPECT_EQ(s["response_latency_ms"]["count"], 2);  // the error added no latency
    EXPECT_EQ(s["response_latency_ms"]["sum"], 290.0);

    // A snapshot is a copy: a later dispatch changes the metrics but not the values already taken.
    m.dispatch(false, 100, 9);
    EXPECT_EQ(s["sent"], 2);
    EXPECT_EQ(s["max_pending"], 5);
}

TEST(HallucinationFilter, WholeTextPhrases) {
    struct Case {
        const char* text;
        bool alone;  // without alsoConversational
        bool atEnd;  // with it
    };
    // The flag only widens the match: short polite phrases and text without words count only with
    // it, while video sign-offs count either way. The whole text has to match, so a sentence that
    // merely begins with "Thank you" is not caught.
    const Case cases[] = {
        {"Thank you.", false, true},
        {"Thanks for watching!", true, true},
        {"", false, true},
        {" ... !", false, true},
        {"Merci.", false, true},
        {"Thanks for watching, and I'll see you next time.", true, true},
        {"Sous-titres réalisés par la communauté d'Amara.org", true, true},
        {"请不吝点赞订阅转发打赏支持明镜与点点栏目", true, true},
        {"ご視聴ありがとうございました", true, true},
        {"Thank you for the coffee", false, false},
        {"hello world", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLikelyWhisperHallucination(c.text, false), c.alone) << c.text;
        EXPECT_EQ(isLikelyWhisperHallucination(c.text, true), c.atEnd) << c.text;
    }
}

TEST(HallucinationFilter, TrailingWordCount) {
    struct Case {
        QStringList words;
        int count;
    };
    // The result is the number of words at the end that form a phrase. Case and a closing full
    // stop do not matter, but one inside a word does, so "watching.bye" gives 0, as does the
    // merely polite "thank you". The long Chinese phrase is also recognised across word
    // boundaries: split into four words it counts 4, written as one word it counts 1.
    const Case cases[] = {
        {{}, 0},
        {{"we", "went", "home", "thanks", "for", "watching"}, 3},
        {{"we", "went", "home", "Thanks", "for", "watching."}, 3},
        {{"we", "said", "thank", "you"}, 0},
        {{"so", "thanks", "for", "watching.bye"}, 0},
        {{"a", "b", "thanks", "for", "watching", "and", "see", "you", "in", "the", "next", "video"}, 10},
        {{"then", "谢谢观看"}, 1},
        {{"请不吝点赞", "订阅", "转发", "打赏支持明镜与点点栏目"}, 4},
        {{"请不吝点赞订阅转发打赏支持明镜与点点栏目"}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trailingWhisperHallucinationWordCount(c.words), c.count) << c.words.join(' ').toStdString();
}

}  // namespace
}  // namespace tarvello::app
