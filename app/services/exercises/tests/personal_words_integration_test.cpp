// The learner's personal training words on a real database file: marked, read back through a
// new library handle, unmarked.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "settle.hpp"

#include "engine/dao/error_library.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "engine/db/app_database.hpp"
#include "services/exercises/content_helpers.hpp"

namespace tarvello::app {
namespace {

TEST(PersonalWordsOnDisk, MarkReloadInANewHandleAndUnmark) {
    QTemporaryDir dir(QDir::tempPath() + "/tv-personal-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(AppDatabase::fileName());
    int opened = 0;
    // Each operation opens a library of its own on the file, as the App's opener does.
    const ErrorLibraryOpener open = [&opened, path] {
        ++opened;
        return AppDatabase::openAt(path)
            .then([](std::shared_ptr<AppDatabase> db) {
                return ErrorLibrary::openOn(std::move(db), NotationServices{});
            })
            .unwrap();
    };
    auto keys = std::make_shared<std::set<std::string>>();
    testing::settle(setPersonalTrainingWord(true, "ʁy", "fr-FR", open, keys, "rue", "fr-fr"));
    testing::settle(setPersonalTrainingWord(true, "vu", "fr-FR", open, keys, "vous", "fr-fr"));
    const std::string rue = aggregateMarkKey("rue", "ʁy");
    EXPECT_EQ(rue.size(), 3 + 1 + std::string("ʁy").size()) << "token, NUL, IPA";
    EXPECT_EQ(*keys, (std::set<std::string>{rue, aggregateMarkKey("vous", "vu")}));

    // A fresh process's view: every handle closed, the file opened anew.
    testing::settle(AppDatabase::closeAllShared());
    const std::set<std::string> reloaded =
        testing::settle(loadPersonalTrainingWordKeys("fr-FR", open, "fr-fr"));
    EXPECT_EQ(reloaded, *keys) << "the NUL inside each key survives the file";
    EXPECT_TRUE(testing::settle(loadPersonalTrainingWordKeys("fr-FR", open, "other")).empty());
    EXPECT_TRUE(testing::settle(loadPersonalTrainingWordKeys("de-DE", open, "fr-fr")).empty());

    testing::settle(setPersonalTrainingWord(false, "ʁy", "fr-FR", open, keys, "rue", "fr-fr"));
    EXPECT_EQ(*keys, std::set<std::string>{aggregateMarkKey("vous", "vu")});
    testing::settle(AppDatabase::closeAllShared());
    EXPECT_EQ(testing::settle(loadPersonalTrainingWordKeys("fr-FR", open, "fr-fr")), *keys);
    EXPECT_EQ(opened, 7) << "one library per operation";
    testing::settle(AppDatabase::closeAllShared());
}

}  // namespace
}  // namespace tarvello::app
