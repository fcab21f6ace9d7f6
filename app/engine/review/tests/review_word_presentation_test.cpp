/*
 * Table checks of how a word's evidence and feedback kind set its text tone, the kind passed on
 * and the feedback flag, and of the note its tooltip gains. A row holds one input combination with
 * its full result, so a change in one field of the presentation fails it.
 */
#include <gtest/gtest.h>

#include "engine/review/review_word_presentation.hpp"

namespace tarvello::app {
namespace {

using E = ReviewWordEvidence;
using T = ReviewWordTextTone;
using K = FeedbackKind;

TEST(ReviewWordPresentation, EvidenceAndKindDecideToneKindAndFeedback) {
    struct Case {
        E evidence;
        std::optional<K> kind;
        ReviewWordPresentation expected;
    };
    // For an identified word, ok and no kind end alike: good tone, no kind passed on. Near and off
    // keep their kind and use the default ink. Unknown evidence with no kind still shows feedback,
    // while muted hides it.
    const Case cases[] = {
        {E::identified, K::ok, {T::good, std::nullopt, true}},
        {E::identified, std::nullopt, {T::good, std::nullopt, true}},
        {E::identified, K::near, {T::defaultInk, K::near, true}},
        {E::identified, K::off, {T::defaultInk, K::off, true}},
        {E::unknown, K::muted, {T::defaultInk, std::nullopt, false}},
        {E::unknown, std::nullopt, {T::defaultInk, std::nullopt, true}},
        {E::unknown, K::off, {T::defaultInk, K::off, true}},
        {E::unscoreable, K::off, {T::unscoreable, std::nullopt, false}},
        {E::expectedMissed, K::near, {T::expectedMissed, std::nullopt, false}},
        {E::offScript, std::nullopt, {T::offScript, std::nullopt, false}},
        {E::offScript, K::muted, {T::offScript, std::nullopt, false}},
        {E::offScript, K::ok, {T::offScript, std::nullopt, true}},
        {E::offScript, K::near, {T::offScript, K::near, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reviewWordPresentation(c.evidence, c.kind), c.expected)
            << int(c.evidence) << " " << (c.kind ? int(*c.kind) : -1);
    }
}

TEST(ReviewWordTooltip, NotesFollowTheBaseOrTheWord) {
    struct Case {
        QString base;
        E evidence;
        QString word;
        QString expected;
    };
    // A blank base is dropped and the word leads the note instead; a real base stays and the word
    // is not repeated. A blank word leaves the bare note.
    const Case cases[] = {
        {"", E::expectedMissed, "cat", "cat: Expected word\nNot detected in your recording."},
        {"Word score 80", E::expectedMissed, "cat",
         "Word score 80\nExpected word\nNot detected in your recording."},
        {"  ", E::offScript, " um", " um: Additional word\nNot expected in this script."},
        {"", E::unscoreable, "  ", "Heard by speech recognition\nCould not score clearly."},
        {"", E::identified, "cat", ""},
        {"Word score 80", E::unknown, "cat", "Word score 80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reviewWordTooltip(c.base, c.evidence, c.word), c.expected) << c.base.toStdString();
    }
}

}  // namespace
}  // namespace tarvello::app
