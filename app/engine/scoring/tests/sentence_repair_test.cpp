#include <gtest/gtest.h>

#include <tuple>

#include "engine/scoring/sentence_practice_scorer.hpp"
#include "engine/scoring/tests/loaded_registry.hpp"
#include "engine/scoring/word_repair_scorer.hpp"

namespace tarvello::app {
namespace {

using SentenceScoring = LoadedRegistry;

PhonemeAlignment timed(int word, const char* ipa, std::optional<int> score, int start = 0, int end = 100) {
    return {word, QString::fromUtf8(ipa), start, end, score, true, std::nullopt, std::nullopt};
}

// A word heard as expected whose one phone carries the score.
SentenceWordAnalysis word(int index, const char* text, std::optional<int> score, bool scoreable = true) {
    SentenceWordAnalysis w;
    w.index = index;
    w.word = text;
    w.expectedIpa = "a";
    w.actualIpa = "a";
    w.scoreable = scoreable;
    if (score) w.alignments = {timed(index, "a", score)};
    return w;
}

SentenceAttemptAnalysis attempt(const char* target, std::vector<SentenceWordAnalysis> words) {
    SentenceAttemptAnalysis a;
    a.targetText = target;
    a.words = std::move(words);
    return a;
}

const SentencePracticeScorer kScorer{};

TEST_F(SentenceScoring, PassesAtTheEdgeAndOnlyWithEveryFocusWordPassed) {
    const struct {
        const char* name;
        std::vector<int> scores;
        std::set<std::string> focus;
        SentenceStatus status;
        int overall;
    } cases[] = {
        {"overall 80", {80, 80}, {}, SentenceStatus::passed, 80},
        {"overall 79", {79, 79}, {}, SentenceStatus::failed, 79},
        {"79.5 rounds up", {79, 80}, {}, SentenceStatus::passed, 80},
        {"focus word near", {100, 90, 89}, {"Three!"}, SentenceStatus::failed, 93},
        {"focus word passed", {100, 90, 70}, {"\u201CTWO\u201D"}, SentenceStatus::passed, 87},
    };
    for (const auto& c : cases) {
        std::vector<SentenceWordAnalysis> words;
        const char* names[] = {"one", "two", "three"};
        for (std::size_t i = 0; i < c.scores.size(); ++i)
            words.push_back(word(int(i), names[i], c.scores[i]));
        const SentenceScore s =
            kScorer.score(attempt(c.scores.size() == 2 ? "one two" : "one two three", words), c.focus);
        EXPECT_EQ(s.status, c.status) << c.name;
        EXPECT_EQ(s.overallScore, c.overall) << c.name;
    }
}

TEST_F(SentenceScoring, WordStatusesAtTheirEdges) {
    const struct {
        int score;
        SentenceWordStatus status;
    } cases[] = {{90, SentenceWordStatus::passed},
                 {89, SentenceWordStatus::near},
                 {75, SentenceWordStatus::near},
                 {74, SentenceWordStatus::failed}};
    for (const auto& c : cases)
        EXPECT_EQ(kScorer.score(attempt("one", {word(0, "one", c.score)})).words.at(0).status, c.status)
            << c.score;
}

TEST_F(SentenceScoring, MissingWordsTakeThePromptPositions) {
    // Five prompt words, the engine reported 0, 1 and 3.
    const auto three =
        kScorer.score(attempt("a bb cc dd ee", {word(0, "a", 90), word(1, "bb", 90), word(3, "dd", 90)}));
    ASSERT_EQ(three.words.size(), 5u);
    EXPECT_EQ(three.words[2].status, SentenceWordStatus::missing);
    EXPECT_EQ(three.words[2].word, "cc");
    EXPECT_EQ(three.words[4].status, SentenceWordStatus::missing);
    EXPECT_EQ(three.promptWordCount, 5);
    EXPECT_EQ(three.scoredWordCount, 3);
    EXPECT_EQ(three.overallScore, 90);  // three of five scored is enough

    const auto two = kScorer.score(attempt("a bb cc dd ee", {word(0, "a", 90), word(1, "bb", 90)}));
    EXPECT_EQ(two.status, SentenceStatus::unscored);
    EXPECT_EQ(two.overallScore, std::nullopt);
    EXPECT_EQ(two.words[0].status, SentenceWordStatus::passed);

    // Heard IPA but not scoreable: counted among the prompt words only.
    const auto unscoreable = kScorer.score(attempt("a bb", {word(0, "a", 90), word(1, "bb", 90, false)}));
    EXPECT_EQ(unscoreable.words[1].status, SentenceWordStatus::unscored);
    EXPECT_EQ(unscoreable.words[1].actualIpa, "a");
    EXPECT_EQ(unscoreable.status, SentenceStatus::unscored);  // 1 of 2

    // No heard IPA and no alignment with any length: missing, whatever its score.
    SentenceWordAnalysis silent = word(0, "a", 95);
    silent.actualIpa = " ";
    silent.alignments = {timed(0, "a", 95, 40, 40)};
    EXPECT_EQ(kScorer.score(attempt("a", {silent})).words[0].status, SentenceWordStatus::missing);
}

TEST_F(SentenceScoring, ReadsTheEngineAnalysis) {
    const nlohmann::json response = {
        {"transcript", "the cat"},
        {"expected_word_ipas", {"ðə", "kæt"}},
        {"actual_word_ipas", {"ðə", "kʌt"}},
        {"phoneme_frame_rate_hz", 50.0},
        {"gop_scores",
         {{{"word_index", 1},
           {"phonemes",
            {{{"ipa", "k"}, {"frame_start", 10}, {"frame_end", 12}, {"score_0_100", 90}},
             {{"ipa", "æ"}, {"frame_start", 12}, {"frame_end", 15}, {"score_0_100", 60}},
             {{"ipa", "t"}, {"frame_start", 15}, {"frame_end", 17}, {"score_0_100", 95}}}}}}}};
    const std::string raw = R"({"recognized_transcript": "the cut"})";
    const SentenceAttemptAnalysis a = sentenceAttemptAnalysisFromAnalyzeJson(
        std::string("/tmp/take.wav"), "en-US", "the cat", RecordingQuality::ok, response, raw);
    ASSERT_EQ(a.words.size(), 2u);
    EXPECT_EQ(a.words[1].expectedIpa, "kæt");
    EXPECT_EQ(a.words[1].actualIpa, "kʌt");
    EXPECT_EQ(a.words[1].recognizedWord, "cut");
    ASSERT_EQ(a.words[1].alignments.size(), 3);
    EXPECT_EQ(a.words[1].alignments[0].startMs, 200);
    EXPECT_EQ(a.words[1].alignments[0].endMs, 240);
    EXPECT_FALSE(a.words[0].heard());

    // "the" has no heard phones but a heard IPA; "cat" is capped by its wrong vowel.
    const SentenceScore s = kScorer.score(a);
    EXPECT_EQ(s.words[1].status, SentenceWordStatus::failed);
    EXPECT_EQ(s.words[1].score, 62);
    EXPECT_EQ(s.audioPath, "/tmp/take.wav");

    // A raw text that is no JSON gives no recognised words and no error.
    EXPECT_EQ(sentenceAttemptAnalysisFromAnalyzeJson({}, "en-US", "the cat", RecordingQuality::ok, response,
                                                     "{oops")
                  .words[1]
                  .recognizedWord,
              std::nullopt);
}

TEST_F(SentenceScoring, ReadsTheReviewTimelineWhenItHasWords) {
    const nlohmann::json response = {{"transcript", "ignored here"},
                                     {"review_timeline",
                                      {{"source", "engine"},
                                       {"duration_ms", 1500},
                                       {"audio_offset_ms", 0},
                                       {"words",
                                        {{{"word_index", 0},
                                          {"word", "hello"},
                                          {"start_ms", 0},
                                          {"end_ms", 400},
                                          {"expected_ipa", "həloʊ"},
                                          {"actual_ipa", "həloʊ"},
                                          {"score_0_100", 91}},
                                         {{"word_index", 1},
                                          {"word", "world"},
                                          {"start_ms", 400},
                                          {"end_ms", 900},
                                          {"expected_ipa", "wɜld"},
                                          {"scoreable", false},
                                          {"reason", "absent"}}}},
                                       {"phonemes",
                                        {{{"word_index", 0},
                                          {"word", "hello"},
                                          {"ipa", "h"},
                                          {"start_ms", 0},
                                          {"end_ms", 100},
                                          {"score_0_100", 92}},
                                         {{"word_index", 0},
                                          {"word", "hello"},
                                          {"ipa", "oʊ"},
                                          {"start_ms", 100},
                                          {"end_ms", 400},
                                          {"score_0_100", 90}}}}}}};
    const SentenceAttemptAnalysis a = sentenceAttemptAnalysisFromAnalyzeJson(
        {}, "en-US", "hello world", RecordingQuality::tooQuiet, response, "");
    ASSERT_EQ(a.words.size(), 2u);
    EXPECT_EQ(a.words[0].engineScore, 91);
    EXPECT_EQ(a.words[0].alignments.size(), 2);
    EXPECT_FALSE(a.words[1].scoreable);
    EXPECT_EQ(a.words[1].spokenStressIndex, std::nullopt);  // only scoreable words get one
    const SentenceScore s = kScorer.score(a);
    EXPECT_EQ(s.durationMs, 1500);
    EXPECT_EQ(s.recordingQuality, RecordingQuality::tooQuiet);
    EXPECT_EQ(s.words[0].status, SentenceWordStatus::passed);
    EXPECT_EQ(s.words[1].status, SentenceWordStatus::missing);  // no heard IPA, no heard phone
    EXPECT_EQ(s.status, SentenceStatus::unscored);              // one of two scored
}

nlohmann::json gopPart(const char* ipa, int frameStart, int frameEnd) {
    return {{"ipa", ipa}, {"frame_start", frameStart}, {"frame_end", frameEnd}, {"score_0_100", 90}};
}

// One engine result object, as the engine sends it, with or without a review timeline.
nlohmann::json engineResult(bool withTimeline) {
    nlohmann::json result = {
        {"transcript", "hello world"},
        {"recognized_transcript", "hullo world"},
        {"actual_ipa", "hɛloʊ wɜld"},
        {"expected_ipa", "ˈhɛloʊ wɜld"},
        {"expected_word_ipas", {"ˈhɛloʊ", "wɜld"}},
        {"actual_word_ipas", {"hɛloʊ", "wɜld"}},
        {"accent_markers", nlohmann::json::array()},
        {"grammar_errors", nlohmann::json::array()},
        {"phoneme_frame_rate_hz", 100.0},
        {"gop_scores",
         {{{"word_index", 0},
           {"phonemes",
            {gopPart("h", 0, 10), gopPart("ɛ", 10, 20), gopPart("l", 20, 30), gopPart("oʊ", 30, 40)}}},
          {{"word_index", 1}, {"phonemes", {gopPart("w", 45, 55)}}}}},
        // Loud on the second syllable of "hello", which is stressed on its first.
        {"rms_contour", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.9, 0.9, 0.1, 0.1}},
        {"rms_hop_ms", 50}};
    if (withTimeline) {
        nlohmann::json phonemes = nlohmann::json::array();
        for (const auto& [ipa, start, end] : {std::tuple{"h", 0, 100}, std::tuple{"ɛ", 100, 200},
                                              std::tuple{"l", 200, 300}, std::tuple{"oʊ", 300, 400}})
            phonemes.push_back({{"word_index", 0},
                                {"word", "hello"},
                                {"ipa", ipa},
                                {"start_ms", start},
                                {"end_ms", end},
                                {"score_0_100", 90}});
        const auto word = [](int index, const char* text, int start, int end, const char* ipa,
                             const char* heard, int score) {
            return nlohmann::json{{"word_index", index}, {"word", text},        {"start_ms", start},
                                  {"end_ms", end},       {"expected_ipa", ipa}, {"actual_ipa", heard},
                                  {"score_0_100", score}};
        };
        result["review_timeline"] = {{"source", "engine"},
                                     {"duration_ms", 600},
                                     {"audio_offset_ms", 0},
                                     {"words",
                                      {word(0, "hello", 0, 400, "ˈhɛloʊ", "hɛloʊ", 91),
                                       word(1, "world", 450, 550, "wɜld", "wɜld", 97)}},
                                     {"phonemes", phonemes}};
    }
    return result;
}

TEST_F(SentenceScoring, TheResponseRecordAndItsJsonReadAlike) {
    for (const bool withTimeline : {false, true}) {
        const nlohmann::json object = engineResult(withTimeline);
        AnalyzeResponse response = AnalyzeResponse::fromEngineJson(object);
        response.debugJson = QString::fromStdString(object.dump(2));
        const SentenceAttemptAnalysis fromRecord = sentenceAttemptAnalysisFromAnalyzeResponse(
            std::string("/tmp/take.wav"), "en-US", "hello world", RecordingQuality::ok, response);
        const SentenceAttemptAnalysis fromJson =
            sentenceAttemptAnalysisFromAnalyzeJson(std::string("/tmp/take.wav"), "en-US", "hello world",
                                                   RecordingQuality::ok, object, object.dump());
        EXPECT_EQ(fromRecord, fromJson) << withTimeline;

        // Both read the record's parts, not just the same nothing.
        ASSERT_EQ(fromRecord.words.size(), 2u) << withTimeline;
        const SentenceWordAnalysis& hello = fromRecord.words[0];
        EXPECT_EQ(hello.expectedIpa, "ˈhɛloʊ") << withTimeline;
        EXPECT_EQ(hello.actualIpa, "hɛloʊ") << withTimeline;
        EXPECT_EQ(hello.recognizedWord, "hullo") << withTimeline;
        ASSERT_EQ(hello.alignments.size(), 4) << withTimeline;
        EXPECT_EQ(hello.alignments[3].startMs, 300) << withTimeline;
        EXPECT_EQ(hello.alignments[3].endMs, 400) << withTimeline;
        EXPECT_EQ(fromRecord.words[1].alignments.size(), withTimeline ? 0 : 1);
        // The timeline's words carry their engine score and the stress heard in the RMS contour.
        EXPECT_EQ(hello.engineScore, withTimeline ? std::optional<int>(91) : std::nullopt);
        EXPECT_EQ(hello.spokenStressIndex, withTimeline ? std::optional<int>(4) : std::nullopt);
    }

    // Without the received object the record gives no recognised words.
    EXPECT_EQ(sentenceAttemptAnalysisFromAnalyzeResponse({}, "en-US", "hello world", RecordingQuality::ok,
                                                         AnalyzeResponse::fromEngineJson(engineResult(false)))
                  .words[0]
                  .recognizedWord,
              std::nullopt);

    // A phoneme part of the wrong kind costs the take its timed phones, not its words.
    nlohmann::json odd = engineResult(false);
    odd["gop_scores"][0]["phonemes"][1]["ipa"] = 5;
    const SentenceAttemptAnalysis oddRead = sentenceAttemptAnalysisFromAnalyzeResponse(
        {}, "en-US", "hello world", RecordingQuality::ok, AnalyzeResponse::fromEngineJson(odd));
    ASSERT_EQ(oddRead.words.size(), 2u);
    EXPECT_TRUE(oddRead.words[0].alignments.isEmpty());
    EXPECT_EQ(oddRead.words[0].actualIpa, "hɛloʊ");
}

WordRepairSeed seed(const char* wordText, const char* ipa, std::vector<std::string> targets = {}) {
    WordRepairSeed s;
    s.word = wordText;
    s.expectedIpa = ipa;
    s.l2Code = "en-US";
    s.missedPhonemes = std::move(targets);
    return s;
}

WordAttemptAnalysis repairTake(int score, std::map<std::string, int> phones) {
    WordAttemptAnalysis a;
    a.scoreable = true;
    a.heardIpa = "θ ɪ ŋ k";
    a.expectedIpa = "θ ɪ ŋ k";
    a.phonemes = {timed(0, "θ", score), timed(0, "ɪ", score), timed(0, "ŋ", score), timed(0, "k", score)};
    a.phonemeScores = std::move(phones);
    return a;
}

TEST_F(SentenceScoring, WordRepairNeedsTheWordScoreAndEveryTargetPhone) {
    const WordRepairScorer scorer;
    WordRepairScoringPolicy policy;  // default thresholds: pass 90, target phones 85
    const WordRepairSeed think = seed("think", "θ ɪ ŋ k", {"θ", "ŋ"});
    const struct {
        const char* name;
        WordAttemptAnalysis take;
        WordRepairStatus status;
    } cases[] = {
        {"one weak target phone", repairTake(92, {{"θ", 88}, {"ŋ", 84}}), WordRepairStatus::failed},
        {"a target phone without a score", repairTake(95, {{"θ", 95}}), WordRepairStatus::failed},
        {"word score 89", repairTake(89, {{"θ", 100}, {"ŋ", 100}}), WordRepairStatus::failed},
        {"both", repairTake(90, {{"θ", 85}, {"ŋ", 85}}), WordRepairStatus::passed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scorer.scoreAnalysis(c.take, policy, {}, think).status, c.status) << c.name;

    WordAttemptAnalysis lost;
    lost.score = 41;
    const WordRepairScore unscored =
        scorer.scoreAnalysis(lost, policy, {WordRepairPromptKind::carrierPhrase, "I say think again"}, think);
    EXPECT_EQ(unscored.status, WordRepairStatus::unscored);
    EXPECT_EQ(unscored.score, 41);
    EXPECT_EQ(unscored.promptKind, WordRepairPromptKind::carrierPhrase);

    // A profile sets both bars: balanced English passes at 82 with phones at 75.
    const auto balanced = wordRepairScoringPolicyForProfile(
        FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced), "en-US");
    EXPECT_EQ(scorer.scoreAnalysis(repairTake(82, {{"θ", 75}, {"ŋ", 75}}), balanced, {}, think).status,
              WordRepairStatus::passed);
}

TEST_F(SentenceScoring, EscalationToACarrierPhrase) {
    const WordRepairScorer scorer;
    WordRepairScore failed;
    failed.status = WordRepairStatus::failed;
    WordRepairScore passed;
    passed.status = WordRepairStatus::passed;
    const std::optional<std::string> carrier = "Say the word again";
    const struct {
        const char* name;
        WordRepairSeed seed;
        WordRepairScore score;
        std::optional<std::string> carrier;
        bool escalate;
    } cases[] = {
        {"four tokens", seed("cats", "k æ t s"), failed, carrier, true},
        {"six tokens", seed("strong", "s t ɹ ɔ ŋ ɡ"), failed, carrier, false},
        {"five tokens", seed("plant", "p l æ n t"), failed, carrier, false},
        {"long function word", seed("through", "θ ɹ u w w w"), failed, carrier, true},
        {"passed never escalates", seed("cats", "k æ t s"), passed, carrier, false},
        {"no carrier", seed("cats", "k æ t s"), failed, std::nullopt, false},
        {"blank carrier", seed("cats", "k æ t s"), failed, std::string("  "), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scorer.shouldEscalate(c.carrier, c.score, c.seed), c.escalate) << c.name;
}

}  // namespace
}  // namespace tarvello::app
