/*
 * Checks how language tags turn into ASR codes, first with a small table written to disk, then
 * with tables that cannot be used, and last with the table the program loads itself. The first two
 * tests pass their Table to asrCode explicitly, so they do not depend on the shipped data. The
 * last one goes through table() and asrLanguageCode and fails when that data cannot be loaded.
 */
#include "core/language_registry.hpp"
#include "testsupport/test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvello::asrd::AsrdLanguageRegistry {
namespace {
namespace fs = std::filesystem;

fs::path writeTable(const std::string& name, const std::string& json) {
    // Static, so both tests write into one folder that outlives each call; a local one could be
    // gone before loadTable reads the path.
    static const tarvello::testing::TempFolder folder("asrd-langs");
    const fs::path p = folder / name;
    std::ofstream(p) << json;
    return p;
}

TEST(LanguageRegistry, AsrCodeTable) {
    const Table table = loadTable(writeTable("asrd-langs-ok.json", R"({
      "fallback": {"asr": "xx"},
      "languages": [
        {"canonical": "pt-BR", "asr": "pt", "aliases": ["pt_BR", "br"]},
        {"canonical": "nb-NO", "asr": "no", "aliases": ["nb", "nn"]},
        {"canonical": "en-US", "asr": "en", "aliases": []}
      ], "extra": 1})"));
    struct Case {
        const char* tag;
        const char* asr;
    };
    // Case and "_" against "-" make no difference. An unlisted tag gives its first non-empty part,
    // so "de-AT" gives "de" and "-fr" gives "fr". Only a tag with no parts reaches the table's
    // "xx"; an empty tag gives "en" instead.
    const Case cases[] = {
        {"pt_BR", "pt"},      {"PT-br", "pt"}, {"nb", "no"},  {"NN", "no"},    {"en-US", "en"},
        {"  en_US \n", "en"}, {"EN-US", "en"}, {"", "en"},    {"de-AT", "de"}, {"zh-Hant-TW", "zh"},
        {"-", "xx"},          {"---", "xx"},   {"-fr", "fr"},
    };
    for (const auto& c : cases) EXPECT_EQ(asrCode(c.tag, table), c.asr) << c.tag;
}

TEST(LanguageRegistry, BrokenOrMissingTableFallsBack) {
    // The second entry has no aliases. That one fault discards the whole file, including the good
    // fr-FR entry and the "de" fallback.
    const fs::path missingAliases = writeTable("asrd-langs-bad.json", R"({"fallback":{"asr":"de"},
      "languages":[{"canonical":"fr-FR","asr":"fr","aliases":[]},{"canonical":"ja-JP","asr":"ja"}]})");
    for (const fs::path& p : {missingAliases, fs::path("/nonexistent/languages.json")}) {
        const Table t = loadTable(p);
        EXPECT_EQ(t.fallbackAsr, "en");
        EXPECT_TRUE(t.languages.empty());
        // The table is empty here, so "fr" comes from the tag itself.
        EXPECT_EQ(asrCode("fr-FR", t), "fr");
        EXPECT_EQ(asrCode("", t), "en");
        EXPECT_EQ(asrCode("-", t), "en");
    }
}

TEST(LanguageRegistry, ShippedTableLoads) {
    EXPECT_FALSE(table().languages.empty());
    EXPECT_EQ(asrLanguageCode("nb-NO"), "no");
    EXPECT_EQ(asrLanguageCode("pt_BR"), "pt");
    EXPECT_EQ(asrLanguageCode("en-GB"), "en");
}

}  // namespace
}  // namespace tarvello::asrd::AsrdLanguageRegistry
