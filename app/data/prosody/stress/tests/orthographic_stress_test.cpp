#include <gtest/gtest.h>

#include "data/prosody/stress/orthographic_stress.hpp"
#include "data/prosody/stress/stress_marks.hpp"

namespace tarvello::app {
namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

TEST(StressMarks, FindStressedVowel) {
    const QList<QPair<const char*, int>> cases{{"ˌaˈbi", 2},   {"abi", -1}, {"", -1},        {"ˌabi", 0},
                                               {"ˈstɔːɹi", 2}, {"ˈ", -1},   {"h ə ˈl oʊ", 6}};
    for (const auto& [ipa, index] : cases) {
        EXPECT_EQ(findStressedVowelIndex(u(ipa)).index, index) << ipa;
    }
    EXPECT_EQ(stripStressAndLength(u("ˈaːˌb")), u("ab"));
    EXPECT_TRUE(isIpaVowel(u("ˈaː")));
    EXPECT_FALSE(isIpaVowel(u("ˈl")));
}

TEST(OrthographicStress, NucleiOfWrittenWords) {
    const QList<QPair<const char*, QList<int>>> cases{
        {"día", {1, 2}}, {"poeta", {1, 4}}, {"молоко", {1, 3, 5}}, {"BEAT", {1}},
        {"rhythm", {2}}, {"", {}},          {"idea", {0, 2}},
    };
    for (const auto& [word, starts] : cases) {
        EXPECT_EQ(vowelNucleusIndexes(u(word)), starts) << word;
    }
    EXPECT_EQ(vowelNucleusIndexes(u("poeta"), 3), (QList<int>{1, 2, 4}));
    EXPECT_EQ(vowelNucleusIndexes(u("poeta"), 2), (QList<int>{1, 4}));
    // The longest cluster splits first.
    EXPECT_EQ(vowelNucleusIndexes(u("aeibou"), 3), (QList<int>{0, 1, 4}));
    EXPECT_EQ(orthographicVowelIndexByOrdinal(0, u("poeta")), -1);
    EXPECT_EQ(orthographicVowelIndexByOrdinal(3, u("poeta")), -1);
}

TEST(OrthographicStress, MappingBetweenIpaAndLetters) {
    EXPECT_EQ(orthographicStressIndex(u("p o ˈe t a"), u("poeta")), 2);
    EXPECT_EQ(orthographicStressIndex(u("h ə ˈl oʊ"), u("hello")), 4);
    EXPECT_EQ(orthographicStressIndex(u("ˈd i a"), u("día")), 1);
    EXPECT_EQ(orthographicStressIndex(u("abi"), u("abi")), -1);
    EXPECT_EQ(ipaPhonemeIndexForOrthographicStress(u("h ə ˈl oʊ"), 4, u("hello")), 3);
    EXPECT_EQ(ipaPhonemeIndexForOrthographicStress(u("h ə ˈl oʊ"), 2, u("hello")), -1);
    EXPECT_EQ(ipaPhonemeIndexForOrthographicStress(u("p o ˈe t a"), 2, u("poeta")), 2);
    const QStringList phones{u("h"), u("ə"), u("l"), u("oʊ")};
    EXPECT_EQ(orthographicStressIndexForPhoneme(1, phones, u("hello")), 1);
    EXPECT_EQ(orthographicStressIndexForPhoneme(3, phones, u("hello")), 4);
    EXPECT_EQ(orthographicStressIndexForPhoneme(0, phones, u("hello")), -1);
    EXPECT_EQ(orthographicStressIndexForPhoneme(4, phones, u("hello")), -1);
}

TEST(OrthographicStress, SameCluster) {
    EXPECT_TRUE(sameOrthographicVowelCluster(1, 2, u("beat")));
    EXPECT_TRUE(sameOrthographicVowelCluster(2, 2, u("beat")));
    EXPECT_FALSE(sameOrthographicVowelCluster(1, 2, u("día")));
    EXPECT_FALSE(sameOrthographicVowelCluster(1, 3, u("молоко")));
    EXPECT_FALSE(sameOrthographicVowelCluster(0, 3, u("beat")));
    EXPECT_FALSE(sameOrthographicVowelCluster(-1, 1, u("beat")));
    EXPECT_FALSE(sameOrthographicVowelCluster(1, 4, u("beat")));
}

}  // namespace
}  // namespace tarvello::app
