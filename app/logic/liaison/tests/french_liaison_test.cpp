/*
 * Table-driven checks of how neighbouring French words are classed as liaison sites and how a
 * spoken take is judged at those sites. The first test sends split sentences through
 * findFrenchLiaisons and compares the linking sound and rule held at a word. The second passes
 * heard phones, expected phones and words to evaluateFrenchLiaisons and compares the evaluation of
 * the first junction, with the linked and unlinked readings built for it. In both, results line up
 * with the words by index and a site is held at the word before the junction, so the last entry is
 * empty.
 */
#include <gtest/gtest.h>

#include "logic/liaison/french_liaison.hpp"

namespace tarvello::app {
namespace {

using Rule = FrenchLiaisonRule;

// The table looks only at the first and last entries. In "les hauts murs" the entry of "hauts" is
// therefore not compared; sites in the middle of a sentence are covered by the last expectation of
// the test.
TEST(FrenchLiaisonSites, SentencesGiveTheirSitesAndTheLastEntryIsNone) {
    const struct {
        const char* sentence;
        std::optional<FrenchLiaison> first;  // the site after the first word
    } cases[] = {
        {"les amis", FrenchLiaison{"z", Rule::required}},
        {"les haricots", FrenchLiaison{"z", Rule::forbidden}},  // aspirate h once the plural s goes
        {"les hommes", FrenchLiaison{"z", Rule::required}},
        {"et alors", FrenchLiaison{"t", Rule::forbidden}},
        {"pas encore", FrenchLiaison{"z", Rule::optional}},
        {"Très aimable", FrenchLiaison{"z", Rule::required}},  // très folds to tres
        {"un ami", FrenchLiaison{"n", Rule::required}},
        {"dernier été", FrenchLiaison{"r", Rule::required}},
        {"les hauts murs", FrenchLiaison{"z", Rule::forbidden}},
        {"les heurts", FrenchLiaison{"z", Rule::forbidden}},      // the nouns of "heurter" and "hurler",
        {"les hurlements", FrenchLiaison{"z", Rule::forbidden}},  // aspirate as their verbs
        {"nous, alors", std::nullopt},                            // the comma ends a phrase
        {"l'ami est", std::nullopt},                              // the trigger key is ami
        {"des l'autre", std::nullopt},                            // an elided next word
        {"les œufs", std::nullopt},                               // œ is not vowel-initial
        {"et puis", std::nullopt},
        {"les", std::nullopt},
    };
    for (const auto& c : cases) {
        // Splitting at blanks leaves punctuation and apostrophes inside the words: "nous, alors"
        // becomes "nous," and "alors", so the finder can see the comma that rules the site out.
        const QStringList words = QString::fromUtf8(c.sentence).split(QLatin1Char(' '));
        const auto sites = findFrenchLiaisons(words);
        // An assertion that stops the test, because front() and back() below must not be called on
        // an empty list.
        ASSERT_EQ(sites.size(), words.size()) << c.sentence;
        EXPECT_EQ(sites.front(), c.first) << c.sentence;
        // For the one-word sentence "les" the front and the back are the same entry, so its row
        // has to expect no site.
        EXPECT_EQ(sites.back(), std::nullopt) << c.sentence;
    }
    // Sites further on in a sentence are held at their own word.
    const auto sites = findFrenchLiaisons({"Ils", "sont", "en", "avance."});
    // Index 1 is "sont" before "en" with t, index 2 is "en" before "avance." with n. "Ils" stands
    // before a consonant and gets nothing, and the full stop after the last word does not remove
    // the site in front of it.
    EXPECT_EQ(sites, (QList<std::optional<FrenchLiaison>>{std::nullopt, FrenchLiaison{"t", Rule::required},
                                                          FrenchLiaison{"n", Rule::required}, std::nullopt}));
}

// The verdict comes from the reading that was heard together with the requirement: linked is
// correct where required and incorrect where forbidden, while unlinked is incorrect where required
// and correct where optional.
TEST(FrenchLiaisonVerdicts, EverySiteOfATakeIsJudgedFromItsWordsIpa) {
    using R = BoundaryReadingMatch;
    using S = BoundaryPairStatus;
    const struct {
        const char* name;
        QStringList words;
        // One phone string per word. A linking sound that was said may sit at the start of the
        // next word: "l e" and "z a m i" together read "l e z a m i", which equals the linked
        // reading.
        QStringList heard;
        // The phones the two readings are built from: "l e" and "a m i" with the sound z give "l e
        // z a m i" linked and "l e a m i" unlinked.
        QStringList expected;
        // In order: the site, the requirement matching its rule, the linked reading, the unlinked
        // reading, and the verdict. It is empty where the first word has no site.
        std::optional<FrenchLiaisonEvaluation> first;
    } cases[] = {
        {"required, linked",
         {"les", "amis"},
         {"l e", "z a m i"},
         {"l e", "a m i"},
         FrenchLiaisonEvaluation{{"z", Rule::required},
                                 BoundaryRequirement::required,
                                 "l e z a m i",
                                 "l e a m i",
                                 {R::linked, S::correct}}},
        {"required, not linked",
         {"les", "amis"},
         {"l e", "a m i"},
         {"l e", "a m i"},
         FrenchLiaisonEvaluation{{"z", Rule::required},
                                 BoundaryRequirement::required,
                                 "l e z a m i",
                                 "l e a m i",
                                 {R::unlinked, S::incorrect}}},
        {"forbidden, linked all the same",
         {"les", "haricots"},
         {"l e", "z a ʁ i k o"},
         {"l e", "a ʁ i k o"},
         FrenchLiaisonEvaluation{{"z", Rule::forbidden},
                                 BoundaryRequirement::forbidden,
                                 "l e z a ʁ i k o",
                                 "l e a ʁ i k o",
                                 {R::linked, S::incorrect}}},
        {"optional, not linked",
         {"pas", "encore"},
         {"p a", "ɑ̃ k ɔ ʁ"},
         {"p a", "ɑ̃ k ɔ ʁ"},
         FrenchLiaisonEvaluation{{"z", Rule::optional},
                                 BoundaryRequirement::optional,
                                 "p a z ɑ̃ k ɔ ʁ",
                                 "p a ɑ̃ k ɔ ʁ",
                                 {R::unlinked, S::correct}}},
        // The engine's phones of "les" carry the liaison z: a learner who says them exactly linked.
        {"required, sound in the word's own phones",
         {"les", "amis"},
         {"l e z", "a m i"},
         {"l e z", "a m i"},
         FrenchLiaisonEvaluation{{"z", Rule::required},
                                 BoundaryRequirement::required,
                                 "l e z a m i",
                                 "l e a m i",
                                 {R::linked, S::correct}}},
        {"required, sound in the word's own phones but not said",
         {"les", "amis"},
         {"l e", "a m i"},
         {"l e z", "a m i"},
         FrenchLiaisonEvaluation{{"z", Rule::required},
                                 BoundaryRequirement::required,
                                 "l e z a m i",
                                 "l e a m i",
                                 {R::unlinked, S::incorrect}}},
        // Lists shorter than the words count their missing entries as empty text.
        {"nothing heard",
         {"les", "amis"},
         {},
         {"l e"},
         FrenchLiaisonEvaluation{{"z", Rule::required},
                                 BoundaryRequirement::required,
                                 "l e z",
                                 "l e",
                                 {R::unclear, S::unscored}}},
        {"no site", {"le", "ami"}, {"l ə", "a m i"}, {"l ə", "a m i"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Heard and expected phones have the same type, so swapping them would still compile. The
        // rows where the two lists differ, such as "required, linked", depend on this order.
        const auto evaluations = evaluateFrenchLiaisons(c.heard, c.expected, c.words);
        // The number of results follows the words and not the phone lists: the row "nothing heard"
        // passes no heard entry and one expected entry, yet must give two results.
        ASSERT_EQ(evaluations.size(), c.words.size()) << c.name;
        EXPECT_EQ(evaluations.front(), c.first) << c.name;
        EXPECT_EQ(evaluations.back(), std::nullopt) << c.name;
    }
}

}  // namespace
}  // namespace tarvello::app
