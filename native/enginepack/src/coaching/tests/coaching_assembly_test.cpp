#include "coaching/coaching_assembly.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "coaching_fixtures.hpp"

namespace tarvello::engine {
namespace {

using ::testing::ElementsAre;
using testing::frenchREvidence;

TEST(CoachingAssembly, DrillWordsAreTrimmedDeduplicatedCaselesslyAndCapped) {
    auto evidence = frenchREvidence();
    evidence.exampleWords = {" Rue ", "rue", "", "\t\n", "roue"};
    evidence.minimalPairs = {{"rue", "lu", "ʁy", "ly"}};
    EXPECT_THAT(CoachingAssembly::drillWords(evidence), ElementsAre("Rue", "roue"));

    evidence.exampleWords = {"a", "b", "c", "d", "e", "f", "g"};
    EXPECT_THAT(CoachingAssembly::drillWords(evidence), ElementsAre("a", "b", "c", "d", "e"));

    evidence.exampleWords = {"rire"};
    evidence.minimalPairs = {{" roue ", "loue", "ʁu", "lu"}, {"RIRE", "lire", "ʁiʁ", "liʁ"}};
    EXPECT_THAT(CoachingAssembly::drillWords(evidence), ElementsAre("rire", "roue"));
}

TEST(CoachingAssembly, DrillWordsCompareCanonicallyAndLowerCaseFully) {
    auto evidence = frenchREvidence();
    // Precomposed é, then e + combining acute; ẞ lower-cases to ß.
    evidence.exampleWords = {"\u00e9t\u00e9", "E\u0301TE\u0301", "Stra\u1e9ee", "stra\u00dfe"};
    evidence.minimalPairs = {};
    EXPECT_THAT(CoachingAssembly::drillWords(evidence), ElementsAre("\u00e9t\u00e9", "Stra\u1e9ee"));
}

TEST(CoachingAssembly, SegmentsKeepCombiningMarksWithTheirBase) {
    EXPECT_THAT(CoachingAssembly::segments("t\u0361\u0283"), ElementsAre("t\u0361", "\u0283"));
    EXPECT_THAT(CoachingAssembly::segments("a\u02d0"),
                ElementsAre("a", "\u02d0"));  // ː is a letter, not a mark
    EXPECT_THAT(CoachingAssembly::segments("\u0303o\u0303"), ElementsAre("\u0303", "o\u0303"));
    EXPECT_THAT(CoachingAssembly::segments(""), ElementsAre());
}

TEST(CoachingAssembly, ReferencedPhonesAreTheTargetAndHeardCandidates) {
    auto evidence = frenchREvidence();
    evidence.observedCandidates = {"ʁ", "ʀ", "ʁ", "x"};
    evidence.minimalPairs = {
        {"rue", "lu", "ʁy", "ly"}, {"roue", "loue", "ʁu", "ʀu"}, {"riz", "lit", "ʁi", "ʁli"}};
    // ʁ is the target (not added twice); ʀ is a segment of ʀu; x is in no pair.
    EXPECT_THAT(CoachingAssembly::referencedPhones(evidence), ElementsAre("ʁ", "ʀ"));

    // Affricates: the tie bar binds t into the segment t͡, which a bare t does not equal.
    evidence.targetPhone = "t\u0361\u0283";
    evidence.observedCandidates = {"t", "t\u0361", "\u0283"};
    evidence.minimalPairs = {{"chez", "tsé", "\u0283e", "t\u0361s\u025b"},
                             {"chip", "ship", "t\u0361\u0283\u026ap", "\u0283\u026ap"}};
    EXPECT_THAT(CoachingAssembly::referencedPhones(evidence),
                ElementsAre("t\u0361\u0283", "t\u0361", "\u0283"));
}

TEST(CoachingAssembly, ReferencedPhonesMatchCanonically) {
    auto evidence = frenchREvidence();
    evidence.targetPhone = "\u00e3";  // precomposed
    evidence.observedCandidates = {"o\u0303", "a\u0303"};
    evidence.minimalPairs = {{"bon", "banc", "b\u00f5", "b\u0251\u0303"}, {"an", "on", "\u00e3", "\u00f5"}};
    // õ (precomposed in the pair) equals o + tilde; ã equals the target.
    EXPECT_THAT(CoachingAssembly::referencedPhones(evidence), ElementsAre("\u00e3", "o\u0303"));
}

}  // namespace
}  // namespace tarvello::engine
