/*
 * Checks how a language code in loose spelling is turned into a locale, voice, accent, profile and
 * recogniser code, and what comes back when nothing matches. Most tests decode a small JSON text
 * into a LanguageTable and query it, so their answers don't depend on the shipped data. Broken
 * JSON texts are decoded separately to show that they yield an empty table with built-in defaults.
 * The last tests go through the static LanguageRegistry functions and walk the shipped table entry
 * by entry.
 */
#include "phonetics/language_registry.hpp"

#include <gtest/gtest.h>

namespace tarvello::engine {
namespace {

// A small table in the resource's format; the second entry shadows nothing
// because the first match in file order wins.
constexpr const char* kTable = R"({
  "fallback": {"espeak": "fb-voice", "asr": "fb-asr"},
  "languages": [
    {"canonical": "en-US", "family": "en", "espeak": "en-us", "g2pProfileId": "espeak.en-us", "asr": "en",
     "displayName": "English", "defaultAccent": "ga", "aliases": ["american", "Yankee", "en_x"]},
    {"canonical": "en-GB", "family": "en", "espeak": "en-gb", "g2pProfileId": "espeak.en-gb", "asr": "en",
     "displayName": "British", "defaultAccent": "rp", "aliases": ["american", "british"]},
    {"canonical": "pt-BR", "family": "pt", "espeak": "pt-br", "g2pProfileId": "espeak.pt-br", "asr": "pt",
     "displayName": "Portuguese", "defaultAccent": "brazilian", "aliases": []}
  ]
})";

// Decoded on the first call and then shared by the tests as a const object, so no test can change
// what another one sees.
const LanguageTable& table() {
    static const LanguageTable t = LanguageTable::decode(kTable);
    return t;
}

// Each spelling reduces to one lookup key: "  EN-us \n" is trimmed and lower-cased and "en_US"
// gets a hyphen, giving "en-us". The answer is the entry's own spelling, "en-US", not the key.
TEST(LanguageTable, CodeVariantsFindTheirEntry) {
    for (const char* code : {"en_US", "  EN-us \n", "en-US", "en-us", "american"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(table().canonicalLocale(code), "en-US");
        EXPECT_EQ(table().espeakVoice(code), "en-us");
        EXPECT_EQ(table().defaultAccent(code), "ga");
    }
    EXPECT_EQ(table().canonicalLocale("pt_br"), "pt-BR");
    EXPECT_EQ(table().asrCode("PT-BR"), "pt");
}

TEST(LanguageTable, EarlierEntryWinsAndAliasesAreComparedAsWritten) {
    EXPECT_EQ(table().canonicalLocale("british"), "en-GB");
    EXPECT_EQ(table().canonicalLocale("american"), "en-US");
    // Aliases with upper case or "_" can never match a normalised code.
    EXPECT_EQ(table().canonicalLocale("Yankee"), "Yankee");
    // The code normalises to "en-x", which differs from the stored alias "en_x", so the input
    // comes back as an unlisted locale.
    EXPECT_EQ(table().canonicalLocale("en_x"), "en_x");
}

// One input and the answer expected from each of the six lookups, since they don't share a single
// fallback.
struct FallbackCase {
    const char* code;
    const char* canonical;
    const char* family;
    const char* voice;
    const char* accent;
    const char* profile;
    const char* asr;
};

// For " xx_YY " the locale is only trimmed, while the profile uses the normalised "xx-yy" and
// voice, family and recogniser use the part before the hyphen. "-x" has nothing before its hyphen,
// so voice and recogniser come from the table's fallback block. A blank code keeps an empty locale
// but otherwise answers as English.
TEST(LanguageTable, CodesWithoutEntryFallBackPerOperation) {
    const FallbackCase cases[] = {
        {"xx-YY", "xx-YY", "xx", "xx", "standard", "espeak.xx-yy", "xx"},
        {" xx_YY ", "xx_YY", "xx", "xx", "standard", "espeak.xx-yy", "xx"},
        {"-x", "-x", "en", "fb-voice", "standard", "espeak.-x", "fb-asr"},
        {"", "", "en", "en-us", "ga", "espeak.en-us", "en"},
        {" \t ", "", "en", "en-us", "ga", "espeak.en-us", "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(table().canonicalLocale(c.code), c.canonical);
        EXPECT_EQ(table().family(c.code), c.family);
        EXPECT_EQ(table().espeakVoice(c.code), c.voice);
        EXPECT_EQ(table().defaultAccent(c.code), c.accent);
        EXPECT_EQ(table().g2pProfileId(c.code), c.profile);
        EXPECT_EQ(table().asrCode(c.code), c.asr);
    }
}

// Decoding reports no error to the caller: a syntax error, a wrong type or a missing field gives
// an empty table with the defaults "en-us" and "en", even where the text held a usable fallback
// such as "x" and "y".
TEST(LanguageTable, BrokenFilesFallBackWhole) {
    const char* broken[] = {
        "",
        "not json",
        "[]",
        R"({"languages": []})",
        R"({"fallback": {"espeak": "x", "asr": 3}, "languages": []})",
        R"({"fallback": {"espeak": "x", "asr": "y"}, "languages": {}})",
        // One entry without aliases disables every entry.
        R"({"fallback": {"espeak": "x", "asr": "y"}, "languages": [
            {"canonical": "de-DE", "family": "de", "espeak": "de", "g2pProfileId": "p", "asr": "de",
             "displayName": "German", "defaultAccent": "standard", "aliases": []},
            {"canonical": "fr-FR", "family": "fr", "espeak": "fr", "g2pProfileId": "p", "asr": "fr",
             "displayName": "French", "defaultAccent": "standard"}]})",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        const auto t = LanguageTable::decode(text);
        EXPECT_TRUE(t.languages().empty());
        EXPECT_EQ(t.fallbackEspeak(), "en-us");
        EXPECT_EQ(t.fallbackAsr(), "en");
        // With no entries left the voice is the code's first part, "de", and not the fallback
        // voice.
        EXPECT_EQ(t.espeakVoice("de-DE"), "de");
        EXPECT_EQ(t.asrCode("de-DE"), "de");
        EXPECT_EQ(t.g2pProfileId("de-DE"), "espeak.de-de");
        EXPECT_EQ(t.canonicalLocale("de-DE"), "de-DE");
        // The accent "ga" lives in the entry, so without entries even English gets "standard".
        EXPECT_EQ(t.defaultAccent("en-US"), "standard");
    }
}

// A blank code counts as English and so does "eng", but "-en" doesn't, because the language has to
// stand at the front.
TEST(LanguageRegistry, IsEnglishLooksOnlyAtTheCode) {
    for (const char* code : {"en", "EN_gb", "eng", "", "  "})
        EXPECT_TRUE(LanguageRegistry::isEnglish(code)) << code;
    for (const char* code : {"de-DE", "fr", "-en"}) EXPECT_FALSE(LanguageRegistry::isEnglish(code)) << code;
}

// The shipped table: every engine language resolves, and English serves empty codes.
TEST(LanguageRegistry, ShippedTableCoversTheTargetLanguages) {
    // Stops the test here on an empty table, since the loop below would then pass without checking
    // anything.
    ASSERT_FALSE(LanguageRegistry::table().languages().empty());
    EXPECT_EQ(LanguageRegistry::canonicalLocale("en_us"), "en-US");
    EXPECT_EQ(LanguageRegistry::espeakVoice(""), "en-us");
    EXPECT_EQ(LanguageRegistry::family("ja"), "ja");
    EXPECT_EQ(LanguageRegistry::family("zh"), "zh");
    EXPECT_EQ(LanguageRegistry::canonicalLocale("uk"), "uk-UA");
    EXPECT_EQ(LanguageRegistry::espeakVoice("fr"), "fr");
    // Shows that the entry was used: the fallback rule would have answered "nb".
    EXPECT_EQ(LanguageRegistry::asrCode("nb-NO"), "no");
    for (const auto& entry : LanguageRegistry::table().languages()) {
        // The first match wins, so this fails if an earlier entry already claims the same code.
        EXPECT_EQ(LanguageRegistry::canonicalLocale(entry.canonical), entry.canonical);
        for (const auto& alias : entry.aliases) {
            EXPECT_EQ(LanguageTable::normalize(alias), alias) << "alias never matches: " << alias;
        }
    }
}

}  // namespace
}  // namespace tarvello::engine
