/*
 * Builds small transcripts by hand and checks the word records, tooltips, extra words and verdicts
 * derived from them. Most tests fill just the fields their case needs, so they also show how
 * absent or short lists are read. The scripted helper supplies takes with matching index maps in
 * both directions; tests that then replace a list must keep the others in step with it. Liaison
 * evaluations and intonation marks come in as separate inputs and are joined to the words by
 * position.
 */
#include <gtest/gtest.h>

#include "engine/review/transcript_word_data.hpp"

namespace tarvello::app {
namespace {

using viz::PhoSegKind;

// The phonemes are alike except for the word they belong to, so a test varies just how many each
// word has.
PhonemeAlignment phone(int word) {
    return {word, "a", 0, 10, 80, true, {}, {}};
}

// A refined scripted take: script words s0.., recognised words r0.. where `r2s` gives each
// recognised word's script index (-1 for none); heard words equal the recognised ones.
DetailTranscript scripted(int scriptWords, std::vector<int> r2s, QStringList heard) {
    // Indexes in `r2s` must stay below `scriptWords`, because they are used to write into `script`
    // without a range check.
    DetailTranscript t;
    for (int i = 0; i < scriptWords; ++i) t.words << QStringLiteral("word%1").arg(i);
    OptionalIndexes rec, script(static_cast<std::size_t>(scriptWords));
    for (std::size_t j = 0; j < r2s.size(); ++j) {
        rec.push_back(r2s[j] < 0 ? std::nullopt : std::optional<int>(r2s[j]));
        // A script index given more than once keeps the last recognised word: with 2 at positions
        // 2, 7, 8 and 9, script[2] ends as 9.
        if (r2s[j] >= 0) script[std::size_t(r2s[j])] = int(j);
    }
    t.recognizedToScript = rec;
    t.scriptToRecognized = script;
    t.heard = DetailHeardStream{heard, {}, {}, {}, {}, {}};
    // Without this flag both the insertion search and the off-script verdict return at once.
    t.refined = true;
    return t;
}

QStringList texts(const QList<TranscriptWordData>& data) {
    QStringList out;
    for (const auto& d : data) out << d.text;
    return out;
}

TEST(DetailTranscriptScore, ThePartsWeightedExample) {
    DetailTranscript t;
    t.words = {"a", "b", "c"};
    t.wordScores = {40, 90, 70};
    t.phonemeAlignments = {phone(0), phone(0), phone(0), phone(1)};
    // 40 is neither the plain mean of the scores (about 67) nor their mean weighted by phoneme
    // count ((3 * 40 + 90) / 4 = 52.5), so a switch to either would fail here.
    EXPECT_EQ(detailTranscriptPronunciationScore(t, std::nullopt), 40);
}

TEST(ConfidentInsertions, ShownOnlyWhenAtMostAQuarterIsUnmatched) {
    const QStringList heard = {"one", "two", "uhm", "three", "four", "five", "well", "six"};
    // 8 recognised words, 2 unmatched (25%): both shown, filed under the script word before them.
    auto t = scripted(6, {0, 1, -1, 2, 3, 4, -1, 5}, heard);
    // From "uhm" at position 2 the search to the left stops at position 1, script word 1. From
    // "well" at position 6 it stops at position 5, script word 4.
    EXPECT_EQ(confidentInsertionsByScriptIndex(t), (std::map<int, QStringList>{{1, {"uhm"}}, {4, {"well"}}}));
    // 3 unmatched (37.5%): none.
    EXPECT_TRUE(confidentInsertionsByScriptIndex(scripted(5, {0, 1, -1, 2, 3, -1, -1, 4}, heard)).empty());
    // Not refined: none.
    t.refined = false;
    EXPECT_TRUE(confidentInsertionsByScriptIndex(t).empty());
}

TEST(ConfidentInsertions, OneLetterWordsAndWordsBesideAWeakWordAreNotExtra) {
    const QStringList heard = {"a", "one", "two", "so", "three", "four", "five", "six"};
    auto t = scripted(6, {-1, 0, 1, -1, 2, 3, 4, 5}, heard);
    // "a" counts towards the two unmatched words of eight but is dropped for its single letter. No
    // word kinds are set yet, and a neighbour without a kind does not block "so".
    EXPECT_EQ(confidentInsertionsByScriptIndex(t), (std::map<int, QStringList>{{1, {"so"}}}));
    t.wordKinds = {PhoSegKind::ok, PhoSegKind::ok, PhoSegKind::near};  // the right neighbour of "so"
    EXPECT_TRUE(confidentInsertionsByScriptIndex(t).empty());
}

TEST(DetailWordData, ExtraWordsStandBetweenWordsAndTakeTheirLinkMark) {
    const QStringList heard = {"well", "les", "amis"};
    auto t = scripted(3, {-1, 0, 1}, heard);
    t.words = {"les", "amis", "sont"};
    t.heard->words = {"well", "les", "amis", "so", "sont"};
    // The repeated 2s pad the map to eight entries, so two unmatched words are exactly a quarter.
    // With five entries they would be 40% and neither extra word would appear.
    t.recognizedToScript = OptionalIndexes{std::nullopt, 0, 1, std::nullopt, 2, 2, 2, 2};
    TranscriptWordDataOptions o;
    o.targetLanguageCode = "fr";
    FrenchLiaisonEvaluation z{{"z", FrenchLiaisonRule::required},
                              BoundaryRequirement::required,
                              "l e z a m i",
                              "l e a m i",
                              {BoundaryReadingMatch::linked, BoundaryPairStatus::correct}};
    // One evaluation per gap between the three script words. Both say linked, so a missing mark on
    // the second gap can only come from the extra word in it.
    o.liaisonEvaluations = {z, z};
    o.liaisonNotes.made = [](const QString& s) { return QStringLiteral("linked with ") + s; };
    const auto data = detailTranscriptWordData(t, o);
    // Extra words keep their recognised case and take no part in the sentence casing, so "Les"
    // still gets its capital after "well".
    EXPECT_EQ(texts(data), (QStringList{"well", "Les", "amis", "so", "sont"}));
    EXPECT_EQ(data[0].index, -1);
    EXPECT_EQ(data[0].tooltip, QStringLiteral("Extra word — you said this, it is not in the text."));
    EXPECT_EQ(data[0].textTone, ReviewWordTextTone::offScript);
    EXPECT_FALSE(data[0].scoreFeedbackVisible);
    EXPECT_EQ(data[1].linkAfter,
              (TranscriptWordLink{TranscriptLinkVerdict::made, "z", TranscriptLinkTone::good}));
    // The word has no score and no detail, which leaves the liaison note as the whole tooltip.
    EXPECT_EQ(data[1].tooltip, QStringLiteral("linked with z"));
    EXPECT_EQ(data[2].linkAfter, std::nullopt);  // "so" stands between "amis" and "sont"
    EXPECT_EQ(data[2].index, 1);
}

TEST(DetailWordData, HeardWordsTakeProjectedScoresAndTheLaterScriptWordWins) {
    DetailTranscript t;
    t.words = {"a", "b", "c"};
    t.wordScores = {50, 60, 70};
    t.heard = DetailHeardStream{{"x", "y", "z"}, {}, {}, {}, {}, {}};
    // "a" and "b" both land on "x", so 60 replaces 50. "c" lands nowhere and its 70 is lost, which
    // leaves "y" and "z" without a score.
    t.scriptToHeard = OptionalIndexes{0, 0, std::nullopt};
    TranscriptWordDataOptions o;
    o.showHeard = true;
    const auto data = detailTranscriptWordData(t, o);
    ASSERT_EQ(data.size(), 3);
    EXPECT_EQ(data[0].score, 60);
    EXPECT_EQ(data[1].score, std::nullopt);
    EXPECT_TRUE(data[0].heardView);
    // Without a heard stream the script words are drawn.
    t.heard.reset();
    EXPECT_EQ(texts(detailTranscriptWordData(t, o)), (QStringList{"A", "b", "c"}));
}

TEST(DetailWordData, EvidenceInksTheWordAndAddsItsNote) {
    DetailTranscript t;
    t.words = {"cat", "sat"};
    // Lists may be shorter than the words. "sat" has no score and no detail here, and both are
    // read as absent.
    t.wordScores = {90};
    t.wordKinds = {PhoSegKind::ok, std::nullopt};
    t.wordEvidence = {ReviewWordEvidence::identified, ReviewWordEvidence::expectedMissed};
    t.wordDetails = {"kæt"};
    const auto data = detailTranscriptWordData(t);
    EXPECT_EQ(data[0].textTone, ReviewWordTextTone::good);
    EXPECT_EQ(data[0].tooltip, QStringLiteral("Word score: 90 / 100\nkæt"));
    EXPECT_EQ(data[1].textTone, ReviewWordTextTone::expectedMissed);
    // With no score or detail to stand on, the note names the word itself, in the case it was
    // recognised in.
    EXPECT_EQ(data[1].tooltip, QStringLiteral("sat: Expected word\nNot detected in your recording."));
}

TEST(TranscriptTooltip, MovementLabels) {
    struct Case {
        std::optional<double> change;
        QString label;
    };
    // The rows sit on the edges: 0.8 already counts as movement and 0.79 does not, 12.4 is capped
    // at 10, and -2.5 rounds away from zero to 3. A missing change reads as level.
    const Case cases[] = {{0.8, "voice went up (1 of 10)"},     {12.4, "voice went up (10 of 10)"},
                          {-2.5, "voice went down (3 of 10)"},  {0.79, "voice stayed level"},
                          {std::nullopt, "voice stayed level"}, {-0.8, "voice went down (1 of 10)"}};
    for (const auto& c : cases)
        EXPECT_EQ(transcriptMovementLabel(c.change), c.label) << c.change.value_or(-99);
}

TEST(TranscriptTooltip, LinesForScoreToneAndMelody) {
    viz::IntonationWordMark unaligned;
    viz::IntonationWordMark moving;
    moving.aligned = true;
    moving.startSemitones = 1;
    moving.endSemitones = 4;
    viz::IntonationWordMark unvoiced;
    // Aligned but without start and end pitch, which gives a different message from a word that
    // was not aligned at all.
    unvoiced.aligned = true;
    // Just two of the three contour values are present, one short of what a movement needs.
    const TranscriptToneMark tone2{"你", 3, QList<std::optional<double>>{1.0, std::nullopt, 2.0}};
    // Movement is last minus first, 3.0 - 1.0 = 2, so the dip to 0.0 in the middle does not show.
    const TranscriptToneMark tone3{"好", 2, QList<std::optional<double>>{1.0, 0.0, 3.0}};
    struct Case {
        std::optional<int> score;
        TranscriptTooltipParts parts;
        QString expected;
    };
    // Texts are trimmed and blank parts leave no empty line. The sentence melody line appears only
    // for the word whose own pitch is missing.
    const Case cases[] = {
        {80, {}, "Word score: 80 / 100"},
        {std::nullopt, {"  kæt ", {}, {}, {}, ""}, "kæt"},
        {std::nullopt, {"kæt", {}, {}, {}, " Not scored "}, "Not scored\nkæt"},
        {std::nullopt,
         {"", unaligned, {}, {}, ""},
         "Word melody: couldn't check — this word wasn't matched clearly"},
        {std::nullopt, {"", moving, {}, {}, ""}, "Word melody: voice went up (3 of 10)"},
        {std::nullopt,
         {"", unvoiced, {}, {}, ""},
         "Word melody: couldn't hear the voice clearly on this word"},
        {std::nullopt,
         {"", unvoiced, {}, ProsodyResultStatus::partialMatch, ""},
         "Word melody: couldn't hear the voice clearly on this word\nSentence melody: partly matches the "
         "expected "
         "melody using the other voiced words"},
        {std::nullopt,
         {"", {}, {tone2, tone3}, {}, ""},
         "你 target: tone 3 (dip then rise)\n你 heard: not heard clearly enough\n好 target: tone 2 "
         "(rising)\n好 "
         "heard: voice went up (2 of 10)"},
    };
    for (const auto& c : cases) EXPECT_EQ(transcriptWordTooltip(c.score, c.parts), c.expected);
}

TEST(OffScriptVerdict, DependsOnMatchedScriptWordsAndUnmatchedRecognisedOnes) {
    const QStringList heard = {"no", "pe", "xx", "yy", "zz", "aa", "bb", "cc", "dd", "ee"};
    // 3 of 10 script words matched, 4 of 10 recognised words unmatched.
    auto t = scripted(10, {0, 1, 2, -1, -1, -1, -1, 2, 2, 2}, heard);
    EXPECT_TRUE(hasOffScriptVerdict(t));
    EXPECT_EQ(offScriptVerdictWordData(t).size(), 10);
    EXPECT_EQ(offScriptVerdictWordData(t)[0].tooltip, QString());
    // 5 of 10 matched: no verdict.
    EXPECT_FALSE(hasOffScriptVerdict(scripted(10, {0, 1, 2, 3, 4, -1, -1, -1, -1, 4}, heard)));
    // Heard words of one letter only: no verdict.
    EXPECT_FALSE(hasOffScriptVerdict(scripted(10, {0, 1, 2, -1, -1, -1, -1, 2, 2, 2}, {"a", "b"})));
    t.refined = false;
    EXPECT_FALSE(hasOffScriptVerdict(t));
}

TEST(DetailWordData, DrawnWordsAreSentenceCasedWhileTooltipsQuoteTheWordAsRecognised) {
    DetailTranscript t;
    t.words = {"it", "rained.", "then", "sun"};
    // The fourth word has no evidence entry and is treated as unknown.
    t.wordEvidence = {ReviewWordEvidence::unknown, ReviewWordEvidence::unknown,
                      ReviewWordEvidence::expectedMissed};
    viz::IntonationWordMark mark;
    mark.word = "then";
    mark.aligned = true;
    TranscriptWordDataOptions o;
    o.includeIntonation = true;
    o.intonationMarks = {{}, {}, mark};
    const auto data = detailTranscriptWordData(t, o);
    EXPECT_EQ(texts(data), (QStringList{"It", "rained.", "Then", "sun"}));
    // Just the first line is compared, because the rest of the note and a melody line follow it.
    EXPECT_EQ(data[2].tooltip.section(QLatin1Char('\n'), 0, 0), QStringLiteral("then: Expected word"));
    ASSERT_TRUE(data[2].intonation.has_value());
    // The mark came in as "then"; its word is replaced by the drawn text.
    EXPECT_EQ(data[2].intonation->word, QStringLiteral("Then"));

    // The heard words of the off-script verdict are cased the same way.
    auto off = scripted(2, {-1, -1}, {"hello", "there."});
    EXPECT_EQ(texts(offScriptVerdictWordData(off)), (QStringList{"Hello", "there."}));
}

TEST(AnchoredIntonation, NeedsAMeasuredPitchOnADrawnWord) {
    viz::IntonationWordMark measured;
    measured.aligned = true;
    measured.medianSemitones = 1.5;
    viz::IntonationWordMark unvoiced;
    // Alignment alone is not enough: this mark has no median pitch.
    unvoiced.aligned = true;

    DetailTranscript t;
    t.words = {"a", "b"};
    EXPECT_TRUE(detailTranscriptHasAnchoredIntonation(t, false, {unvoiced, measured}));
    EXPECT_FALSE(detailTranscriptHasAnchoredIntonation(t, false, {unvoiced, unvoiced}));
    EXPECT_FALSE(detailTranscriptHasAnchoredIntonation(t, false, {}));

    // Over the heard words only marks that a script word carries onto a heard word count.
    t.heard = DetailHeardStream{{"x"}, {}, {}, {}, {}, {}};
    // Script word 0 carries the unvoiced mark onto "x", while the measured mark of word 1 has
    // nowhere to go. The script view ignores this map.
    t.scriptToHeard = OptionalIndexes{0, std::nullopt};
    EXPECT_FALSE(detailTranscriptHasAnchoredIntonation(t, true, {unvoiced, measured}));
    EXPECT_TRUE(detailTranscriptHasAnchoredIntonation(t, false, {unvoiced, measured}));
    t.scriptToHeard = OptionalIndexes{std::nullopt, 0};
    EXPECT_TRUE(detailTranscriptHasAnchoredIntonation(t, true, {unvoiced, measured}));
    // A map that is set but empty moves nothing, so no heard word has a mark.
    t.scriptToHeard = OptionalIndexes{};
    EXPECT_FALSE(detailTranscriptHasAnchoredIntonation(t, true, {unvoiced, measured}));

    // A tonal take has tone marks instead.
    t.toneAnalysis = ToneAnalysis{};
    EXPECT_FALSE(detailTranscriptHasAnchoredIntonation(t, false, {measured}));
}

TEST(DetailWordData, FrenchLiaisonsAreJudgedFromTheWordsIpaOfTheDrawnList) {
    DetailTranscript t;
    t.words = {"les", "amis", "et", "alors"};
    t.expectedIpas = {"l e", "a m i", "e", "a l ɔ ʁ"};
    // The heard "z" before "a m i" makes the first liaison, and the "t" after "e" makes one that
    // is not allowed between "et" and "alors".
    t.heardIpas = {"l e", "z a m i", "e t", "a l ɔ ʁ"};
    // The heard list links nothing: the learner said the words apart.
    t.heard = DetailHeardStream{{"les", "amis"}, {}, {}, {}, {"l e", "a m i"}, {"l e", "a m i"}};
    TranscriptWordDataOptions o;
    o.targetLanguageCode = "fr-FR";
    // Evaluations are matched to gaps by position, so they must come from the same list that is
    // drawn. They are computed again below once `showHeard` changes.
    o.liaisonEvaluations = transcriptLiaisonEvaluations(t, false, o.targetLanguageCode);
    const auto data = detailTranscriptWordData(t, o);
    ASSERT_EQ(data.size(), 4);
    EXPECT_EQ(data[0].linkAfter,
              (TranscriptWordLink{TranscriptLinkVerdict::made, "z", TranscriptLinkTone::good}));
    EXPECT_EQ(data[1].linkAfter, std::nullopt);
    EXPECT_EQ(data[2].linkAfter,
              (TranscriptWordLink{TranscriptLinkVerdict::blocked, "t", TranscriptLinkTone::bad}));

    o.showHeard = true;
    o.liaisonEvaluations = transcriptLiaisonEvaluations(t, true, o.targetLanguageCode);
    const auto heard = detailTranscriptWordData(t, o);
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0].linkAfter,
              (TranscriptWordLink{TranscriptLinkVerdict::missed, "z", TranscriptLinkTone::bad}));
    EXPECT_TRUE(transcriptLiaisonEvaluations(t, false, "en-US").isEmpty());
}

}  // namespace
}  // namespace tarvello::app
