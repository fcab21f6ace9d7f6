/*
 * Checks the plain functions behind the sounds screens: which lenses a language gets, how sounds
 * are grouped, sorted and labelled, and the geometry of tiles, trends and bars. No screen or
 * database is involved; inputs are small literals and most expectations sit in case tables. The
 * helpers build entries from a symbol and reduce results to lists of keys or symbols, so one
 * comparison covers both content and order. The only shared state is the language registry, loaded
 * once before the first test.
 */
#include <gtest/gtest.h>

#include "data/language_registry.hpp"
#include "l10n/localization.hpp"
#include "screens/sounds/sounds_model.hpp"

namespace tarvello::app {
namespace {

// The setup is static, so the registry is loaded once for the suite and not per test. It blocks
// without running an event loop.
class SoundsModelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LanguageRegistry::ensureLoaded().waitForFinished(); }
};

// Only symbol and section vary. The group id stays "plosives" even for entries placed in "Vowels",
// so tests must tell sections apart by the section text.
PhonemeInventoryEntry entry(const QString& symbol, const QString& section = QStringLiteral("Plosives")) {
    return {symbol, QStringLiteral("plosives"), section, QStringLiteral("voiceless"), symbol};
}

QStringList symbols(const QList<PhonemeInventoryEntry>& entries) {
    QStringList out;
    for (const auto& e : entries) out << e.symbol;
    return out;
}

QStringList keys(const QList<SoundLensSection>& sections) {
    QStringList out;
    for (const auto& s : sections) out << s.key;
    return out;
}

TEST_F(SoundsModelTest, LensesDependOnTheLanguageAndTheControlNeverListsMouthPosition) {
    using L = SoundLensId;
    // List equality makes the order part of the check. Mouth position comes last in each list, and
    // lensControlLenses is what drops it for the control.
    EXPECT_EQ(soundLensesFor("zh-CN"),
              (QList<L>{L::pinyinRole, L::pinyinChart, L::articulation, L::progress, L::mouthPosition}));
    EXPECT_EQ(soundLensesFor("ja-JP"),
              (QList<L>{L::articulation, L::kanaChart, L::pitchAccent, L::progress, L::mouthPosition}));
    EXPECT_EQ(soundLensesFor("en-US"), (QList<L>{L::articulation, L::progress, L::mouthPosition}));
    for (const char* language : {"zh-CN", "ja-JP", "en-US", "fr-FR"})
        EXPECT_FALSE(lensControlLenses(soundLensesFor(language)).contains(L::mouthPosition)) << language;
}

TEST_F(SoundsModelTest, ProgressBandsAndSortingKeepSoundsInTheirSections) {
    const QList<PhonemeInventoryEntry> entries{entry("a"), entry("b"), entry("c"),
                                               entry("d"), entry("e"), entry("f")};
    // Counts sit on the band edges: 20 is "Needs work" while 19 is "Close", and 6 is "Close" while
    // 5 is "Solid". "d" has a stored 0 and "e" has no entry at all; both must count as no slips.
    const SlipCounts slips{{"a", 20}, {"b", 19}, {"c", 5}, {"d", 0}, {"f", 6}};
    const auto sections = groupBySoundLens(SoundLensId::progress, entries, slips);
    ASSERT_EQ(keys(sections), (QStringList{"Needs work", "Close", "Solid", "No slips yet"}));
    EXPECT_EQ(symbols(sections[0].entries), QStringList{"a"});
    EXPECT_EQ(symbols(sections[1].entries), (QStringList{"b", "f"}));
    EXPECT_EQ(symbols(sections[2].entries), QStringList{"c"});
    EXPECT_EQ(symbols(sections[3].entries), (QStringList{"d", "e"}));  // 0 and absent

    // With sorting on, "b" (19) comes before "f" (6), and the bands themselves do not move.
    const auto sorted = visibleSoundSections(sections, std::nullopt, true, slips);
    EXPECT_EQ(symbols(sorted[1].entries), (QStringList{"b", "f"}));
    const QList<PhonemeInventoryEntry> mixed{entry("p"), entry("t"), entry("k"), entry("i", "Vowels"),
                                             entry("u", "Vowels")};
    // A sort across sections would give k (9), u (4), t (3). Sorting inside each section gives k,
    // t, p and u, i instead, with sounds that have no count last.
    const SlipCounts more{{"k", 9}, {"t", 3}, {"u", 4}};
    const auto bySection = visibleSoundSections(groupBySoundLens(SoundLensId::articulation, mixed, more),
                                                std::nullopt, true, more);
    ASSERT_EQ(keys(bySection), (QStringList{"Plosives", "Vowels"}));
    EXPECT_EQ(symbols(bySection[0].entries), (QStringList{"k", "t", "p"}));
    EXPECT_EQ(symbols(bySection[1].entries), (QStringList{"u", "i"}));
    // A filter narrows to its section; a key no section has shows them all.
    EXPECT_EQ(keys(visibleSoundSections(bySection, QStringLiteral("Vowels"), false, more)),
              QStringList{"Vowels"});
    EXPECT_EQ(keys(visibleSoundSections(bySection, QStringLiteral("Tones"), false, more)),
              (QStringList{"Plosives", "Vowels"}));
}

TEST_F(SoundsModelTest, PinyinLensesGroupTonesInitialsAndFinalsAndLabelTheRoles) {
    // ŋ is a consonant but only ends syllables in Mandarin, so it belongs to the finals. The input
    // is mixed on purpose: sections come out as tones, initials, finals, and entries keep their
    // input order inside each.
    const QList<PhonemeInventoryEntry> entries{entry("a"), entry("tɕ"), entry("˥"), entry("ʂ"), entry("ŋ")};
    const auto sections = groupBySoundLens(SoundLensId::pinyinRole, entries, {});
    ASSERT_EQ(keys(sections), (QStringList{"Tones", "Initials", "Finals"}));
    EXPECT_EQ(symbols(sections[1].entries), (QStringList{"tɕ", "ʂ"}));
    EXPECT_EQ(symbols(sections[2].entries), (QStringList{"a", "ŋ"}));
    // A sound without a pinyin role, such as θ, gives nullopt and not an empty label.
    const std::pair<const char*, std::optional<QString>> labels[] = {
        {"tɕ", "j"},   {"ʈʂʰ", "ch"}, {"ɻ̩", "i after zh/ch/sh/r"},
        {"˨˩˦", "mǎ"}, {"ŋ", "-ng"},  {"θ", std::nullopt}};
    for (const auto& [symbol, label] : labels)
        EXPECT_EQ(pinyinRoleLabel(QString::fromUtf8(symbol)), label) << symbol;
}

TEST_F(SoundsModelTest, ProgressSectionsKeepTheirOrderWhateverTheInventoryOrder) {
    // One sound per band: 25, 7, 3 and, for "o", no count. Sections created in the order of first
    // appearance would come out reversed for the second list, so this catches any dependence on
    // the inventory order.
    const SlipCounts slips{{"ʁ", 25}, {"y", 7}, {"e", 3}};
    for (const QStringList& order : {QStringList{"ʁ", "y", "e", "o"}, QStringList{"o", "e", "y", "ʁ"},
                                     QStringList{"y", "o", "ʁ", "e"}}) {
        QList<PhonemeInventoryEntry> entries;
        for (const QString& s : order) entries << entry(s);
        const auto sections = groupBySoundLens(SoundLensId::progress, entries, slips);
        ASSERT_EQ(keys(sections), (QStringList{"Needs work", "Close", "Solid", "No slips yet"}))
            << order.join(",").toStdString();
        EXPECT_EQ(symbols(sections[0].entries), QStringList{"ʁ"});
        EXPECT_EQ(symbols(sections[1].entries), QStringList{"y"});
        EXPECT_EQ(symbols(sections[2].entries), QStringList{"e"});
        EXPECT_EQ(symbols(sections[3].entries), QStringList{"o"});
    }
}

TEST_F(SoundsModelTest, LensesAndSectionsHaveTheirOwnTitles) {
    const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const std::pair<SoundLensId, const char*> lenses[] = {
        {SoundLensId::pinyinRole, "Pinyin roles"},    {SoundLensId::pinyinChart, "Pinyin chart"},
        {SoundLensId::pitchAccent, "Pitch patterns"}, {SoundLensId::kanaChart, "Kana chart"},
        {SoundLensId::progress, "Progress"},          {SoundLensId::mouthPosition, "Mouth position"},
    };
    for (const auto& [lens, title] : lenses)
        EXPECT_EQ(localizedLensTitle(*texts, lens), QString::fromUtf8(title));
    // The left side is the internal key that grouping and filtering work with, the right side the
    // text shown. They may be equal, as for "Tones", or differ, as for "KanaDakuten", so a key
    // must not be used as a title.
    const std::pair<const char*, const char*> sections[] = {
        {"Tones", "Tones"},
        {"Initials", "Initials"},
        {"Finals", "Finals"},
        {"KanaDakuten", "Voiced · dakuten"},
        {"KanaYoon", "Contracted · yōon"},
        {"Needs work", "Needs work"},
    };
    for (const auto& [key, title] : sections)
        EXPECT_EQ(localizedLensSectionTitle(*texts, QString::fromUtf8(key)), QString::fromUtf8(title)) << key;
    // Every catalogue names the kana chart lens apart from the kana exercise.
    for (const char* tag : {"de", "ja", "zh", "lt"}) {
        const auto other = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(tag)));
        EXPECT_FALSE(localizedLensTitle(*other, SoundLensId::kanaChart).isEmpty()) << tag;
    }
}

TEST_F(SoundsModelTest, TileGridFollowsTheWidth) {
    struct Case {
        double width;
        double gap;
        int columns;
        double tile;
        int height;
    };
    // The tile width is what remains after the gaps, shared by the columns: (1100 - 3 * 12) / 4 =
    // 266 and (400 - 8) / 2 = 196. The height follows no single rule of width or columns alone:
    // 400 gives 68 and 1400 gives 124, while 300 with its one column stays at 100.
    const Case cases[] = {
        {1100, 12, 4, 266, 100}, {1000, 12, 3, (1000 - 24) / 3.0, 100},
        {520, 12, 2, 254, 100},  {400, 8, 2, 196, 68},
        {300, 8, 1, 300, 100},   {1400, 12, 4, 341, 124},
    };
    for (const Case& c : cases) {
        // Adds the width to each failure message, since the four checks do not name their case.
        SCOPED_TRACE(c.width);
        const SoundTileGrid g = soundTileGridFor(c.width);
        EXPECT_DOUBLE_EQ(g.gap, c.gap);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_DOUBLE_EQ(g.tileWidth, c.tile);
        EXPECT_EQ(g.tileHeight, c.height);
    }
}

TEST_F(SoundsModelTest, TrendPointsSpanTheBoxAndFlatTrendsSitAtHalfHeight) {
    const std::vector<qint64> rising{0, 2, 4};
    // Points are spread evenly over the width, and values run from zero to the peak with 2 px kept
    // free above and below: y = 18 - 16 * value / peak, so 2 of 4 lands on 10.
    EXPECT_EQ(soundTrendPoints(&rising, {100, 20}), (QList<QPointF>{{0, 18}, {50, 10}, {100, 2}}));
    const std::vector<qint64> one{3};
    // A lone value is its own peak, so it sits at the top, at x = 0; there is no second point to
    // divide the width by.
    EXPECT_EQ(soundTrendPoints(&one, {100, 20}), (QList<QPointF>{{0, 2}}));
    // With a peak of zero there is nothing to scale by, so the line goes to the middle of the box.
    const std::vector<qint64> zeros(7, 0);
    for (const QPointF& p : soundTrendPoints(&zeros, {60, 20})) EXPECT_DOUBLE_EQ(p.y(), 10);
    // Null is allowed and means no trend: two points, giving a flat line across the middle.
    EXPECT_EQ(soundTrendPoints(nullptr, {100, 20}), (QList<QPointF>{{0, 10}, {100, 10}}));
}

TEST_F(SoundsModelTest, SlipBarsScaleToThePeakAndOnlyTheLastPeakIsRed) {
    struct Case {
        std::vector<qint64> days;
        std::vector<double> heights;
        int red;  // -1: none
    };
    // Height is 2 + 52 * count / peak: with a peak of 5, a 2 gives 22.8 and a 1 gives 12.4. A zero
    // keeps a 2 px stub. The peak occurs on days 3 and 5 and only day 5 is red; a week of zeros
    // has no red bar, and no days give no bars.
    const Case cases[] = {
        {{0, 2, 0, 5, 1, 5, 0}, {2, 22.8, 2, 54, 12.4, 54, 2}, 5},
        {{0, 0, 0, 0, 0, 0, 0}, {2, 2, 2, 2, 2, 2, 2}, -1},
        {{3}, {54}, 0},
        {{}, {}, -1},
    };
    for (const Case& c : cases) {
        const auto bars = slipBarsFor(c.days);
        // Must be an ASSERT: the loop indexes heights by the number of bars, so it may not run
        // when the sizes differ.
        ASSERT_EQ(bars.size(), c.heights.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_NEAR(bars[i].height, c.heights[i], 1e-9) << i;
            EXPECT_EQ(bars[i].red, static_cast<int>(i) == c.red) << i;
        }
    }
}

TEST_F(SoundsModelTest, StarterLabelsStopAtTheFifthInTheCataloguesLanguage) {
    struct Case {
        const char* locale;
        int index;
        const char* kind;
        const char* duration;
    };
    // Indexes start at 0, so 4 is the fifth starter. Index 6 must give the same "REVIEW" and "3
    // min" as index 4, which shows that later indexes are held at the fifth.
    const Case cases[] = {
        {"en", 0, "PAIR", "30 sec"},  {"en", 1, "TWISTER", "1 min"},        {"en", 4, "REVIEW", "3 min"},
        {"en", 6, "REVIEW", "3 min"}, {"de", 1, "ZUNGENBRECHER", "1 Min."}, {"de", 0, "PAAR", "30 Sek."},
        {"ja", 3, "会話", "2分"}};
    for (const Case& c : cases) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(c.locale)));
        EXPECT_EQ(starterKindLabel(*texts, c.index), QString::fromUtf8(c.kind)) << c.locale << c.index;
        EXPECT_EQ(starterDurationLabel(*texts, c.index), QString::fromUtf8(c.duration))
            << c.locale << c.index;
    }
}

TEST_F(SoundsModelTest, VowelNormalisationFindsOnePointAndRolesFollowMembership) {
    const auto first = ipaVowelChartPointFor(QStringLiteral("ɜ"));
    ASSERT_TRUE(first);
    // R-coloured forms, the length mark and both stress marks must all lead to the point of plain
    // ɜ.
    for (const char* form : {"ɚ", "ɝ", "ɜː", "ˈɜ", "ˌɜ"}) {
        const auto p = ipaVowelChartPointFor(QString::fromUtf8(form));
        ASSERT_TRUE(p) << form;
        EXPECT_EQ(p->symbol, first->symbol) << form;
    }
    using M = IpaVowelChartMembership;
    using R = ChartExampleRole;
    EXPECT_EQ(chartExampleRoles(M::l1Only, "en-US", "fr-FR"), QList<R>{R::l1});
    EXPECT_EQ(chartExampleRoles(M::l2Only, "en-US", "fr-FR"), QList<R>{R::target});
    // A shared vowel gets an example for each language, the learner's own first. When both codes
    // are the same, as in the next check, only the target role is left, so the example is not
    // offered twice.
    EXPECT_EQ(chartExampleRoles(M::shared, "en-US", "fr-FR"), (QList<R>{R::l1, R::target}));
    EXPECT_EQ(chartExampleRoles(M::shared, "fr-FR", "fr-FR"), QList<R>{R::target});
}

}  // namespace
}  // namespace tarvello::app
