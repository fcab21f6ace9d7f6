#include <gtest/gtest.h>

#include <stdexcept>

#include "data/content/syllable_bank.hpp"

namespace tarvello::app {
namespace syllable_bank_test {

QHash<QString, SyllableGrid> parse(const QByteArray& text) {
    return parseSyllableManifest(text);
}

TEST(SyllableBank, KeepsOnlyVerifiedUsableSyllablesWithTheirTextForms) {
    const auto grids = parse(R"({"languages": {"ko-KR": {
        "character": " Mina ", "persona_id": "reader-1", "synthesis_seed": 42.9,
        "grid": {"rows": ["k", "n", "unused"], "extraRows": ["x", "gone"], "columns": ["a", "i", "o"]},
        "syllables": [
          {"status": "verified", "id": 12, "grapheme": "가", "asset": "a/ga.wav", "row": "k", "column": "a",
           "romanization": "ga", "expectedIpa": "ka", "consonant": "k"},
          {"status": "pending", "id": "gi", "grapheme": "기", "asset": "a/gi.wav", "row": "k", "column": "i"},
          {"status": "verified", "id": "", "grapheme": "나", "asset": "a/na.wav", "row": "n"},
          {"status": "verified", "id": "ni", "grapheme": "니", "asset": "a/ni.wav", "row": "n", "column": "i",
           "romanization": null},
          {"status": "verified", "id": "xa", "grapheme": "ㅋ", "asset": "a/x.wav", "row": "x", "column": "a"},
          {"status": "verified", "id": "no-asset", "grapheme": "노", "row": "n"},
          "not an object"
        ]}}})");
    ASSERT_TRUE(grids.contains("ko-KR"));
    const SyllableGrid& g = grids["ko-KR"];
    EXPECT_EQ(g.language, "ko-KR");
    QStringList ids;
    for (const SyllableEntry& e : g.entries) ids << e.id;
    EXPECT_EQ(ids, (QStringList{"12", "ni", "xa"}));  // pending, empty id and no asset dropped
    EXPECT_EQ(g.entries[1].romanization, QString());
    EXPECT_EQ(g.rows, (QStringList{"k", "n"}));  // a row no syllable uses leaves
    EXPECT_EQ(g.extraRows, (QStringList{"x"}));
    EXPECT_EQ(g.columns, (QStringList{"a", "i", "o"}));  // an empty column stays
    EXPECT_EQ(g.promptMetadata.characterName, "Mina");
    EXPECT_EQ(g.promptMetadata.personaId, "reader-1");
    EXPECT_EQ(g.promptMetadata.synthesisSeed, 42);
    ASSERT_NE(g.entryAt("n", "i"), nullptr);
    EXPECT_EQ(g.entryAt("n", "i")->id, "ni");
    EXPECT_EQ(g.entryAt("k", "o"), nullptr);
}

TEST(SyllableBank, PromptMetadataFallsBackAlongItsKeys) {
    const struct {
        const char* json;
        QString character, persona;
        std::optional<qint64> seed;
    } cases[] = {
        {R"({"characterName": "Ana", "persona": " p2 "})", "Ana", "p2", std::nullopt},
        {R"({"character": 7, "personaId": "", "persona": "p3", "synthesisSeed": "9"})", "7", "p3",
         std::nullopt},
        {R"({"personaId": "p1", "persona": "p3", "synthesisSeed": -3.7})", "", "p1", -3},
        {R"([])", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto m = SyllablePromptMetadata::fromJson(nlohmann::json::parse(c.json));
        EXPECT_EQ(m.characterName, c.character) << c.json;
        EXPECT_EQ(m.personaId, c.persona) << c.json;
        EXPECT_EQ(m.synthesisSeed, c.seed) << c.json;
    }
}

TEST(SyllableBank, BrokenManifestsGiveNoGridsWhileWrongTypesFail) {
    const QByteArray lenient[] = {
        "", "not json", "[1, 2]", R"({"languages": null})",
        R"({"languages": {"ja-JP": 3, "ko-KR": {"syllables": []}}})",
        // a wrongly typed grid of a language without verified syllables
        R"({"languages": {"ja-JP": {"grid": 3, "syllables": [{"status": "pending"}]}}})"};
    for (const QByteArray& text : lenient) EXPECT_TRUE(parse(text).isEmpty()) << text.toStdString();
    const QByteArray strict[] = {
        R"({"languages": []})",
        R"({"languages": {"ja-JP": {"syllables": {}}}})",
        R"({"languages": {"ja-JP": {"grid": [], "syllables": [{"status": "verified", "id": "a", "grapheme": "あ", "asset": "x"}]}}})",
        R"({"languages": {"ja-JP": {"grid": {"rows": "a"}, "syllables": [{"status": "verified", "id": "a", "grapheme": "あ", "asset": "x"}]}}})",
    };
    for (const QByteArray& text : strict)
        EXPECT_THROW(parse(text), std::invalid_argument) << text.toStdString();
}

TEST(SyllableBankRepository, ReadsThroughItsLoaderAndFailsOnTypeErrors) {
    int reads = 0;
    SyllableBankRepository repository([&reads](const QString& path) {
        ++reads;
        EXPECT_EQ(path, "assets/syllables/manifest.json");
        return QByteArray(R"({"languages": {"xx-YY": {"syllables": [
            {"status": "verified", "id": "ka", "grapheme": "ka", "asset": "x/ka.wav"}]}}})");
    });
    EXPECT_EQ(repository.load("xx-YY").result().entries.size(), 1);
    EXPECT_TRUE(repository.load("zz-ZZ").result().isEmpty());
    EXPECT_EQ(reads, 2);

    SyllableBankRepository missing(
        [](const QString&) -> QByteArray { throw std::runtime_error("no asset"); });
    EXPECT_TRUE(missing.load("xx-YY").result().isEmpty());

    SyllableBankRepository broken([](const QString&) { return QByteArray(R"({"languages": 1})"); });
    EXPECT_THROW(broken.load("xx-YY").waitForFinished(), std::invalid_argument);
}

}  // namespace syllable_bank_test
}  // namespace tarvello::app
