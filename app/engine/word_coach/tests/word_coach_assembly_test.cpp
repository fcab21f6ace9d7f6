#include <gtest/gtest.h>

#include "engine/word_coach/word_coach_assembly.hpp"

namespace tarvello::app {
namespace {

using std::chrono::milliseconds;

PhonemeAlignment alignedPhone(int word, const char* ipa, int startMs, int score, bool scoreable = true,
                              std::optional<QString> reason = std::nullopt) {
    return {word, QString::fromUtf8(ipa), startMs, startMs + 80, score, scoreable, reason, {}};
}

AccentMarker accentMarker(int word, const char* heard, const char* expected, int distance) {
    return {word, "w", heard, expected, distance};
}

StressMarker stressMarkerAt(int word) {
    StressMarker m;
    m.wordIndex = word;
    m.expectedPhonemeIndex = 0;
    m.actualPhonemeIndex = 1;
    return m;
}

// "les amis arrivent": the engine's phones of "les" carry the liaison z, as eSpeak NG
// writes them; the learner linked and every phone is aligned and scored.
WordCoachParts liaisonTake(const QString& language = "fr-FR") {
    WordCoachParts p;
    p.words = {"les", "amis", "arrivent."};
    p.expectedIpas = {"l e z", "a m i", "a ʁ i v"};
    p.heardIpas = {"l e z", "a m i", "a ʁ i v"};
    p.language = language;
    p.nativeLanguage = "en";
    int at = 0;
    for (int w = 0; w < p.words.size(); ++w)
        for (const QString& phone : p.expectedIpas[w].split(' ')) {
            p.alignments.append(alignedPhone(w, phone.toUtf8().constData(), at, 95));
            at += 100;
        }
    p.accentMarkers = {accentMarker(1, "a m e", "a m i", 1)};
    return p;
}

TEST(WordCoachAssembly, AFrenchLiaisonSpanIsCoachedAsOneWordFromEitherOfItsWords) {
    const WordCoachParts parts = liaisonTake();
    WordCoachPartsOptions options;
    options.wordScores = {{0, 80}, {1, 85}};
    for (const int index : {0, 1}) {
        SCOPED_TRACE(index);
        const WordCoachDataPtr span = _wordCoachDataFromParts(parts, index, options);
        ASSERT_TRUE(span);
        EXPECT_EQ(span->word, "les amis");
        EXPECT_EQ(span->wordIndex, 0);
        EXPECT_EQ(span->expectedIpa, "l e z a m i");  // the linking sound stands between the words
        EXPECT_EQ(span->heardIpa, "l e z a m i");
        EXPECT_FALSE(span->accentMarker);  // the marker of "amis" does not speak for the span
        EXPECT_EQ(span->alignments.size(), 6);
        EXPECT_EQ(span->wordStart, milliseconds(0));
        EXPECT_EQ(span->wordEnd, milliseconds(580));
        ASSERT_TRUE(span->scoreBreakdown);
        EXPECT_EQ(span->scoreBreakdown->engineWordScore, 83);  // 82.5, half rounded away from zero
    }
    // A word without a liaison stays alone.
    const WordCoachDataPtr third = _wordCoachDataFromParts(parts, 2, options);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->word, "arrivent.");
    EXPECT_EQ(third->wordIndex, 2);

    // The same take without liaison marks (another language) coaches word by word.
    const WordCoachDataPtr english = _wordCoachDataFromParts(liaisonTake("en-US"), 1, options);
    ASSERT_TRUE(english);
    EXPECT_EQ(english->word, "amis");
    ASSERT_TRUE(english->accentMarker);
}

TEST(WordCoachAssembly, OnlyLiaisonsTheLearnerWasJudgedOnMakeSpans) {
    const struct {
        const char* name;
        QStringList words;
        QStringList heard;
        QStringList expected;
        QString word;  // of index 0
    } cases[] = {
        {"required, heard", {"les", "amis"}, {"l e", "z a m i"}, {"l e", "a m i"}, "les amis"},
        {"required, missed", {"les", "amis"}, {"l e", "a m i"}, {"l e", "a m i"}, "les amis"},
        {"required, nothing heard", {"les", "amis"}, {}, {"l e", "a m i"}, "les"},
        {"forbidden, not linked", {"les", "haricots"}, {"l e", "a ʁ i k o"}, {"l e", "a ʁ i k o"}, "les"},
        {"forbidden, linked",
         {"les", "haricots"},
         {"l e", "z a ʁ i k o"},
         {"l e", "a ʁ i k o"},
         "les haricots"},
        {"optional, not linked", {"pas", "encore"}, {"p a", "ɑ̃ k ɔ ʁ"}, {"p a", "ɑ̃ k ɔ ʁ"}, "pas"},
        {"optional, linked", {"pas", "encore"}, {"p a", "z ɑ̃ k ɔ ʁ"}, {"p a", "ɑ̃ k ɔ ʁ"}, "pas encore"},
    };
    for (const auto& c : cases) {
        WordCoachParts p;
        p.words = c.words;
        p.heardIpas = c.heard;
        p.expectedIpas = c.expected;
        p.language = "fr";
        const WordCoachDataPtr data = _wordCoachDataFromParts(p, 0);
        ASSERT_TRUE(data) << c.name;
        EXPECT_EQ(data->word, c.word) << c.name;
    }
    // What the span's target says at the junction: the sound where it is expected.
    WordCoachParts p;
    p.language = "fr";
    p.words = {"les", "haricots"};
    p.expectedIpas = {"l e", "a ʁ i k o"};
    p.heardIpas = {"l e", "z a ʁ i k o"};
    EXPECT_EQ(_wordCoachDataFromParts(p, 1)->expectedIpa, "l e a ʁ i k o");
    p.words = {"pas", "encore"};
    p.expectedIpas = {"p a", "ɑ̃ k ɔ ʁ"};
    p.heardIpas = {"p a", "z ɑ̃ k ɔ ʁ"};
    EXPECT_EQ(_wordCoachDataFromParts(p, 1)->expectedIpa, "p a z ɑ̃ k ɔ ʁ");
}

TEST(WordCoachAssembly, ReviewItemsListAFlaggedSpanOnceAtItsFirstWord) {
    WordCoachParts parts = liaisonTake();
    // The liaison was missed and its z scored poorly: the span is flagged.
    parts.heardIpas = {"l e", "a m i", "a ʁ i v"};
    parts.alignments[2].score = 30;
    const QList<WordCoachDataPtr> items = _wordCoachReviewItemsFromParts(parts);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->word, "les amis");
    EXPECT_EQ(items[0]->wordIndex, 0);
    EXPECT_TRUE(items[0]->hasFlaggedIssue());
}

TEST(WordCoachAssembly, UntrustedEvidenceShowsNothingHeardAndFlagsNothing) {
    WordCoachParts p;
    p.words = {"cat"};
    p.expectedIpas = {"k æ t"};
    p.heardIpas = {"k ɛ t"};
    p.language = "en-US";
    p.accentMarkers = {accentMarker(0, "k ɛ t", "k æ t", 1)};
    p.stressMarkers = {stressMarkerAt(0)};
    const struct {
        const char* name;
        QList<PhonemeAlignment> rows;
        bool trusted;
    } cases[] = {
        {"every row unscoreable for a reason",
         {alignedPhone(0, "k", 0, 0, false, "low_confidence"),
          alignedPhone(0, "æ", 100, 0, false, "low_confidence"),
          alignedPhone(0, "t", 200, 0, false, "noise")},
         false},
        {"one scoreable row",
         {alignedPhone(0, "k", 0, 0, false, "low_confidence"), alignedPhone(0, "æ", 100, 40),
          alignedPhone(0, "t", 200, 0, false, "low_confidence")},
         true},
        {"unscoreable rows that were absent",
         {alignedPhone(0, "k", 0, 0, false, "absent"), alignedPhone(0, "æ", 100, 0, false, "absent"),
          alignedPhone(0, "t", 200, 0, false, "absent")},
         true},
    };
    for (const auto& c : cases) {
        p.alignments = c.rows;
        const WordCoachDataPtr data = _wordCoachDataFromParts(p, 0);
        ASSERT_TRUE(data) << c.name;
        EXPECT_EQ(data->heardIpa.isEmpty(), !c.trusted) << c.name;
        EXPECT_EQ(data->accentMarker.has_value(), c.trusted) << c.name;
        EXPECT_EQ(data->stressMarker.has_value(), c.trusted) << c.name;
        if (!c.trusted)
            for (const WordCoachPhoneme& row : data->phonemes) {
                EXPECT_EQ(row.kind, PhonemeKind::match) << c.name;
                EXPECT_TRUE(row.heard.isEmpty()) << c.name;
            }
    }
}

TEST(WordCoachAssembly, MarkersIpaBoundsAndScoreOfOneWord) {
    WordCoachParts p;
    p.words = {"the", "cat", " "};
    p.expectedIpas = {"ð ə", ""};
    p.heardIpas = {"ð ə", "  "};
    p.language = "en-US";
    p.accentMarkers = {accentMarker(1, "k ɛ t", "k æ t", 1), accentMarker(1, "k a t", "k æ d", 1),
                       accentMarker(0, "d ə", "ð ə", 2)};
    WordCoachPartsOptions options;
    options.boundsOverride = {{1, {milliseconds(400), milliseconds(700)}}};

    const WordCoachDataPtr cat = _wordCoachDataFromParts(p, 1, options);
    ASSERT_TRUE(cat);
    // Of two markers equally far off, the earlier; its IPA stands in for the blank entries.
    ASSERT_TRUE(cat->accentMarker);
    EXPECT_EQ(cat->accentMarker->actualIpa, "k ɛ t");
    EXPECT_EQ(cat->expectedIpa, "k æ t");
    EXPECT_EQ(cat->heardIpa, "k ɛ t");
    // No rows of its own: the override bounds it.
    EXPECT_EQ(cat->wordStart, milliseconds(400));
    EXPECT_EQ(cat->wordEnd, milliseconds(700));

    // Out of range and blank words give nothing.
    EXPECT_FALSE(_wordCoachDataFromParts(p, -1));
    EXPECT_FALSE(_wordCoachDataFromParts(p, 3));
    EXPECT_FALSE(_wordCoachDataFromParts(p, 2));

    // An authoritative fallback score stands for a word without rows; with rows it is scored
    // from its IPA.
    p.fallbackScore = 62;
    options.scoreIsAuthoritative = true;
    const WordCoachDataPtr authoritative = _wordCoachDataFromParts(p, 1, options);
    ASSERT_TRUE(authoritative->scoreBreakdown);
    EXPECT_EQ(authoritative->scoreBreakdown->source, WordPronunciationScoreSource::engineWordScore);
    EXPECT_EQ(authoritative->scoreBreakdown->engineWordScore, 62);
    p.alignments = {alignedPhone(1, "k", 400, 95), alignedPhone(1, "æ", 500, 95),
                    alignedPhone(1, "t", 600, 95)};
    const WordCoachDataPtr scored = _wordCoachDataFromParts(p, 1, options);
    EXPECT_NE(scored->scoreBreakdown->source, WordPronunciationScoreSource::engineWordScore);
    EXPECT_EQ(scored->wordEnd, milliseconds(680));
}

TEST(WordCoachAssembly, CarrierPhraseStaysInsideTheSentence) {
    const QStringList words = {"Hi.", "I", "am", "here", "now,", "ok"};
    EXPECT_EQ(_carrierContextPhrase(words, 2), "I am here now,");
    EXPECT_EQ(_carrierContextPhrase({"I", "am.", "here"}, 1), "I am.");
    EXPECT_EQ(_carrierContextPhrase(words, 0), std::nullopt);  // "Hi." ends its own sentence
    EXPECT_EQ(_carrierContextPhrase({"alone"}, 0), std::nullopt);
    EXPECT_EQ(_carrierContextPhrase(words, 6), std::nullopt);
}

TEST(WordCoachAssembly, AMandarinWordKeepsTheToneOfItsOwnSyllables) {
    const auto syllable = [](const char* hanzi, int startMs) {
        ToneSyllableObservation s;
        s.target.hanzi = QString::fromUtf8(hanzi);
        s.startMs = startMs;
        s.endMs = startMs + 200;
        return s;
    };
    ToneAnalysis analysis;
    analysis.syllables = {syllable("你", 0), syllable("好", 200), syllable("吗", 400)};
    const QStringList words = {"你好", "吗"};

    const auto cut =
        _toneAnalysisForWord(analysis, WordBounds{milliseconds(0), milliseconds(400)}, 0, 0, words);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->syllables.size(), 2);
    // Without bounds the syllables are counted off by Han characters.
    const auto counted = _toneAnalysisForWord(analysis, std::nullopt, 1, 1, words);
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->syllables.size(), 1);
    // Syllables whose characters are not the word's give no tone.
    EXPECT_FALSE(
        _toneAnalysisForWord(analysis, WordBounds{milliseconds(200), milliseconds(600)}, 0, 0, words));
    EXPECT_FALSE(_toneAnalysisForWord(analysis, std::nullopt, 0, 0, {"hello"}));
    // An analysis that could not be made is passed on whole.
    const auto unavailable = ToneAnalysis::unavailable(ToneUnavailableReason::noF0);
    EXPECT_EQ(_toneAnalysisForWord(unavailable, std::nullopt, 0, 0, words), unavailable);
}

}  // namespace
}  // namespace tarvello::app
