/*
 * Checks how a judged French liaison becomes the mark drawn after a word and the note that goes
 * with it. A judgement first turns into a mark or none, and the note is then chosen from that mark
 * alone. The last test works on a whole word list, where marks depend on the language and the word
 * count.
 */
#include <gtest/gtest.h>

#include "engine/review/transcript_word_link.hpp"

namespace tarvello::app {
namespace {

using V = TranscriptLinkVerdict;
using LinkTone = TranscriptLinkTone;
using R = BoundaryReadingMatch;
using S = BoundaryPairStatus;

// The requirement is derived from the rule so the two cannot disagree in a row. The two IPA
// strings stay empty.
FrenchLiaisonEvaluation liaison(const char* sound, FrenchLiaisonRule rule, R reading, S status) {
    return {{sound, rule}, requirementOf(rule), {}, {}, {reading, status}};
}

// The three prefixes differ so that a failed comparison shows which callback was used.
LiaisonNotes notes() {
    return {[](const QString& s) { return QStringLiteral("made ") + s; },
            [](const QString& s) { return QStringLiteral("missed ") + s; },
            [](const QString& s) { return QStringLiteral("wrong ") + s; }};
}

TEST(LiaisonMarks, EvaluationsBecomeMarksOrNone) {
    struct Case {
        const char* name;
        FrenchLiaisonEvaluation evaluation;
        std::optional<TranscriptWordLink> mark;
        QString note;
    };
    // Leaving out an optional or forbidden liaison gives no mark, and an unscored one gives none
    // even when linked. An unclear reading of a required liaison falls back to an expected mark in
    // the bad tone, with no note and the sound left untrimmed.
    const Case cases[] = {
        {"les amis linked", liaison("z", FrenchLiaisonRule::required, R::linked, S::correct),
         TranscriptWordLink{V::made, "z", LinkTone::good}, "made z"},
        {"les amis unlinked", liaison("z", FrenchLiaisonRule::required, R::unlinked, S::incorrect),
         TranscriptWordLink{V::missed, "z", LinkTone::bad}, "missed z"},
        {"et ami without t", liaison("t", FrenchLiaisonRule::forbidden, R::unlinked, S::correct),
         std::nullopt, ""},
        {"et ami with t", liaison("t", FrenchLiaisonRule::forbidden, R::linked, S::incorrect),
         TranscriptWordLink{V::blocked, "t", LinkTone::bad}, "wrong t"},
        {"pas encore unlinked", liaison("z", FrenchLiaisonRule::optional, R::unlinked, S::correct),
         std::nullopt, ""},
        {"pas encore linked", liaison("z", FrenchLiaisonRule::optional, R::linked, S::correct),
         TranscriptWordLink{V::optionalMade, "z", LinkTone::good}, "made z"},
        {"unscored", liaison("n", FrenchLiaisonRule::required, R::linked, S::unscored), std::nullopt, ""},
        {"unclear", liaison(" n ", FrenchLiaisonRule::required, R::unclear, S::incorrect),
         TranscriptWordLink{V::expected, " n ", LinkTone::bad}, ""},
    };
    for (const auto& c : cases) {
        const auto mark = liaisonLinkFor(c.evaluation);
        EXPECT_EQ(mark, c.mark) << c.name;
        EXPECT_EQ(liaisonNoteFor(mark, notes()), c.note) << c.name;
    }
}

TEST(LiaisonMarks, BeforeATakeARequiredBoundaryIsExpectedAndNeutral) {
    // No match value stands for a boundary not yet spoken, so the verdict follows from the
    // requirement alone.
    EXPECT_EQ(boundaryMarkForEvaluation("z", std::nullopt, BoundaryRequirement::required),
              (TranscriptWordLink{V::expected, "z", LinkTone::neutral}));
    EXPECT_EQ(boundaryMarkForEvaluation("t", std::nullopt, BoundaryRequirement::forbidden).verdict,
              V::blocked);
    EXPECT_EQ(boundaryMarkForEvaluation("z", std::nullopt, BoundaryRequirement::optional).verdict,
              V::optional);
}

TEST(LiaisonMarks, OnlyFrenchTranscriptsOfTwoOrMoreWordsGetMarks) {
    const QList<std::optional<FrenchLiaisonEvaluation>> evaluations = {
        liaison("z", FrenchLiaisonRule::required, R::linked, S::correct)};
    const auto fr = liaisonLinksForReview(evaluations, "fr-CA", {"les", "amis"});
    // The result has one slot per word, so the last word has one too, and it stays empty.
    ASSERT_EQ(fr.size(), 2);
    EXPECT_EQ(fr[0], (TranscriptWordLink{V::made, "z", LinkTone::good}));
    EXPECT_EQ(fr[1], std::nullopt);
    // The first two rows fail on language. The "FR" row has a single word and so no gap to mark.
    for (const auto& [language, words] : {std::pair<QString, QStringList>{"de", {"die", "Freunde"}},
                                          {"en", {"the", "friends"}},
                                          {"FR", {"amis"}}}) {
        const auto links = liaisonLinksForReview(evaluations, language, words);
        // The length still equals the word count when nothing is marked, so links can be read by
        // word index.
        EXPECT_EQ(links.size(), words.size()) << language.toStdString();
        for (const auto& l : links) EXPECT_EQ(l, std::nullopt) << language.toStdString();
    }
    // An unset callback gives an empty note instead of being called.
    EXPECT_EQ(liaisonNoteFor(TranscriptWordLink{V::made, "z", LinkTone::good}, LiaisonNotes{}), QString());
}

}  // namespace
}  // namespace tarvello::app
