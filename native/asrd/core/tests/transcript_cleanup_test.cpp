/*
 * Runs stripSilenceHallucination over a table of transcripts and peaks, comparing the exact text
 * that comes back.
 */
#include "core/transcript_cleanup.hpp"

#include <gtest/gtest.h>

namespace tarvello::asrd {
namespace {

TEST(SilenceHallucination, RuleTable) {
    const std::string note = "\u266A";
    struct Case {
        std::string text;
        float peak;
        std::string expected;
    };
    // The note goes only when it is the whole text or follows a space, after trailing punctuation
    // and white space are ignored. Text of nothing but such characters becomes empty, yet "no note
    // here. " keeps its stop and space because no suffix matched. "Über" checks that the cut
    // respects multi-byte characters.
    const Case cases[] = {
        {note, 0.1f, note},  // at the threshold: loud enough, untouched
        {note, 0.09f, ""},
        {"hello " + note, 0.05f, "hello"},
        {"hello. " + note, 0.05f, "hello."},
        {"hello " + note + ". ", 0.05f, "hello"},
        {"hello " + note + "!", 0.05f, "hello"},
        {"hello \n " + note + "  ", 0.05f, "hello"},
        {"hello\n" + note, 0.05f, "hello\n" + note},  // only a space counts before the note
        {note + note, 0.05f, note + note},
        {"hello" + note, 0.05f, "hello" + note},
        {"hi " + note + note, 0.05f, "hi " + note + note},
        {" . , ! ? ", 0.05f, ""},
        {"no note here. ", 0.05f, "no note here. "},
        {"Über " + note, 0.0f, "Über"},
        {"hello " + note, 0.5f, "hello " + note},
        {"", 0.0f, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stripSilenceHallucination(c.text, c.peak), c.expected)
            << "[" << c.text << "] peak " << c.peak;
    }
}

}  // namespace
}  // namespace tarvello::asrd
