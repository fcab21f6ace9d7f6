#include <gtest/gtest.h>

#include "data/phoneme_definition.hpp"
#include "data/target_accent.hpp"
#include "data/tests/registry_fixture.hpp"

using namespace tarvello::app;

namespace {

// A registry with one English entry, to vary the default accent and the spelling.
LanguageRegistry englishRegistry(const char* canonical, const char* defaultAccent) {
    return LanguageRegistry::parse(
        QStringLiteral(R"({"languages":[{"canonical":"%1","stage":"supported","family":"en",
        "espeak":"en-us","asr":"en","displayName":"English","defaultAccent":"%2","aliases":[]}]})")
            .arg(QString::fromLatin1(canonical), QString::fromLatin1(defaultAccent))
            .toUtf8());
}

QString idOf(const std::optional<TargetAccentProfile>& profile) {
    return profile ? profile->id + QLatin1Char('@') + profile->languageCode : QStringLiteral("none");
}

}  // namespace

TEST(TargetAccentTable, RowsAndPhonemeSets) {
    const auto& rows = targetAccentProfiles();
    ASSERT_EQ(rows.size(), 38);
    EXPECT_EQ(rows[0].id, QStringLiteral("ga"));
    EXPECT_EQ(rows[0].phonemes.size(), 25 + 17);
    EXPECT_EQ(rows[1].phonemes, rows[0].phonemes);
    EXPECT_EQ(rows[2].phonemes.size(), 25 + 25);
    EXPECT_EQ(rows[3].phonemes.size(), 25 + 26);
    EXPECT_EQ(rows[10].phonemes.size(), 45);
    EXPECT_EQ(rows[11].phonemes.size(), 46);
    EXPECT_EQ(rows[11].phonemes.indexOf(QStringLiteral("r")),
              rows[11].phonemes.indexOf(QStringLiteral("ʁ")) + 1);
    EXPECT_EQ(rows[13].phonemes.size(), 43);
    EXPECT_EQ(rows[14].phonemes.size(), 45);
    EXPECT_EQ(rows[16].phonemes.size(), 37);
    EXPECT_EQ(rows[17].phonemes.size(), 38);
    EXPECT_EQ(rows[20].phonemes.size(), 47);
    EXPECT_EQ(rows[21].phonemes, rows[20].phonemes);
    EXPECT_EQ(rows[22].phonemes.size(), 32);
    EXPECT_EQ(rows[37].aliases, (QStringList{QStringLiteral("uk"), QStringLiteral("ukrainian")}));

    // Table sets follow the definition table; Mexican Spanish drops θ only.
    EXPECT_EQ(rows[6].phonemes.size(), 31);
    EXPECT_EQ(rows[7].phonemes.size(), 30);
    QStringList spain = rows[6].phonemes;
    spain.removeAll(QStringLiteral("θ"));
    EXPECT_EQ(rows[7].phonemes, spain);
    EXPECT_EQ(rows[4].phonemes.size(), 36);
    EXPECT_EQ(rows[35].phonemes.size(), 45);

    // Business American carries three aliases of its own.
    EXPECT_EQ(rows[1].aliases.size(), 3);
    for (const QString& alias : rows[1].aliases) {
        EXPECT_EQ(alias, alias.toLower());
        EXPECT_FALSE(rows[0].aliases.contains(alias));
    }
    for (const auto& row : rows) {
        for (const QString& symbol : row.phonemes) {
            EXPECT_FALSE(symbol.contains(QChar(0x0261))) << row.id.toStdString();
        }
    }
}

class TargetAccentLookup : public testsupport::RegistryTest {};

TEST_F(TargetAccentLookup, ResolvesByIdAliasAndDefault) {
    const auto en = englishRegistry("en-US", "ga");
    EXPECT_EQ(idOf(targetAccentProfileFor(en, QStringLiteral("en-US"), std::nullopt)),
              QStringLiteral("ga@en-US"));
    EXPECT_EQ(idOf(targetAccentProfileFor(en, QStringLiteral("en-US"), QStringLiteral("american"))),
              QStringLiteral("ga@en-US"));
    EXPECT_EQ(idOf(targetAccentProfileFor(en, QStringLiteral("en-US"), QStringLiteral("business-us"))),
              QStringLiteral("business-us@en-US"));
    EXPECT_EQ(idOf(targetAccentProfileFor(en, QStringLiteral("en-US"), QStringLiteral("rp"))),
              QStringLiteral("ga@en-US"));
    EXPECT_EQ(idOf(targetAccentProfileFor(en, QStringLiteral("en-US"), QStringLiteral("GA"))),
              QStringLiteral("ga@en-US"));
    EXPECT_EQ(idOf(targetAccentProfileFor(en, QStringLiteral("en-US"), QStringLiteral("  ga "))),
              QStringLiteral("ga@en-US"));

    // A default accent that names no row of the language ends at the first row.
    const auto standard = englishRegistry("en-US", "business-us");
    EXPECT_EQ(idOf(targetAccentProfileFor(standard, QStringLiteral("en-US"), QStringLiteral("nope"))),
              QStringLiteral("business-us@en-US"));
    const auto odd = englishRegistry("en-US", "standard");
    EXPECT_EQ(idOf(targetAccentProfileFor(odd, QStringLiteral("en-US"), std::nullopt)),
              QStringLiteral("ga@en-US"));

    // The canonical is compared exactly: a lower-case spelling gives English no rows.
    const auto lower = englishRegistry("en-us", "ga");
    EXPECT_TRUE(targetAccentProfilesForLanguage(lower, QStringLiteral("en-US")).isEmpty());
    EXPECT_EQ(targetAccentProfileFor(lower, QStringLiteral("en-US"), std::nullopt), std::nullopt);
}

TEST_F(TargetAccentLookup, BundledRegistryRowsAndAvailability) {
    const auto tw = targetAccentProfilesForLanguage(QStringLiteral("zh-TW"));
    ASSERT_EQ(tw.size(), 1);
    EXPECT_EQ(tw[0].id, QStringLiteral("mandarin"));
    EXPECT_EQ(tw[0].phonemes, targetAccentProfiles()[20].phonemes);

    EXPECT_EQ(idOf(targetAccentProfileFor(QStringLiteral("uk-UA"), QStringLiteral("uk"))),
              QStringLiteral("standard@uk-UA"));
    EXPECT_EQ(idOf(targetAccentProfileFor(QStringLiteral("en-GB"), QStringLiteral("uk"))),
              QStringLiteral("rp@en-GB"));
    EXPECT_EQ(idOf(targetAccentProfileFor(QStringLiteral("pt_br"), std::nullopt)),
              QStringLiteral("brazilian@pt-BR"));
    EXPECT_EQ(defaultAccentForLanguage(QStringLiteral("es-MX")), QStringLiteral("mexican"));
    EXPECT_EQ(defaultAccentForLanguage(QStringLiteral("xx-YY")), QStringLiteral("standard"));

    // Every language's default accent names one of its rows.
    for (const LanguageEntry& entry : LanguageRegistry::instance().entries) {
        const auto rows = targetAccentProfilesForLanguage(entry.canonical);
        ASSERT_FALSE(rows.isEmpty()) << entry.canonical.toStdString();
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& r) {
            return r.id == entry.defaultAccent;
        })) << entry.canonical.toStdString();
    }

    const QString us = QStringLiteral("en-US");
    EXPECT_FALSE(isAccentAvailableForLanguage(us, QStringLiteral("standard")));
    EXPECT_TRUE(isAccentAvailableForLanguage(us, QStringLiteral("ga")));
    EXPECT_TRUE(isAccentAvailableForLanguage(us, QStringLiteral("american")));
    EXPECT_FALSE(isAccentAvailableForLanguage(us, QStringLiteral(" ga ")));
    EXPECT_TRUE(isAccentAvailableForLanguage(QStringLiteral("xx-YY"), QStringLiteral("standard")));
    EXPECT_FALSE(isAccentAvailableForLanguage(QStringLiteral("xx-YY"), QStringLiteral("ga")));
}
