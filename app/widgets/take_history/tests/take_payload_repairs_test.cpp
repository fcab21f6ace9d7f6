#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "widgets/take_history/take_payload_repairs.hpp"

namespace tarvello::app {
namespace {

QStringList words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(TrailingPhantoms, DropsInventedClosingsTheScriptDoesNotEndWith) {
    struct Case {
        const char* words;
        std::optional<QString> script;
        int dropped;
    };
    const Case cases[] = {
        {"the end thank you", QStringLiteral("The end."), 2},
        {"say thank you", QStringLiteral("Say thank you"), 0},  // the script ends that way
        {"thank you", QStringLiteral("The end."), 0},           // the phrase must be shorter
        {"we say goodbye now bye", QStringLiteral("We say goodbye now"), 1},
        {"now bye", QStringLiteral("We say goodbye now"), 1},
        {"bye", QStringLiteral("We say goodbye now"), 0},
        {"say goodbye", QStringLiteral("Say goodbye"), 0},
        {"so thank you for watching", QStringLiteral("So."), 4},  // longest phrase first
        {"so Thank-You!", QStringLiteral("So."), 1},              // folded to one closing word
        {"the end thank you", std::nullopt, 0},
        {"the end thank you", QStringLiteral("   "), 0},
        {"", QStringLiteral("The end."), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trailingPhantomCount(words(c.words), c.script), c.dropped) << c.words;
    }
}

ReviewTimeline heardReviewTimeline(std::initializer_list<bool> scoreable) {
    ReviewTimeline t;
    t.source = QStringLiteral("engine_forced_alignment");
    int i = 0;
    for (bool s : scoreable) {
        ReviewTimelineWord w;
        w.wordIndex = i++;
        w.scoreable = s;
        t.words.append(w);
    }
    return t;
}

TEST(TerminalHeardDuplicate, DropsTheUnscoredRepeatAndKeepsItsIpa) {
    const QString script = QStringLiteral("I see the cat");
    HeardWordLists in{
        {"aɪ", "siː", "ðə", "", "kæt"}, {"aɪ", "siː", "ðə", "kæt", "kæt"}, words("I see the cat cat")};
    const auto repaired =
        repairUnstableTerminalHeardDuplicate(in, script, heardReviewTimeline({1, 1, 1, 1, 0}));
    EXPECT_EQ(repaired.words, words("I see the cat"));
    EXPECT_EQ(repaired.actualIpas, (QStringList{"aɪ", "siː", "ðə", "kæt"}));
    EXPECT_EQ(repaired.expectedIpas.size(), 4);

    in.actualIpas[3] = QStringLiteral("kat");  // an IPA of its own is kept
    EXPECT_EQ(
        repairUnstableTerminalHeardDuplicate(in, script, heardReviewTimeline({1, 1, 1, 1, 0})).actualIpas[3],
        QStringLiteral("kat"));

    // Unchanged: timeline of another length, no timeline, both scored, script ending elsewhere.
    EXPECT_EQ(repairUnstableTerminalHeardDuplicate(in, script, heardReviewTimeline({1, 1, 1, 0})), in);
    EXPECT_EQ(repairUnstableTerminalHeardDuplicate(in, script, std::nullopt), in);
    EXPECT_EQ(repairUnstableTerminalHeardDuplicate(in, script, heardReviewTimeline({1, 1, 1, 1, 1})), in);
    EXPECT_EQ(repairUnstableTerminalHeardDuplicate(in, QStringLiteral("I see the dog"),
                                                   heardReviewTimeline({1, 1, 1, 1, 0})),
              in);
}

const AppLocalizations& textsIn(bool german) {
    static const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    static const auto de = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    return german ? *de : *en;
}

TEST(StressTooltips, HintsLinesAndJoining) {
    const AppLocalizations& en = textsIn(false);
    EXPECT_EQ(stressTooltipHint(en, "kæt", "ˈkæt"), QStringLiteral("stress on /æ/"));
    EXPECT_EQ(stressTooltipHint(en, "ˈəbaʊt", "əˈbaʊt"), QStringLiteral("stress on /a/ — you stressed /ə/"));
    EXPECT_EQ(stressTooltipHint(en, "əˈbaʊt", "əˈbaʊt"), QString());
    EXPECT_EQ(stressTooltipHint(en, "ˈkæt", "kæt"), QString());  // nothing expected
    // The same hints in German.
    const AppLocalizations& de = textsIn(true);
    EXPECT_EQ(stressTooltipHint(de, "kæt", "ˈkæt"), QStringLiteral("Betonung auf /æ/"));
    EXPECT_EQ(stressTooltipHint(de, "ˈəbaʊt", "əˈbaʊt"),
              QStringLiteral("Betonung auf /a/ – du hast /ə/ betont"));

    StressMarker m;
    m.expectedStressOrthoIndex = 0;
    m.actualStressOrthoIndex = 1;
    EXPECT_EQ(stressMarkerTooltip(en, m),
              QStringLiteral("·: expected stress on vowel 1 · you stressed vowel 2"));
    EXPECT_EQ(stressMarkerTooltip(de, m),
              QStringLiteral("·: Betonung auf Vokal 1 erwartet · du hast Vokal 2 betont"));

    EXPECT_EQ(appendTooltip("", "b"), QStringLiteral("b"));
    EXPECT_EQ(appendTooltip("a", ""), QStringLiteral("a"));
    EXPECT_EQ(appendTooltip("a — b", "b"), QStringLiteral("a — b"));
    EXPECT_EQ(appendTooltip("a", "b"), QStringLiteral("a — b"));
}

nlohmann::json marker(int word, int expected, int actual, const char* text = "cat") {
    return {{"word_index", word},
            {"word", text},
            {"expected_ipa", "ˈkæt"},
            {"expected_phoneme_index", 0},
            {"actual_phoneme_index", 1},
            {"expected_stress_ortho_index", expected},
            {"actual_stress_ortho_index", actual}};
}

TEST(StressMarkers, ReadingSkipsUnreadableAndRejectsWrongTypes) {
    const nlohmann::json list = {42, {{"word_index", 1}}, marker(0, 1, 2), marker(1, 0, 0)};
    EXPECT_EQ(firstStressMarker(list)->expectedStressOrthoIndex, 1);
    EXPECT_EQ(stressMarkersFromTopLevel(list).size(), 2);
    EXPECT_FALSE(firstStressMarker(nlohmann::json::object()).has_value());
    EXPECT_TRUE(stressMarkersFromTopLevel("x").isEmpty());

    nlohmann::json bad = marker(0, 1, 2);
    bad["expected_stress_ortho_index"] = "one";
    EXPECT_ANY_THROW(firstStressMarker(nlohmann::json::array({bad})));
}

TEST(StressMarkers, TopLevelMarkersTouchOnlyTheirWord) {
    QStringList ws = words("a cat");
    std::vector<std::optional<viz::PhoSegKind>> kinds{std::nullopt, viz::PhoSegKind::off};
    QStringList tooltips{"", "cat: expected /kæt/"};
    QStringList expected{"", ""};
    OptionalIndexes expIdx(2), spoken(2);
    const auto m0 = *StressMarker::fromJson(marker(1, 0, 1));
    const auto m1 = *StressMarker::fromJson(marker(7, 0, 1));  // outside the words
    applyTopLevelStressMarkers(textsIn(false), {m0, m0, m1}, {ws, kinds, tooltips, expected, expIdx, spoken});
    EXPECT_EQ(kinds[0], std::nullopt);
    EXPECT_EQ(kinds[1], viz::PhoSegKind::off);  // a verdict is kept
    EXPECT_EQ(expected[1], QStringLiteral("ˈkæt"));
    EXPECT_EQ(expIdx[1], 0);
    EXPECT_EQ(spoken[1], 1);
    // Two markers of one word with the same line add it once.
    EXPECT_EQ(tooltips[1],
              QStringLiteral("cat: expected /kæt/ — cat: expected stress on vowel 1 · you stressed vowel 2"));
}

TEST(StressMarkers, IndexesOntoTheScript) {
    const auto a = *StressMarker::fromJson(marker(1, 2, 0));
    const auto b = *StressMarker::fromJson(marker(1, 3, 0));
    const auto out = *StressMarker::fromJson(marker(5, 1, 0));
    EXPECT_EQ(scriptStressIndexes(3, {a, b, out}), (OptionalIndexes{std::nullopt, 3, std::nullopt}));
    EXPECT_EQ(projectStressIndexes({4, 5}, OptionalIndexes{1, std::nullopt, 9}, 4),
              (OptionalIndexes{5, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(projectStressIndexes({4}, std::nullopt, 2), OptionalIndexes(2));
}

}  // namespace
}  // namespace tarvello::app
