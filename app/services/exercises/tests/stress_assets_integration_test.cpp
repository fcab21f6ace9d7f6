// The shipped stress corpora and length pairs, read from the App's compiled-in resources: every
// generated entry passes the App's own rules, and the banks give a session for each language.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "settle.hpp"

#include "data/content/minimal_pairs.hpp"
#include "data/language_registry.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "services/exercises/length_practice.hpp"
#include "services/exercises/stress_bank.hpp"

namespace tarvello::app {
namespace stress_assets_test {

TEST(ShippedStressCorpora, EveryEntryIsKeptAndGivesASession) {
    testing::settle(LanguageRegistry::ensureLoaded());
    for (const char* language : {"de-DE", "en-US", "it-IT", "nl-NL", "ru-RU"}) {
        ASSERT_TRUE(languageHasStressCorpus(language)) << language;
        QFile file(QStringLiteral(":/assets/stress/stress.%1.json").arg(QLatin1String(language)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language;
        const qsizetype entries =
            QJsonDocument::fromJson(file.readAll()).object().value("entries").toArray().size();
        const StressBank bank = testing::settle(StressBankRepository().load(language));
        EXPECT_EQ(bank.language, language);
        EXPECT_GE(bank.words.size(), 100) << language;
        EXPECT_EQ(bank.words.size(), entries) << language << ": the generator wrote entries the App drops";
        for (const StressWord& w : bank.words) EXPECT_TRUE(w.ttsSafe && !w.homograph) << w.word.toStdString();
        EXPECT_EQ(buildStressSet(bank, 10, {}, 20261219).rounds.size(), 10) << language;
    }
    // en-GB reads the en-US corpus.
    EXPECT_EQ(testing::settle(StressBankRepository().load("en-GB")).language, "en-US");
}

// A length language ships pairs whose sounds differ in length only: every pair resolves.
TEST(ShippedLengthSets, ItalianPairsResolveIntoFullRounds) {
    testing::settle(LanguageRegistry::ensureLoaded());
    const MinimalPairCatalog catalog = testing::settle(MinimalPairRepository("it-IT").load());
    ASSERT_FALSE(catalog.lengthSets().isEmpty());
    for (const MinimalPairSet& set : catalog.lengthSets())
        for (const MinimalPairItem& pair : set.everyPair())
            EXPECT_TRUE(LengthPair::resolve(pair))
                << pair.left.toStdString() << " / " << pair.right.toStdString();
    const LengthSet rounds = buildLengthSet(catalog, 9, {}, {}, 20261219);
    EXPECT_EQ(rounds.rounds.size(), 9);
}

}  // namespace stress_assets_test
}  // namespace tarvello::app
