#include <gtest/gtest.h>

#include "data/prosody/stress/stress_detection.hpp"

namespace tarvello::app {
namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

PhonemeAlignment phone(int word, const char* ipa, int start, int end, bool scoreable = true) {
    return {word, utf8(ipa), start, end, 80, scoreable, {}, {}};
}

// 10 ms frames: loud (1.0) from `loudFrom` to `loudTo` ms, quiet (0.1) elsewhere.
QList<double> loudness(int totalMs, int loudFrom, int loudTo) {
    QList<double> rms;
    for (int t = 0; t < totalMs; t += 10) {
        rms.append(t >= loudFrom && t < loudTo ? 1.0 : 0.1);
    }
    return rms;
}

// "hello" said with the stress on its first vowel.
const QList<PhonemeAlignment> kHelloOnFirst{phone(0, "h", 0, 50), phone(0, "ə", 50, 250),
                                            phone(0, "l", 250, 300), phone(0, "oʊ", 300, 380)};

TEST(StressLanguages, FrenchAndKoreanHaveNone) {
    for (const char* code : {"fr-CA", "FR", "ko_KR"}) {
        EXPECT_FALSE(languageHasLexicalStress(utf8(code))) << code;
        EXPECT_TRUE(detectStressMistakes({utf8("h ə ˈl oʊ")}, utf8(code), kHelloOnFirst,
                                         loudness(400, 50, 250), 10, {utf8("hello")})
                        .isEmpty())
            << code;
        EXPECT_TRUE(inferSpokenStressOrthoIndexes(utf8(code), kHelloOnFirst, loudness(400, 50, 250), 10,
                                                  {utf8("hello")})
                        .isEmpty());
    }
    EXPECT_TRUE(languageHasLexicalStress(QString()));
    EXPECT_TRUE(languageHasLexicalStress(std::nullopt));
    EXPECT_TRUE(languageHasLexicalStress(utf8("en-US")));
}

TEST(StressInference, CandidatesAndTies) {
    const QList<double> flat(100, 0.5);
    // One vowel: that vowel, however quiet and short.
    EXPECT_EQ(inferUserStressedPhonemes(
                  {phone(0, "k", 0, 300), phone(0, "æ", 300, 310), phone(0, "t", 310, 600)}, flat, 10)
                  .value(0),
              1);
    // No vowel: every phone competes.
    EXPECT_EQ(inferUserStressedPhonemes({phone(0, "p", 0, 50), phone(0, "s", 50, 300)}, flat, 10).value(0),
              1);
    // Equal durations and loudness: the first candidate.
    EXPECT_EQ(inferUserStressedPhonemes(
                  {phone(0, "t", 0, 100), phone(0, "a", 100, 200), phone(0, "i", 200, 300)}, flat, 10)
                  .value(0),
              1);
    // Single phones and zero-length phones give no entry; no contour gives nothing.
    EXPECT_FALSE(
        inferUserStressedPhonemes({phone(0, "a", 0, 100), phone(0, "i", 100, 100)}, flat, 10).contains(0));
    EXPECT_TRUE(inferUserStressedPhonemes(kHelloOnFirst, {}, 10).isEmpty());
    EXPECT_TRUE(inferUserStressedPhonemes(kHelloOnFirst, flat, 0).isEmpty());
    EXPECT_EQ(inferUserStressedPhonemes(kHelloOnFirst, loudness(400, 50, 250), 10).value(0), 1);
}

TEST(StressMistakes, MarkerForStressOnAnotherVowel) {
    const QList<StressMarker> markers = detectStressMistakes(
        {utf8("h ə ˈl oʊ")}, utf8("en-US"), kHelloOnFirst, loudness(400, 50, 250), 10, {utf8("hello")});
    ASSERT_EQ(markers.size(), 1);
    EXPECT_EQ(markers.first(), (StressMarker{0, utf8("hello"), utf8("h ə ˈl oʊ"), 3, 1, 4, 1}));
    EXPECT_EQ(markers.first().toJson().dump(),
              R"({"word_index":0,"word":"hello","expected_ipa":"h ə ˈl oʊ","expected_phoneme_index":3,)"
              R"("actual_phoneme_index":1,"expected_stress_ortho_index":4,"actual_stress_ortho_index":1})");

    // Stressed where expected: no marker.
    const QList<PhonemeAlignment> onSecond{phone(0, "h", 0, 50), phone(0, "ə", 50, 100),
                                           phone(0, "l", 100, 150), phone(0, "oʊ", 150, 400)};
    EXPECT_TRUE(detectStressMistakes({utf8("h ə ˈl oʊ")}, utf8("en"), onSecond, loudness(400, 150, 400), 10,
                                     {utf8("hello")})
                    .isEmpty());
    // A one-vowel word is never judged.
    EXPECT_TRUE(detectStressMistakes({utf8("ˈk æ t")}, utf8("en"), kHelloOnFirst, loudness(400, 50, 250), 10,
                                     {utf8("cat")})
                    .isEmpty());
}

// In a take of several words each word is judged on its own phones: one-vowel words, phones of
// no word, zero-length phones and words without phones change nothing for the others.
TEST(StressMistakes, EachWordOfATakeIsJudgedOnItsOwnPhones) {
    QList<PhonemeAlignment> take = kHelloOnFirst;
    take.append({phone(0, "x", 380, 380), phone(1, "k", 400, 450), phone(1, "æ", 450, 600),
                 phone(1, "t", 600, 650), phone(2, "h", 700, 750), phone(2, "ə", 750, 800),
                 phone(2, "l", 800, 850), phone(2, "oʊ", 850, 1100), phone(7, "a", 1100, 1200),
                 phone(-1, "e", 1200, 1300)});
    QList<double> rms = loudness(1300, 50, 250);
    for (int t = 850; t < 1100; t += 10) rms[t / 10] = 1.0;
    const QStringList ipas{utf8("h ə ˈl oʊ"), utf8("ˈk æ t"), utf8("h ə ˈl oʊ"), utf8("h ə ˈl oʊ")};
    const QStringList words{utf8("hello"), utf8("cat"), utf8("hello"), utf8("hello")};
    const QList<StressMarker> markers = detectStressMistakes(ipas, utf8("en-US"), take, rms, 10, words);
    ASSERT_EQ(markers.size(), 1);
    EXPECT_EQ(markers.first(), (StressMarker{0, utf8("hello"), utf8("h ə ˈl oʊ"), 3, 1, 4, 1}));
    EXPECT_EQ(markers, detectStressMistakes({ipas[0]}, utf8("en-US"), kHelloOnFirst, rms, 10, {words[0]}));
}

// A word is judged by the expected vowel its loudest phone stands for, and only when every vowel
// of the word was aligned: what a live chunk aligned of a word never names a vowel it lacks.
TEST(StressMistakes, ARemarkOnlyNamesAVowelTheWordHas) {
    struct Case {
        const char* name;
        const char* word;
        const char* ipa;
        QList<PhonemeAlignment> group;
        int loudFrom, loudTo;
        bool marked;
    };
    const Case cases[] = {
        // Said as expected, its first consonant unaligned: the stress is where it belongs.
        {"lazy without its l",
         "lazy",
         "l ˈeɪ z i",
         {phone(0, "ˈeɪ", 0, 200), phone(0, "z", 200, 250), phone(0, "i", 250, 300)},
         0,
         200,
         false},
        // A chunk that cut the first vowel off cannot tell where the stress was.
        {"over without its first vowel",
         "over",
         "ˈoʊ v ɚ",
         {phone(0, "v", 0, 100), phone(0, "ɚ", 100, 300)},
         100,
         300,
         false},
        // A phone of another word filed under this one: not judged.
        {"lazy with a stray phone",
         "lazy",
         "l ˈeɪ z i",
         {phone(0, "ð", 0, 50), phone(0, "l", 50, 100), phone(0, "ˈeɪ", 100, 300), phone(0, "z", 300, 350),
          phone(0, "i", 350, 400)},
         100,
         300,
         false},
        // Every vowel there and the last one stressed: a remark on the word's own last vowel.
        {"lazy stressed at its end",
         "lazy",
         "l ˈeɪ z i",
         {phone(0, "l", 0, 50), phone(0, "ˈeɪ", 50, 100), phone(0, "z", 100, 150), phone(0, "i", 150, 400)},
         150,
         400,
         true},
    };
    for (const Case& c : cases) {
        const QList<StressMarker> markers = detectStressMistakes(
            {utf8(c.ipa)}, utf8("en-US"), c.group, loudness(400, c.loudFrom, c.loudTo), 10, {utf8(c.word)});
        ASSERT_EQ(markers.size(), c.marked ? 1 : 0) << c.name;
        if (c.marked) {
            EXPECT_EQ(markers.first().actualPhonemeIndex, 3) << c.name;
            EXPECT_EQ(markers.first().actualStressOrthoIndex, 3) << c.name;  // the "y" of lazy
        }
    }
}

TEST(StressMistakes, StressOnTheOtherLetterOfOneNucleusIsNoMistake) {
    // Expected on the e of "poeta", said on the o: both letters of the nucleus "oe".
    const QList<PhonemeAlignment> onO{phone(0, "p", 0, 50), phone(0, "o", 50, 300), phone(0, "e", 300, 350),
                                      phone(0, "t", 350, 400), phone(0, "a", 400, 450)};
    const QList<double> rms = loudness(450, 50, 300);
    EXPECT_EQ(inferUserStressedPhonemes(onO, rms, 10).value(0), 1);
    EXPECT_TRUE(
        detectStressMistakes({utf8("p o ˈe t a")}, utf8("it"), onO, rms, 10, {utf8("poeta")}).isEmpty());
}

TEST(SpokenStress, PolysyllabicScoreableWordsOnly) {
    QList<PhonemeAlignment> take = kHelloOnFirst;
    take.append({phone(1, "k", 400, 450), phone(1, "æ", 450, 600), phone(1, "t", 600, 650)});
    take.append({phone(2, "a", 700, 800, false), phone(2, "i", 800, 900, false)});
    const QMap<int, int> spoken = inferSpokenStressOrthoIndexes(utf8("en"), take, loudness(1000, 50, 250), 10,
                                                                {utf8("hello"), utf8("cat"), utf8("ai")});
    EXPECT_EQ(spoken, (QMap<int, int>{{0, 1}}));
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

TEST(StressMarkerJson, ReadsOnlyWholeMarkers) {
    const auto read = [](const char* text) { return StressMarker::fromJson(nlohmann::json::parse(text)); };
    const auto marker =
        read(R"({"word_index":2.7,"word":null,"expected_phoneme_index":3,"actual_phoneme_index":1,)"
             R"("expected_stress_ortho_index":4,"actual_stress_ortho_index":1})");
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->wordIndex, 2);
    EXPECT_EQ(marker->word, QString());
    EXPECT_EQ(marker->withWordIndex(5).actualStressOrthoIndex, 1);
    EXPECT_FALSE(read(R"({"word_index":0,"expected_phoneme_index":3,"actual_phoneme_index":1,)"
                      R"("expected_stress_ortho_index":4})"));
    EXPECT_FALSE(read("[]"));
}

}  // namespace
}  // namespace tarvello::app
