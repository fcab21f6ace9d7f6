/*
 * Checks how review data keyed by recognised words or timeline indexes is moved onto the words of
 * a script. The cases follow the data in stages: scores gathered per word index, the bound on how
 * much of the script was read, the alignment of recognised words with script words, and the
 * projection of IPA and markers along that alignment. The later cases cover the word lists built
 * from a timeline and the comparison of a live transcript with the final one. The alignment is
 * also compared with a plain full-table reference written here, so a change to scoring or
 * tie-breaking has to be made in both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "engine/review/review_key_space.hpp"

namespace tarvello::app {
namespace {

// Trailing defaults describe a scoreable word with nothing recorded as heard. An unset actual and
// an empty one are different inputs: the first means no value is present, the second is a value
// that holds no sounds, and the cases below use both.
ReviewTimelineWord word(int index, const QString& text, std::optional<int> score,
                        const QString& expected = {}, std::optional<QString> actual = {},
                        bool scoreable = true, std::optional<QString> reason = {}) {
    ReviewTimelineWord w;
    w.wordIndex = index;
    w.word = text;
    w.expectedIpa = expected;
    w.actualIpa = actual;
    w.score = score;
    w.scoreable = scoreable;
    w.reason = reason;
    return w;
}

ReviewTimeline timeline(QList<ReviewTimelineWord> words) {
    ReviewTimeline t;
    t.words = std::move(words);
    return t;
}

// The words w0, w1 and so on are all distinct, so a word has one possible place in the script and
// the expected counts cannot depend on how a repeated word is resolved.
QStringList numbered(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out.append(QStringLiteral("w%1").arg(i));
    return out;
}

// Index 3 has its lower score second and index 1 has it first, so neither keeping the first entry
// nor keeping the last would pass. Without a timeline the map is empty.
TEST(TimelineWordScores, TheLowestScorePerIndexWins) {
    const auto scores = timelineWordScoresByWordIndex(
        "en", timeline({word(3, "cat", 72), word(3, "cat", 64), word(1, "a", 64), word(1, "a", 80)}));
    EXPECT_EQ(scores, (std::map<int, int>{{1, 64}, {3, 64}}));
    EXPECT_TRUE(timelineWordScoresByWordIndex("en", std::nullopt).empty());
}

// The expected IPA kæt and the heard kɛt differ in one phoneme of three, so the cap is asked for
// one mismatch in three. It lowers a higher score and stands in for an unset one. An empty
// expected IPA leaves nothing to compare, so 90 stays. An unscoreable word gets 50 when its reason
// is absent, and no entry when it is noise.
TEST(TimelineWordScores, PhonemeMismatchesCapTheScore) {
    PronunciationScoreThresholds t;
    const int cap = *t.capForMismatchCount(1, 3);
    struct Case {
        ReviewTimelineWord w;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {word(0, "cat", 90, "kæt", QStringLiteral("kɛt")), std::min(90, cap)},
        {word(0, "cat", std::nullopt, "kæt", QStringLiteral("kɛt")), cap},
        {word(0, "cat", 90, "", QStringLiteral("kɛt")), 90},
        {word(0, "cat", 90, "kæt", QStringLiteral("kæt")), 90},
        {word(0, "cat", std::nullopt, "", {}, false, QStringLiteral("absent")), 50},
        // The engine's word left out: scored 50 and heard as nothing, which caps nothing.
        {word(0, "cat", 50, "kæt", QStringLiteral(""), true, QStringLiteral("absent")), 50},
        {word(0, "cat", 90, "", {}, false, QStringLiteral("noise")), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto scores = timelineWordScoresByWordIndex("en", timeline({c.w}));
        const auto found = scores.find(0);
        // A word without a score has no key in the map, which is turned into an empty optional
        // here so that one comparison covers both outcomes.
        EXPECT_EQ(found == scores.end() ? std::nullopt : std::optional<int>(found->second), c.expected)
            << c.w.actualIpa.value_or("-").toStdString() << " " << c.w.reason.value_or("-").toStdString();
    }
}

// The script is compared by position after normalising: "Cat" equals "cat,", while "there" at
// index 0 is not "Their" and index 2 lies past the two script words. Those two entries are left
// out rather than scored.
TEST(TimelineWordScores, WithScriptWordsOnlyMatchingWordsCount) {
    TimelineScoreOptions o;
    o.scriptWords = {"Their", "cat,"};
    const auto scores = timelineWordScoresByWordIndex(
        "en", timeline({word(0, "there", 40), word(1, "Cat", 80), word(2, "extra", 30)}), o);
    EXPECT_EQ(scores, (std::map<int, int>{{1, 80}}));

    ReviewTimeline t;
    // The same rule applies to phonemes: the one under "there" is dropped and the one under "cat"
    // is kept.
    t.phonemes = {{0, "there", "ð", 0, 10, 40, true, {}, {}}, {1, "cat", "k", 10, 20, 80, true, {}, {}}};
    const auto aligned = scriptMatchedTimelineAlignments(t, o.scriptWords);
    ASSERT_EQ(aligned.size(), 1);
    EXPECT_EQ(aligned[0].ipa, QStringLiteral("k"));
}

// Six seconds at 115 words a minute is 11.5 words, rounded up to 12, plus 4 of slack makes 16. A
// duration of 0 gives no time bound, so the whole script of 40 stays. Ten minutes would allow 1154
// words and is held to the script's length.
TEST(ScriptSpine, DurationAndSpokenWordsBoundTheSpine) {
    const QStringList script = numbered(40);
    EXPECT_EQ(scriptSpineWordCount(6000, {}, script), 16);  // ⌈6000 × 115 / 60000⌉ + 4
    EXPECT_EQ(scriptSpineWordCount(0, {}, script), 40);
    EXPECT_EQ(scriptSpineWordCount(6000, {}, {}), 0);
    EXPECT_EQ(scriptSpineWordCount(600000, {}, script), 40);

    // Cursor 20 at confidence 0.5 gives 26.
    QStringList live;
    // Every script word is followed by a filler, so 20 of the 40 live words match, which is the
    // confidence of 0.5. The live words then raise the bound from 16 to 26.
    for (int i = 0; i < 20; ++i) live << script[i] << QStringLiteral("um");
    EXPECT_EQ(scriptSpineWordCount(6000, live, script), 26);
    // Too few live words match: the elapsed bound stands.
    QStringList noisy = {script[0]};
    // One match in six live words is a confidence of about 0.17, too low to move the bound.
    for (int i = 0; i < 5; ++i) noisy << QStringLiteral("uh");
    EXPECT_EQ(scriptSpineWordCount(6000, noisy, script), 16);
    EXPECT_EQ(scriptSpineWords(6000, {}, script), script.mid(0, 16));
}

// Entries may be plain strings or objects with a "text" string. Texts are trimmed, and blank
// texts, other objects and numbers are skipped, so the result can be shorter than the stored
// array. A value that is not an array yields no words.
TEST(ScriptSpine, PersistedLiveWordsReadTextsAndObjects) {
    const auto value =
        nlohmann::json::array({"  hello ", {{"text", "world"}}, {{"other", 1}}, 5, "", {{"text", "   "}}});
    EXPECT_EQ(persistedLiveWords(value), (QStringList{"hello", "world"}));
    EXPECT_TRUE(persistedLiveWords(nlohmann::json::object()).isEmpty());
}

// The two lists are inverse views of the same pairs: recognised 3 points to script 2 and script 2
// points back to 3. The filler "um" and the unread "down" have no partner.
TEST(ScriptAlignment, MatchesEqualWordsInOrder) {
    const auto a = alignToScript({"The", "cat", "um", "sat"}, {"the", "cat", "sat", "down"});
    EXPECT_EQ(a.recognizedToScript, (OptionalIndexes{0, 1, std::nullopt, 2}));
    EXPECT_EQ(a.scriptToRecognized, (OptionalIndexes{0, 1, 3, std::nullopt}));
    // Words made of punctuation alone normalise to nothing and must not pair, even with an
    // identical word.
    EXPECT_EQ(alignToScript({"..."}, {"..."}).recognizedToScript, (OptionalIndexes{std::nullopt}));
}

// The whole table of the alignment, as plainly as it can be written: the banded alignment must
// give exactly this, ties broken the same way.
ScriptAlignment fullTableAlignment(const QStringList& recognized, const QStringList& script) {
    const std::size_t n = std::size_t(recognized.size()), m = std::size_t(script.size());
    ScriptAlignment out;
    out.recognizedToScript.assign(n, std::nullopt);
    out.scriptToRecognized.assign(m, std::nullopt);
    QStringList r, s;
    for (const auto& w : recognized) r << normalizeScriptWord(w);
    for (const auto& w : script) s << normalizeScriptWord(w);
    // The emptiness check on one side is enough, because equality then rules out an empty word on
    // the other.
    const auto same = [&](std::size_t i, std::size_t j) {
        return !r.at(qsizetype(i)).isEmpty() && r.at(qsizetype(i)) == s.at(qsizetype(j));
    };
    // Cell (i, j) holds the best score for the first i recognised words against the first j script
    // words. A match earns 1, while a substitution or a skipped word on either side costs 1.
    std::vector<std::vector<int>> score(n + 1, std::vector<int>(m + 1, 0));
    // Along the borders one side is empty, so the other side's words are all skipped at 1 each.
    for (std::size_t i = 1; i <= n; ++i) score[i][0] = -int(i);
    for (std::size_t j = 1; j <= m; ++j) score[0][j] = -int(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            score[i][j] = std::max({score[i - 1][j - 1] + (same(i - 1, j - 1) ? 1 : -1), score[i - 1][j] - 1,
                                    score[i][j - 1] - 1});
    std::size_t i = n, j = m;
    // The walk back stops as soon as either side runs out. Words left on the other side keep the
    // empty entries assigned at the start.
    while (i > 0 && j > 0) {
        const bool match = same(i - 1, j - 1);
        // The order of these branches is the tie rule: diagonal first, then skipping a recognised
        // word, then skipping a script word. For recognised "a a" against script "a", the last
        // cell scores 0 both by pairing and by skipping the second "a". The diagonal wins, so the
        // second "a" is paired and the first stays empty.
        if (score[i][j] == score[i - 1][j - 1] + (match ? 1 : -1)) {
            if (match) {
                out.recognizedToScript[i - 1] = int(j - 1);
                out.scriptToRecognized[j - 1] = int(i - 1);
            }
            // Both sides step back on a substitution too, but no pair is recorded for it.
            --i;
            --j;
        } else if (score[i][j] == score[i - 1][j] - 1) {
            --i;
        } else {
            --j;
        }
    }
    return out;
}

QStringList wordsOf(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A long reading of a script of few distinct words (repeats everywhere), with the recognised
// words changed every `every` words: one dropped, one inserted, one misheard in turn.
std::pair<QStringList, QStringList> longTake(int words, int every, int vocabulary, unsigned seed) {
    // The standard fixes the sequence of mt19937 for a given seed, and plain remainders avoid the
    // library-dependent distributions, so a failing take can be reproduced.
    std::mt19937 random(seed);
    QStringList script, heard;
    for (int i = 0; i < words; ++i) script << QStringLiteral("w%1").arg(random() % unsigned(vocabulary));
    for (int i = 0; i < words; ++i) {
        // With every at 20, the words at 19, 39, 59 and so on are changed, and a random draw picks
        // the kind. An every of 0 must be tested before the remainder is taken, which would
        // otherwise divide by zero; it leaves the take unchanged.
        const int kind = every > 0 && i % every == every - 1 ? int(random() % 3) : -1;
        if (kind == 0) continue;                                          // dropped
        if (kind == 1) heard << QStringLiteral("um");                     // inserted before it
        // An inserted filler falls through to here, so the script word itself is still heard after
        // it. A misheard word starts with x, which no script word here does.
        heard << (kind == 2 ? QStringLiteral("x%1").arg(i) : script[i]);  // misheard
    }
    return {heard, script};
}

// The comparison covers both index lists in full, so a different but equally scored alignment
// fails as well. Small named cases come first, then takes of hundreds of words, whose repeats and
// drift strain the band, and finally random pairs.
TEST(ScriptAlignment, BandedAlignmentEqualsTheFullTable) {
    struct Case {
        const char* name;
        QStringList recognized, script;
    };
    std::vector<Case> cases = {
        {"empty both", {}, {}},
        {"empty recognised", {}, wordsOf("the cat")},
        {"empty script", wordsOf("the cat"), {}},
        {"same", wordsOf("the cat sat on the mat"), wordsOf("The cat sat on the mat.")},
        {"insertions", wordsOf("um the cat uh uh sat on er the mat"), wordsOf("the cat sat on the mat")},
        {"deletions", wordsOf("cat on mat"), wordsOf("the cat sat on the mat")},
        {"substitutions", wordsOf("the hat sat in the bat"), wordsOf("the cat sat on the mat")},
        {"repeats", wordsOf("the the the cat cat the"), wordsOf("the cat the cat the the")},
        {"a restart", wordsOf("the cat sat the cat sat on the mat"), wordsOf("the cat sat on the mat")},
        {"nothing alike", wordsOf("a b c d e f g h i j"), wordsOf("k l m n o p")},
        {"blank words", {"...", "the", "", "cat", "—"}, {"the", "...", "cat", ""}},
        {"a skipped half",
         wordsOf("one two three four five six seven eight nine ten eleven twelve thirteen twenty"),
         wordsOf("one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
                 "sixteen seventeen eighteen nineteen twenty")},
    };
    const auto add = [&](const char* name, std::pair<QStringList, QStringList> take) {
        cases.push_back({name, std::move(take.first), std::move(take.second)});
    };
    add("the long take read cleanly", longTake(750, 0, 8, 1));
    add("a long take changed every 20th word", longTake(750, 20, 8, 2));
    add("a long take changed every 3rd word", longTake(750, 3, 8, 3));
    add("a long take of many words changed every 5th", longTake(600, 5, 300, 4));
    {
        // Half of a long script read, then the rest left out; and the script read twice.
        auto [heard, script] = longTake(700, 10, 20, 5);
        // Reading half or reading twice leaves the two lengths far apart, so the best path ends a
        // long way from an equal pace through both lists.
        add("half of a long script", {heard.mid(0, 350), script});
        add("a long script read twice", {heard + heard, script});
        // The two vocabularies overlap in w0 to w19, so some words still match by chance.
        add("a long take of unrelated words", {longTake(500, 0, 40, 6).first, script});
    }
    // Short random pairs over two to four words: ties everywhere.
    std::mt19937 random(7);
    // Lengths run from 0 to 59 and vocabularies cycle through 2, 3 and 4 words, so empty sides can
    // occur too.
    for (int k = 0; k < 300; ++k) {
        const auto randomWords = [&](int count, int vocabulary) {
            QStringList out;
            for (int i = 0; i < count; ++i) out << QStringLiteral("v%1").arg(random() % unsigned(vocabulary));
            return out;
        };
        const int vocabulary = 2 + k % 3;
        // A braced list is evaluated from left to right, which keeps the order of random draws,
        // and so the pairs, the same on every compiler.
        cases.push_back({"random", randomWords(int(random() % 60), vocabulary),
                         randomWords(int(random() % 60), vocabulary)});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptAlignment expected = fullTableAlignment(c.recognized, c.script);
        EXPECT_EQ(alignToScript(c.recognized, c.script), expected)
            << c.recognized.size() << " recognised words, " << c.script.size() << " script words";
    }
}

// An unset or blank script gives no projection. Otherwise the recognised words 0, 2 and 3 land on
// script words 0, 1 and 2, and their IPA and markers move with them.
TEST(ScriptProjection, MovesIpaAndMarkersOntoScriptWords) {
    EXPECT_FALSE(projectReviewOntoScript({}, {}, std::nullopt, {}, {}, {}, {}).has_value());
    EXPECT_FALSE(projectReviewOntoScript({}, {}, QStringLiteral("   "), {}, {}, {}, {}).has_value());

    const QStringList recognized = {"the", "um", "cat", "sat"};
    const QStringList expected = {" ðə ", "ʌm", "kæt", "sæt"};
    const QStringList actual = {"ðə", "ʌm", "kɛt", "sæt"};
    const QList<AccentMarker> accents = {{2, "cat", "kɛt", "kæt", 1}, {1, "um", "ʌm", "", 2}};
    StressMarker stress;
    stress.wordIndex = 3;
    // The timeline put a homophone at index 2; it does not match "sat".
    const QList<ReviewTimelineWord> timelineWords = {word(1, "cat", 80, " kat ", QStringLiteral("kɑt")),
                                                     word(2, "sad", 70, "sæd"), word(0, "the", 90, "")};
    const auto p = projectReviewOntoScript(actual, expected, QStringLiteral(" The cat sat down "), accents,
                                           recognized, {stress}, timelineWords);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->scriptWords, (QStringList{"The", "cat", "sat", "down"}));
    // The timeline's trimmed "kat" replaces "kæt" because its word matches script word 1. Its
    // blank IPA at index 0 does not replace the recognised one, which is carried over with its
    // spaces. "down" was not recognised and gets empty strings, so the lists stay as long as the
    // script.
    EXPECT_EQ(p->expectedIpas, (QStringList{" ðə ", "kat", "sæt", ""}));
    EXPECT_EQ(p->actualIpas, (QStringList{"ðə", "kɑt", "sæt", ""}));
    ASSERT_EQ(p->accentMarkers.size(), 1);  // "um" matched no script word
    EXPECT_EQ(p->accentMarkers[0].wordIndex, 1);
    ASSERT_EQ(p->stressMarkers.size(), 1);
    EXPECT_EQ(p->stressMarkers[0].wordIndex, 2);
}

// The lists run up to the highest index, here 2, with empty strings for the unused index 1. For
// the repeated index 2 the later entry supplies the word and IPA. A timeline holding only negative
// indexes gives no source.
TEST(TimelineWordSource, FixedListsByWordIndex) {
    EXPECT_FALSE(reviewTimelineWordSource(std::nullopt, "en").has_value());
    EXPECT_FALSE(reviewTimelineWordSource(timeline({word(-1, "x", 50)}), "en").has_value());
    const auto s = reviewTimelineWordSource(timeline({word(2, "cat", 70, "kæt", QStringLiteral("kæt")),
                                                      word(0, "a", 90, "ə", QStringLiteral("ə")),
                                                      word(2, "hat", 60, "hæt", QStringLiteral("hæt"))}),
                                            "en");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->words, (QStringList{"a", "", "hat"}));
    EXPECT_EQ(s->expectedIpas, (QStringList{"ə", "", "hæt"}));
    EXPECT_EQ(s->actualIpas, (QStringList{"ə", "", "hæt"}));
    EXPECT_EQ(s->scores, (std::map<int, int>{{0, 90}, {2, 60}}));
    // Nothing heard: every expected sound is a mismatch, and the cap holds the score down.
    const auto silent = reviewTimelineWordSource(timeline({word(0, "a", 90, "ə")}), "en");
    EXPECT_LT(silent->scores.at(0), 90);
}

// The score list may be shorter than the word list, as in the live transcript below, where "x" has
// no score entry.
DetailTranscript transcript(QStringList words, OptionalIndexes scores) {
    DetailTranscript t;
    t.words = std::move(words);
    t.wordScores = std::move(scores);
    return t;
}

// Words are compared at equal positions without alignment. "The" moves from 69 to 70, which
// crosses out of the red band, and "cat" from 120 to 100, which does not change band. "sat" has a
// score in the final transcript alone. "down" and "town" differ, so their large score drop is not
// counted.
TEST(LiveFinalComparison, CountsMovesAtMatchingPositions) {
    const auto c =
        compareLiveFinal(transcript({"The", "cat", "sat", "down", "x"}, {69, 120, std::nullopt, 90}),
                         transcript({"the", "cat", "sat", "town"}, {70, 100, 80, 20}));
    EXPECT_EQ(c["live_words"], 5);
    EXPECT_EQ(c["final_words"], 4);
    EXPECT_EQ(c["matched_positions"], 3);
    EXPECT_EQ(c["both_scored"], 2);
    EXPECT_EQ(c["band_changes"], 1);
    EXPECT_EQ(c["live_red_final_not_red"], 1);
    EXPECT_EQ(c["final_only_scored"], 1);
    EXPECT_EQ(c["live_only_scored"], 0);
    // The sum is 1 + 20, which shows that the live score of 120 is used as it is and not first
    // held to 100.
    EXPECT_EQ(c["absolute_score_delta_sum"], 21);
    EXPECT_DOUBLE_EQ(c["mean_absolute_score_delta"].get<double>(), 10.5);
    EXPECT_EQ(c["score_up"], 1);
    EXPECT_EQ(c["score_down"], 1);
    // The first and last keys are checked because the report has to keep its insertion order,
    // which a sorted JSON object would lose.
    std::vector<std::string> keys;
    for (auto it = c.begin(); it != c.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys.front(), "schema_version");
    EXPECT_EQ(keys.back(), "score_down");

    // With no pair scored on both sides the mean is null, so that it cannot be mistaken for a real
    // difference of 0.
    const auto none = compareLiveFinal(transcript({"the", "dog"}, {}), transcript({"the", "cat"}, {}));
    EXPECT_EQ(none["matched_positions"], 1);
    EXPECT_TRUE(none["mean_absolute_score_delta"].is_null());
}

}  // namespace
}  // namespace tarvello::app
