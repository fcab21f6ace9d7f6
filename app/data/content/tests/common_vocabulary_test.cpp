#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/content/common_vocabulary.hpp"
#include "data/tests/registry_fixture.hpp"

namespace tarvello::app {
namespace common_vocabulary_test {

CommonVocabularyWord word(const QString& ipa, int rank = 1, const QString& text = QStringLiteral("w")) {
    return {text, ipa, rank};
}

TEST(CommonVocabularyPhones, CutsGreedilyAndDropsMarks) {
    const struct {
        QString ipa, target;
        QStringList phones;
    } cases[] = {
        {"ˈˌ 12 ˥˩", "en-US", {}},
        {"tʃiːz", "en-US", {"tʃ", "iː", "z"}},  // the longest candidate first
        {"aːˑ", "fr-FR", {"a"}},                // "fr" alias aː → a; a stray length mark dropped
        {"ˈkæt", "en-US", {"k", "æ", "t"}},
        {"ɡo", "fr-FR", {"g", "o"}},         // the "*" alias
        {"haʔu", "da-DK", {"h", "a", "u"}},  // an alias to "" disappears
        {"mɜ˧˥", "zh-CN", {"m"}},            // Chinese: "ɜ" and tone letters removed
        {"mɜ", "fr-FR", {"m", "ɜ"}},
        {"tʲa", "ru-RU", {"t", "a"}},  // "ʲ" after a symbol is its own, dropped mark
    };
    for (const auto& c : cases)
        EXPECT_EQ(commonVocabularyIpaPhones(c.ipa, c.target), c.phones)
            << c.ipa.toStdString() << " " << c.target.toStdString();
}

TEST(CommonVocabularyDifficulty, LengthClustersForeignSoundsAndSecondaryStress) {
    const struct {
        const char* name;
        QString ipa, native;
        int expected;
    } cases[] = {
        {"stress marks only", "ˈˌ", "en", 0},
        {"only vowels", "aio", "fr", 9},
        {"single consonants", "pata", "fr", 12},
        {"three consonants in a row", "aspla", "fr", 15 + 16},
        {"ten phones cap the length part", "patakatapa", "fr", 30},
        {"a foreign sound counts once", "θaθa", "fr", 12 + 11},
        {"secondary stress", "ˌpata", "fr", 12 + 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commonWordPronunciationDifficulty(word(c.ipa), c.native, "en-US"), c.expected) << c.name;
    // Never above 100.
    EXPECT_EQ(commonWordPronunciationDifficulty(word("ˌθðʃʒθðʃʒθðʃʒθðʃʒ"), "ja", "en-US"), 100);
}

// Without the registry: tests/unloaded_registry_test.cpp.
TEST(CommonVocabularyLocales, TheRegistrysCanonicalCodeDecides) {
    testsupport::loadBundledRegistry();
    EXPECT_EQ(CommonVocabularyRepository::bundleLanguage("EN_us"), QStringLiteral("en-US"));
    EXPECT_EQ(CommonVocabularyRepository::bundleLanguage("en"), QStringLiteral("en-US"));
    EXPECT_EQ(CommonVocabularyRepository::bundleLanguage("zh-mo"), QStringLiteral("zh-TW"));
    EXPECT_EQ(CommonVocabularyRepository::bundleLanguage("es-419"), std::nullopt);  // es-MX has no bundle
    EXPECT_EQ(CommonVocabularyRepository::bundleLanguage(""), std::nullopt);
    EXPECT_FALSE(CommonVocabularyRepository::supports("xx-YY"));
    EXPECT_TRUE(CommonVocabularyRepository::supports("fr-FR"));
}

class CommonVocabularyBundles : public testsupport::RegistryTest {};

QByteArray bundleText(const nlohmann::json& words, int limit = 3) {
    return QByteArray::fromStdString(nlohmann::json{
        {"language", "en-US"},
        {"selection", {{"sourceRankLimit", limit}}},
        {"words", words}}.dump());
}

nlohmann::json row(const char* text, const char* ipa, int rank) {
    return {{"word", text}, {"ipa", ipa}, {"frequencyCount", 0}, {"sourceRank", rank}};
}

TEST_F(CommonVocabularyBundles, RankedOrderMixesFrequencyAndDifficulty) {
    // Equal scores fall back to the source rank, whatever the asset order.
    const QByteArray text =
        bundleText({row("bb", "pa", 3), row("aa", "pa", 2), row("cc", "pa", 1), row("dd", "pa", 2)}, 3);
    int reads = 0;
    CommonVocabularyRepository repository([&](const QString& path) {
        ++reads;
        EXPECT_EQ(path, QStringLiteral("assets/common_vocabulary/common_vocabulary.en-US.json"));
        return text;
    });
    const QList<CommonVocabularyWord> ranked = repository.ranked("fr", "en_US").result();
    QStringList order;
    for (const auto& w : ranked) order << w.word;
    EXPECT_EQ(order, (QStringList{"cc", "aa", "dd", "bb"}));
    EXPECT_TRUE(repository.ranked("fr", "xx").result().isEmpty());
    (void)repository.load("en-US").result();
    EXPECT_EQ(reads, 1);

    // A hard word ranked later can pass an easy one.
    CommonVocabularyRepository hard([](const QString&) {
        return bundleText({row("a", "a", 1), row("strengths", "stɹɛŋkθs", 2)}, 100);
    });
    QStringList hardOrder;
    for (const auto& w : hard.ranked("ja", "en-US").result()) hardOrder << w.word;
    EXPECT_EQ(hardOrder, (QStringList{"strengths", "a"}));
}

TEST_F(CommonVocabularyBundles, AMalformedBundleFailsAndStaysFailed) {
    const QByteArray cases[] = {
        "[]",
        bundleText(nlohmann::json::array({row("a", "a", 1)}))
            .replace("\"sourceRankLimit\":3", "\"sourceRankLimit\":3.5"),
        bundleText({{{"word", "a"}, {"ipa", "a"}, {"sourceRank", 1}}}),
        bundleText({{{"word", "a"}, {"ipa", nullptr}, {"frequencyCount", 0}, {"sourceRank", 1}}}),
        bundleText({"a"}),
        QByteArray("{\"language\": \"en-US\", \"selection\": {\"sourceRankLimit\": 1}, \"words\": "
                   "[{\"word\": \"\xff\"}]}"),
    };
    for (const QByteArray& text : cases) {
        int reads = 0;
        CommonVocabularyRepository repository([&](const QString&) {
            ++reads;
            return text;
        });
        EXPECT_ANY_THROW(repository.load("en-US").waitForFinished()) << text.constData();
        EXPECT_ANY_THROW(repository.ranked("fr", "en-US").waitForFinished());
        EXPECT_EQ(reads, 1);
    }
    CommonVocabularyRepository missing(
        [](const QString&) -> QByteArray { throw std::runtime_error("Asset not found"); });
    EXPECT_ANY_THROW(missing.load("en-GB").waitForFinished());
    EXPECT_EQ(missing.load("de-CH").result(), std::nullopt);  // no bundle locale: nothing, no failure
}

TEST(CommonVocabularyWords, PracticeAggregateStartsClean) {
    const WordAggregate aggregate = CommonVocabularyWord{"think", "θˈɪŋk", 4}.toPracticeAggregate();
    EXPECT_EQ(aggregate.token, "think");
    EXPECT_EQ(aggregate.expectedIpa, "θˈɪŋk");
    EXPECT_EQ(aggregate.actualIpa, "");
    EXPECT_EQ(aggregate.count, 0);
    EXPECT_EQ(aggregate.lastSeen.toMSecsSinceEpoch(), 0);
    EXPECT_TRUE(aggregate.dailyCounts.empty());
}

}  // namespace common_vocabulary_test
}  // namespace tarvello::app
