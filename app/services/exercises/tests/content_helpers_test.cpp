#include <QCoreApplication>

#include <gtest/gtest.h>

#include "settle.hpp"

#include "data/language_registry.hpp"
#include "data/prosody/scripts/bundled_script.hpp"
#include "engine/dao/error_library.hpp"
#include "services/exercises/content_helpers.hpp"

namespace tarvello::app {
namespace {

TEST(PracticeLengths, StoredIdsRestoreByExactName) {
    const struct {
        std::optional<QString> id;
        PracticeLength length;
    } cases[] = {
        {"oneMinute", PracticeLength::oneMinute},   {"fiveMinutes", PracticeLength::fiveMinutes},
        {"fifteenSec", PracticeLength::fifteenSec}, {"OneMinute", PracticeLength::thirtySec},
        {" oneMinute", PracticeLength::thirtySec},  {"", PracticeLength::thirtySec},
        {std::nullopt, PracticeLength::thirtySec},
    };
    for (const auto& c : cases)
        EXPECT_EQ(practiceLengthFromId(c.id), c.length) << c.id.value_or("none").toStdString();
    for (PracticeLength length :
         {PracticeLength::fifteenSec, PracticeLength::thirtySec, PracticeLength::oneMinute,
          PracticeLength::twoMinutes, PracticeLength::fiveMinutes}) {
        EXPECT_EQ(practiceLengthFromId(practiceLengthId(length)), length);
        EXPECT_EQ(practiceLengthWordCount(length) % 35, 0);
    }
    EXPECT_EQ(practiceLengthWordCount(PracticeLength::oneMinute), 140);
    EXPECT_EQ(practiceLengthLabel(PracticeLength::twoMinutes), "2 min");
}

TEST(ContentHelpers, TheChipStyleIsTheMonospacedCodeStyleInTheGivenColour) {
    const ColoredTextStyle chip = textbookChipTextStyle(QColor(0x2E7D32));
    EXPECT_EQ(chip.style.family, tokens::tvMonoStyle().family);
    EXPECT_EQ(chip.style.size, 15);
    EXPECT_EQ(chip.style.weight, 700);
    EXPECT_EQ(chip.color, QColor(0x2E7D32));
}

TEST(ContentHelpers, ScriptAssetLanguageSharesRegionalAssets) {
    LanguageRegistry::ensureLoaded().waitForFinished();
    EXPECT_EQ(ScriptRepository::scriptAssetLanguage("en-AU"), "en-US");
    EXPECT_EQ(ScriptRepository::scriptAssetLanguage("austrian-german"), "de-DE");
    EXPECT_EQ(ScriptRepository::scriptAssetLanguage("es-419"), "es-ES");
    EXPECT_EQ(ScriptRepository::scriptAssetLanguage(" xx-YY "), "xx-YY") << "unknown codes are only trimmed";
}

TEST(PersonalTrainingWords, ALibraryThatDoesNotOpenLosesNothing) {
    const ErrorLibraryOpener failing = [] {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
            std::make_exception_ptr(std::runtime_error("database locked")));
    };
    const ErrorLibraryOpener throwing = []() -> QFuture<std::shared_ptr<ErrorLibrary>> {
        throw std::runtime_error("no account folder");
    };
    for (const ErrorLibraryOpener& open : {failing, throwing, ErrorLibraryOpener{}}) {
        EXPECT_TRUE(testing::settle(loadPersonalTrainingWordKeys("fr-FR", open, "fr-fr")).empty());
        auto keys = std::make_shared<std::set<std::string>>(std::set<std::string>{"kept"});
        EXPECT_ANY_THROW(
            testing::settle(setPersonalTrainingWord(true, "ʁy", "fr-FR", open, keys, "rue", "fr-fr")));
        EXPECT_EQ(*keys, std::set<std::string>{"kept"});
    }
}

}  // namespace
}  // namespace tarvello::app
