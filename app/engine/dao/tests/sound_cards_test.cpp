/*
 * Checks how accents stored as rows of token and IPA are turned into figures per sound. The first
 * test covers the scan that cuts an IPA text into the symbols of a language. The others seed rows
 * through the fixture's addAccent, build an ErrorLibrary on the same database and compare its
 * sound card, trends and counts. Ages are counted back from the fixture's time, so each expected
 * list depends on which UTC day a row falls on.
 */
#include "aggregates_fixture.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/sound_card_inventory.hpp"

namespace tarvello::app::testing {
namespace {

using SoundCardsTest = AggregatesTest;
const std::optional<std::string> kEn = std::string("en-US");
const std::string kTheta = "\u03B8";

std::vector<std::string> scan(const char16_t* ipa, const std::optional<QString>& code) {
    std::vector<std::string> out;
    for (const QString& s : soundCardPhonemesInIpa(QString::fromUtf16(ipa), code))
        out.push_back(s.toStdString());
    return out;
}

TEST_F(SoundCardsTest, TheScanPrefersLongerSymbolsOfTheLanguagesInventory) {
    EXPECT_EQ(soundCardLocales().size(), 37u);
    EXPECT_EQ(soundCardLocales().front(), QStringLiteral("ar-EG"));
    EXPECT_EQ(soundCardLocales().back(), QStringLiteral("zh-TW"));
    const std::string tieC = "t\u0361\u0255";
    const struct {
        const char16_t* ipa;
        std::optional<QString> code;
        std::vector<std::string> symbols;
    } cases[] = {
        {u"t\u0361\u0255as", QStringLiteral("ru-RU"), {tieC, "a", "s"}},
        // Russian extras: also for a code that resolves to ru-RU, and with no code (every symbol);
        // a code that is not itself a locale also gets the family table's first symbol.
        {u"t\u0361\u0255as", QStringLiteral("ru"), {tieC, "a", "s", "t"}},
        {u"t\u0361\u0255as", std::nullopt, {tieC, "a", "s", "t"}},
        {u"t\u0361\u0255as", QStringLiteral("en-US"), {"t", "s"}},
        {u"\u0298r", QStringLiteral("en-US"), {}},
        {u"\u0298r", QStringLiteral("en"), {"r"}},
        {u"\u03B8\u026A\u03B8", QStringLiteral("en-US"), {kTheta, "\u026A"}},
        {u"", std::nullopt, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan(c.ipa, c.code), c.symbols) << QString::fromUtf16(c.ipa).toStdString() << " "
                                                  << c.code.value_or(QStringLiteral("-")).toStdString();
}

// Ages up to nine hours must share today's UTC day, and an age of 6 days 23 hours must fall before
// the seven days. Both hold only while the fixture's time of day is from 09:00 up to 23:00 UTC.
TEST_F(SoundCardsTest, ACardSumsItsWordsAndItsLastSevenUtcDays) {
    for (int i = 0; i < 10; ++i)
        addAccent("think", i == 0 ? "\u03B8\u026A\u014Bk" : "\u03B8\u026Ank", i * kHourMs);
    const char* others[] = {"w1", "w2", "w3", "w4", "w5", "w6"};
    for (int n = 1; n <= 6; ++n) addAccent(others[n - 1], "\u03B8\u028C", 2 * kDayMs, n);
    addAccent("edge", "\u03B8", 6 * kDayMs + 23 * kHourMs);  // inside 30 days, on a UTC day before the seven
    addAccent("six", "\u03B8", 6 * kDayMs);
    addAccent("ship", "\u0283\u026Ap");
    addAccent("click", "\u0298\u01C0");
    ErrorLibrary lib(db_);

    const SoundCardStats theta = await(lib.querySoundCard(kTheta, kEn, std::nullopt));
    // Ten for think, 1+2+3+4+5+6 = 21 for w1 to w6, then one each for edge and six.
    EXPECT_EQ(theta.total, 10 + 21 + 1 + 1);
    // Oldest day first, today last: six is in slot 0, the 21 from two days ago in slot 4, think in
    // slot 6. The list sums to 32 against a total of 33 because edge counts only in the total.
    EXPECT_EQ(theta.dailyCounts, (std::vector<std::int64_t>{1, 0, 0, 0, 21, 0, 10}));
    // Nine words contain the sound; the card keeps six, highest count first.
    ASSERT_EQ(theta.words.size(), 6u);
    // Both spellings are summed under one token, and the newest row's IPA is shown although the
    // other is more frequent.
    EXPECT_EQ(theta.words[0], (SoundCardWord{"think", "\u03B8\u026A\u014Bk", 10}));
    EXPECT_EQ(theta.words[1].token, "w6");

    EXPECT_EQ(await(lib.querySoundCard("\u0298\u01C0", kEn, std::nullopt)).total, 1);
    // A row without a known symbol is found by its whole IPA only, not by a part of it.
    EXPECT_EQ(await(lib.querySoundCard("\u0298", kEn, std::nullopt)).total, 0);
    EXPECT_EQ(await(lib.querySoundCard("\u0292", kEn, std::nullopt)),
              (SoundCardStats{0, std::vector<std::int64_t>(7, 0), {}}));
}

TEST_F(SoundCardsTest, TrendsAndCountsFileEachRowUnderEverySoundOnce) {
    addAccent("this", "\u00F0\u026As", kHourMs, 2);
    addAccent("sis", "s\u026As", kDayMs);               // s twice: counted once
    addAccent("click", "\u0298\u01C0", kHourMs);        // no symbol: under its IPA
    addAccent("edge", "s", 6 * kDayMs + 23 * kHourMs);  // in the 7-day read, before the seven days
    addAccent("old", "s", 20 * kDayMs, 5);              // only in the 30-day counts
    ErrorLibrary lib(db_);

    const PhonemeTrends trends = await(lib.queryAccentTrendsByPhoneme(kEn, std::nullopt));
    const PhonemeTrends expected{{"\u00F0", {0, 0, 0, 0, 0, 0, 2}},
                                 {"\u026A", {0, 0, 0, 0, 0, 1, 2}},
                                 {"s", {0, 0, 0, 0, 0, 1, 2}},
                                 {"\u0298\u01C0", {0, 0, 0, 0, 0, 0, 1}}};
    EXPECT_EQ(trends, expected);

    const auto counts = await(lib.queryAccentCountsByPhoneme(kEn, std::nullopt));
    // For s: 2 from this, 1 from sis, 1 from edge and 5 from old make 9.
    EXPECT_EQ(counts, (std::map<std::string, std::int64_t>{
                          {"\u00F0", 2}, {"\u026A", 3}, {"s", 9}, {"\u0298\u01C0", 1}}));
}

}  // namespace
}  // namespace tarvello::app::testing
