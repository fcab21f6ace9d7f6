#include <gtest/gtest.h>

#include "logic/liaison/boundary_verdicts.hpp"

namespace tarvello::app {
namespace {

using R = BoundaryReadingMatch;
using S = BoundaryPairStatus;
using Q = BoundaryRequirement;

TEST(BoundaryTokens, PhonesSplitAtBlanksOrCodePointsWithoutStressAndLength) {
    const struct {
        const char* ipa;
        QStringList tokens;
    } cases[] = {
        {"l e z a m i", {"l", "e", "z", "a", "m", "i"}},
        {"lezami", {"l", "e", "z", "a", "m", "i"}},
        {"le zami", {"le", "zami"}},
        {"ˈɛ̃", {"ɛ̃"}},  // the tilde joins its vowel, the stress mark goes
        {"ː", {}},
        {"  ", {}},
        {"ˈl  ɛːʁ ", {"l", "ɛʁ"}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokenizeBoundaryIpa(QString::fromUtf8(c.ipa)), c.tokens) << c.ipa;
}

TEST(BoundaryJunction, TheLinkingSoundIsFoundAndJudgedInPlace) {
    const QString linked = "l e z a m i";
    const QString unlinked = "l e a m i";
    EXPECT_EQ(linkingSoundIndex("z", linked, unlinked), 2);
    EXPECT_EQ(judgeJunction("z", "l e z a m i", linked, unlinked), BoundaryJunctionOutcome::made);
    EXPECT_EQ(judgeJunction("z", "l e a m i", linked, unlinked), BoundaryJunctionOutcome::missed);
    EXPECT_EQ(matchJunctionReading("l e a m i", linked, unlinked), R::unlinked);
    // Without a sound, the alignment finds the first token the shorter reading lacks.
    EXPECT_EQ(linkingSoundIndex("", "l e t a", "l e a"), 2);
    // A sound that is not in the linked reading also falls back to the alignment.
    EXPECT_EQ(linkingSoundIndex("n", "l e t a", "l e a"), 2);
    // No junction to find: an unlinked reading as long as the linked one, or nothing heard.
    EXPECT_EQ(linkingSoundIndex("z", "l e a", "l e a"), std::nullopt);
    EXPECT_EQ(judgeJunction("z", "", linked, unlinked), BoundaryJunctionOutcome::unknown);
}

TEST(BoundaryVerdict, HeardReadingsAgainstWhatTheJunctionRequires) {
    const struct {
        const char* name;
        const char* heard;
        const char* linked;
        const char* unlinked;
        Q requirement;
        BoundaryPairEvaluation verdict;
    } cases[] = {
        {"required, linked", "l e z a m i", "l e z a m i", "l e a m i", Q::required, {R::linked, S::correct}},
        {"required, not linked",
         "l e a m i",
         "l e z a m i",
         "l e a m i",
         Q::required,
         {R::unlinked, S::incorrect}},
        {"forbidden, not linked",
         "e a l o ʁ",
         "e t a l o ʁ",
         "e a l o ʁ",
         Q::forbidden,
         {R::unlinked, S::correct}},
        // Never settled by the sound alone: the reading decides.
        {"forbidden, linked",
         "e t a l o ʁ",
         "e t a l o ʁ",
         "e a l o ʁ",
         Q::forbidden,
         {R::linked, S::incorrect}},
        {"optional, not linked",
         "p a a k ɔ ʁ",
         "p a z a k ɔ ʁ",
         "p a a k ɔ ʁ",
         Q::optional,
         {R::unlinked, S::correct}},
        {"same readings", "l e a m i", "l e a m i", "l e a m i", Q::required, {R::unclear, S::unscored}},
        {"nothing heard", "", "l e z a m i", "l e a m i", Q::required, {R::unclear, S::unscored}},
        {"equally far from both",
         "l e ʒ a m i",
         "l e z a m i",
         "l e a m i",
         Q::forbidden,
         {R::unclear, S::unscored}},
        // Three of six tokens off the closer reading still match it; four do not.
        {"distance 3 of 6",
         "l e a x y w",
         "l e z a m i s",
         "l e a m i s",
         Q::forbidden,
         {R::unlinked, S::correct}},
        {"distance 4 of 6",
         "l e q x y w",
         "l e z a m i s",
         "l e a m i s",
         Q::forbidden,
         {R::unclear, S::unscored}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluateBoundaryPair("z", QString::fromUtf8(c.heard), QString::fromUtf8(c.linked),
                                       QString::fromUtf8(c.unlinked), c.requirement),
                  c.verdict)
            << c.name;
}

TEST(BoundaryJunction, ReadingsJoinTheWordsWithAndWithoutTheSound) {
    EXPECT_EQ(junctionReadings(" z ", "ami", "le"), (JunctionReadings{"l e z a m i", "l e a m i"}));
    EXPECT_EQ(junctionReadings("", "a m i", "l e"), (JunctionReadings{"l e a m i", "l e a m i"}));
    // A word whose own phones already end (or a next word whose phones already start) with the
    // linking sound, as eSpeak NG writes "les amis": the sound is said once when linked.
    EXPECT_EQ(junctionReadings("z", "a m i", "l e z"), (JunctionReadings{"l e z a m i", "l e a m i"}));
    EXPECT_EQ(junctionReadings("n", "n a m i", "ɑ̃"), (JunctionReadings{"ɑ̃ n a m i", "ɑ̃ a m i"}));
}

}  // namespace
}  // namespace tarvello::app
