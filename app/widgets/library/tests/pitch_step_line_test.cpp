// The pitch steps of a word and its particle: which morae stand high for each accent pattern,
// the particle drawn last, and what the line is announced as.

#include <gtest/gtest.h>

#include "widgets/library/pitch_step_line.hpp"

namespace tarvello::app {
namespace {

PitchAccentEntry entry(const char* kana, const char* pattern, int accentMora) {
    PitchAccentEntry e;
    e.kana = QString::fromUtf8(kana);
    e.particle = QString::fromUtf8("が");
    e.pattern = QString::fromLatin1(pattern);
    e.accentMora = accentMora;
    return e;
}

TEST(PitchStepLine, MoraeStandHighOrLowByTheAccentPatternWithTheParticleLast) {
    struct Case {
        const char* kana;
        const char* pattern;
        int accentMora;
        QList<bool> highs;  // the kana's morae, then the particle
    };
    const QList<Case> cases{
        // Heiban: the first mora low, the others and the particle high.
        {"さかな", "heiban", 0, {false, true, true, true}},
        {"いのち", "atamadaka", 1, {true, false, false, false}},
        {"おとこ", "odaka", 3, {false, true, true, false}},
    };
    for (const Case& c : cases) {
        const auto columns = PitchStepLine::columnsFor(entry(c.kana, c.pattern, c.accentMora));
        QList<bool> highs;
        for (const auto& col : columns) highs.append(col.high);
        EXPECT_EQ(highs, c.highs) << c.pattern;
        ASSERT_FALSE(columns.isEmpty());
        EXPECT_TRUE(columns.back().particle);
        EXPECT_EQ(columns.back().mora, QString::fromUtf8("が"));
    }
    const PitchStepLine line(entry("さかな", "heiban", 0));
    EXPECT_EQ(line.accessibleName(), QString::fromUtf8("さかなが heiban"));
    EXPECT_EQ(line.sizeHint().height(), 26);
}

}  // namespace
}  // namespace tarvello::app
