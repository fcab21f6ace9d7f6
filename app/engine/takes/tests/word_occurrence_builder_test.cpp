/*
 * Feeds hand-written analysis JSON through the occurrence builder and checks the rows that come
 * out. Small helpers build the capture, the word entries and the alignments, so that each test
 * spells out only what matters to it. The cases cover unusable input, free speech where recognised
 * words become rows, script takes where script words do, vowel length by language, and replaced
 * scoring services.
 */
#include <gtest/gtest.h>

#include "data/prosody/records/json_reading.hpp"
#include "engine/takes/word_occurrence_builder.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

// The score of 66 is the take's own, so a row showing 66 got no engine score. The language and
// workspace values are there to be copied to the rows.
Capture takeWith(const json& analysis) {
    Capture c;
    c.id = 7;
    c.startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    c.score = 66;
    c.l2Code = "en-US";
    c.l1Code = "de-DE";
    c.workspaceId = "en-us";
    c.transcriptJson = analysis.dump();
    return c;
}

// Empty readings leave their key out altogether, so the builder meets a missing member and not an
// empty text.
json word(const std::string& text, const std::string& expected = {}, const std::string& actual = {}) {
    json w = {{"text", text}, {"accent_markers", json::array()}, {"stress_markers", json::array()}};
    if (!expected.empty()) w["expected_ipa"] = expected;
    if (!actual.empty()) w["actual_ipa"] = actual;
    return w;
}

json alignment(int wordIndex, int start, int end) {
    return {
        {"word_index", wordIndex}, {"ipa", "a"}, {"start_ms", start}, {"end_ms", end}, {"scoreable", true}};
}

TEST(WordOccurrenceBuilder, MalformedAnalysesGiveNoRows) {
    // The words are usable here, so the missing id is the sole reason for the empty result.
    Capture noId = takeWith({{"words", {"hello"}}});
    noId.id.reset();
    EXPECT_TRUE(buildWordOccurrencesForCapture(noId).empty());
    // In turn: a root that is no object, text that does not parse, an empty list, words that are
    // no list, and a list whose entries are all unusable.
    for (const char* text :
         {"[]", "not json", R"({"words":[]})", R"({"words":"hello"})", R"({"words":["",3]})"}) {
        Capture c = takeWith({});
        c.transcriptJson = text;
        EXPECT_TRUE(buildWordOccurrencesForCapture(c).empty()) << text;
    }
    // The writer never stores a non-text expected text; reading one is an error, not a silent guess.
    EXPECT_THROW(buildWordOccurrencesForCapture(takeWith({{"words", {"a"}}, {"expected_text", 3}})),
                 JsonTypeError);
}

TEST(WordOccurrenceBuilder, FreeSpeechWordsBecomeRowsInOrder) {
    json accented = word("There", "ðɛɹ", "dɛɹ");
    accented["accent_markers"] =
        json::array({{{"expected_ipa", "ðɛɹ"}, {"actual_ipa", "dɛɹ"}, {"edit_distance", 1}}});
    // The empty string, the number and the object with empty text are dropped, so "hi", "There"
    // and "you" end up at 0, 1 and 2. The word_index values of the alignments and of the stress
    // marker count in that shortened list, not in the raw one.
    const json analysis = {
        {"words", json::array({"hi", "", 5, word(""), accented, word("you", "ju")})},
        {"target_notation_stamp", "  en-us|learner-notation.v2 "},
        {"phoneme_alignments",
         json::array({alignment(1, 120, 180), alignment(1, 150, 260), alignment(2, 300, 300)})},
        {"stress_markers", json::array({{{"word_index", 2},
                                         {"word", "you"},
                                         {"expected_ipa", "ju"},
                                         {"expected_phoneme_index", 0},
                                         {"actual_phoneme_index", 1},
                                         {"expected_stress_ortho_index", 0},
                                         {"actual_stress_ortho_index", 1}}})},
    };
    const auto rows = buildWordOccurrencesForCapture(takeWith(analysis));
    ASSERT_EQ(rows.size(), 3u);

    EXPECT_EQ(rows[0].wordIndex, 0);
    EXPECT_EQ(rows[0].token, "hi");
    EXPECT_EQ(rows[0].expectedIpa, "");
    EXPECT_TRUE(rows[0].failedPhonemes.empty());
    EXPECT_EQ(rows[0].actualIpa, std::nullopt);
    EXPECT_EQ(rows[0].score, 66);  // no engine score: the take's
    EXPECT_EQ(rows[0].startMs, std::nullopt);

    EXPECT_EQ(rows[1].token, "There");
    EXPECT_EQ(rows[1].tokenNorm, "there");
    EXPECT_EQ(rows[1].actualIpa, std::optional<std::string>("dɛɹ"));
    EXPECT_TRUE(rows[1].hasAccentError);
    EXPECT_FALSE(rows[1].hasStressError);
    // Of ðɛɹ against dɛɹ only the first sound differs, so it alone is listed, in its expected
    // form.
    EXPECT_EQ(rows[1].failedPhonemes, std::vector<std::string>{"ð"});
    // The two alignments of word 1 run 120 to 180 and 150 to 260; the row takes the earliest start
    // and the latest end.
    EXPECT_EQ(rows[1].startMs, 120);
    EXPECT_EQ(rows[1].endMs, 260);

    // Flagged by the top-level marker though its own list is empty; zero-length alignments give no times.
    EXPECT_TRUE(rows[2].hasStressError);
    EXPECT_EQ(rows[2].startMs, std::nullopt);
    EXPECT_EQ(rows[2].failedPhonemes, (std::vector<std::string>{"j", "u"}));  // nothing was heard

    for (const auto& r : rows) {
        EXPECT_EQ(r.captureId, 7);
        EXPECT_EQ(r.l2Code, "en-US");
        EXPECT_EQ(r.l1Code, std::optional<std::string>("de-DE"));
        EXPECT_EQ(r.targetNotationStamp, std::optional<std::string>("en-us|learner-notation.v2"));
        EXPECT_EQ(r.captureStartedAtMs, 1'700'000'000'000);
    }
    // A stamp of blanks only counts as absent, while the one above merely lost its outer spaces.
    EXPECT_EQ(buildWordOccurrencesForCapture(takeWith({{"words", {"a"}}, {"target_notation_stamp", " "}}))[0]
                  .targetNotationStamp,
              std::nullopt);
}

TEST(WordOccurrenceBuilder, ScriptTakesGiveOneRowPerScriptWordFromTheTimeline) {
    // Each phoneme names the word it belongs to. The second says "mourning" where the script has
    // "morning", so it must not lend its times to that word.
    json timeline = {
        {"source", "engine"},
        {"duration_ms", 1000},
        {"audio_offset_ms", 0},
        {"words", json::array({
                      {{"word_index", 0},
                       {"word", "good"},
                       {"start_ms", 0},
                       {"end_ms", 200},
                       {"expected_ipa", "ɡʊd"},
                       {"actual_ipa", "ɡʊt"},
                       {"score_0_100", 71},
                       {"scoreable", true}},
                      {{"word_index", 1},
                       {"word", "morning"},
                       {"start_ms", 200},
                       {"end_ms", 600},
                       {"expected_ipa", "mɔɹnɪŋ"},
                       {"scoreable", false},
                       {"reason", "absent"}},
                  })},
        {"phonemes",
         json::array(
             {{{"word_index", 0}, {"word", "good"}, {"ipa", "ɡ"}, {"start_ms", 10}, {"end_ms", 90}},
              {{"word_index", 1}, {"word", "mourning"}, {"ipa", "m"}, {"start_ms", 200}, {"end_ms", 260}}})},
    };
    // The marker makes the recognised word carry an accent error, which the last check of this
    // test expects to vanish once script words replace recognised ones.
    json accented = word("good", "ɡʊd", "ɡʊt");
    accented["accent_markers"] =
        json::array({{{"expected_ipa", "ɡʊd"}, {"actual_ipa", "ɡʊt"}, {"edit_distance", 1}}});
    // Three words were recognised and three stand in the script, but they do not pair by position:
    // "uh" has no partner, "morning" moves from 2 to 1 and "friend" was not heard.
    const json analysis = {{"words", json::array({accented, word("uh"), word("morning", "mɔɹnɪŋ")})},
                           {"expected_text", " Good morning, friend "},
                           {"review_timeline", timeline}};
    const auto rows = buildWordOccurrencesForCapture(takeWith(analysis));
    ASSERT_EQ(rows.size(), 3u);  // "uh" is not in the script
    // Tokens keep the script's capitals and comma; matching against "good" and "morning" works on
    // a reduced form.
    EXPECT_EQ(rows[0].token, "Good");
    EXPECT_EQ(rows[1].token, "morning,");
    EXPECT_EQ(rows[2].token, "friend");
    EXPECT_EQ(rows[0].score, 71);
    EXPECT_EQ(rows[1].score, 50);  // marked absent by the engine
    // No timeline word has index 2, so the take's score steps in.
    EXPECT_EQ(rows[2].score, 66);
    EXPECT_EQ(rows[0].failedPhonemes, std::vector<std::string>{"d"});
    // The start is the phoneme's 10 ms, not the 0 ms of the timeline word: row times come from
    // alignments.
    EXPECT_EQ(rows[0].startMs, 10);
    EXPECT_EQ(rows[1].startMs, std::nullopt);  // its phoneme claims another word
    EXPECT_EQ(rows[2].expectedIpa, "");
    for (const auto& r : rows) EXPECT_FALSE(r.hasAccentError);
}

// Length is a sound of its own only where the language tells vowels apart by it.
TEST(WordOccurrenceBuilder, LengthCountsInLanguagesThatContrastIt) {
    // The same readings, ziː expected and zi heard, are judged twice: in German the long vowel
    // fails, in English the length is ignored and nothing does.
    for (const auto& [l2, failed] : {std::pair{"de-DE", std::vector<std::string>{"iː"}},
                                     std::pair{"en-US", std::vector<std::string>{}}}) {
        Capture c = takeWith({{"words", {word("Sie", "ziː", "zi")}}});
        c.l2Code = l2;
        EXPECT_EQ(buildWordOccurrencesForCapture(c).at(0).failedPhonemes, failed) << l2;
    }
}

TEST(WordOccurrenceBuilder, ScoringServicesArePluggable) {
    WordScoringServices services = WordScoringServices::plain();
    // The take is en-US, where length would not count by default, so the results below can only
    // come from the replaced function.
    services.contrastsLength = [](const std::string&) { return true; };
    // 99 comes back only if the length flag reaches the score request; 1 would mean it was lost on
    // the way.
    services.wordScore = [](const WordScoreRequest& r) -> std::optional<std::int64_t> {
        return r.preserveLength ? 99 : 1;
    };
    const auto rows =
        buildWordOccurrencesForCapture(takeWith({{"words", {word("see", "siː", "si")}}}), services);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].score, 99);
    EXPECT_EQ(rows[0].failedPhonemes, std::vector<std::string>{"iː"});  // length counts in this language
}

}  // namespace
}  // namespace tarvello::app
