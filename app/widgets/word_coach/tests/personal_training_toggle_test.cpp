// The My words toggle on a real database file through the error library, as the practice
// session wires it: pressing adds and removes the word's key; a store that cannot write
// (the database set read-only) puts the previous state back.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "engine/dao/error_library.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "services/exercises/content_helpers.hpp"
#include "widgets/practice/tests/practice_fixture.hpp"
#include "widgets/word_coach/personal_training_toggle.hpp"

namespace tarvello::app {
namespace {

using practice_testing::PracticeWindow;
using practice_testing::spinFor;

template <class T>
void settleFuture(QFuture<T> f) {
    spinFor([&] { return f.isFinished(); }, 10000);
}

TEST(PersonalTrainingToggleOnDisk, AddAndRemoveChangeTheStoredKeysAndAReadOnlyStoreRestores) {
    QTemporaryDir dir(QDir::tempPath() + "/tv-my-words-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(AppDatabase::fileName());
    bool readOnly = false;
    // One library per operation, as the App's opener gives.
    const ErrorLibraryOpener open = [path, &readOnly] {
        const bool lock = readOnly;
        return AppDatabase::openAt(path)
            .then([lock](std::shared_ptr<AppDatabase> db) {
                QFuture<void> ready =
                    lock ? db->run<void>([](Connection& c) { c.execute("PRAGMA query_only = ON"); })
                         : QtFuture::makeReadyFuture();
                return ready.then([db] { return ErrorLibrary::openOn(db, NotationServices{}); }).unwrap();
            })
            .unwrap();
    };
    auto keys = std::make_shared<std::set<std::string>>();
    const auto stored = [&] {
        QFuture<std::set<std::string>> f = loadPersonalTrainingWordKeys("en-US", open, "en-us");
        settleFuture(f);
        return f.result();
    };

    PracticeWindow window;
    auto* toggle = window.add(new PersonalTrainingToggle(
        {.enabled = false,
         .onChanged =
             [&](bool on) {
                 return setPersonalTrainingWord(on, "tʃæt", "en-US", open, keys, "chat", "en-us");
             },
         .labelled = true,
         .word = QStringLiteral("chat"),
         .buttonKey = QStringLiteral("word-practice-my-words-toggle")}));
    const std::string key = aggregateMarkKey("chat", "tʃæt");

    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(spinFor([&] { return !toggle->storing(); }, 10000));
    EXPECT_TRUE(toggle->shownEnabled());
    EXPECT_EQ(stored(), std::set<std::string>{key});

    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(spinFor([&] { return !toggle->storing(); }, 10000));
    EXPECT_FALSE(toggle->shownEnabled());
    EXPECT_TRUE(stored().empty());

    // The file can no longer be written: the press is undone and nothing is stored.
    settleFuture(AppDatabase::closeAllShared());
    readOnly = true;
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->shownEnabled()) << "the flip shows at once";
    ASSERT_TRUE(spinFor([&] { return !toggle->storing(); }, 10000));
    EXPECT_FALSE(toggle->shownEnabled()) << "the previous state is back";
    EXPECT_TRUE(keys->empty());
    settleFuture(AppDatabase::closeAllShared());
    readOnly = false;
    EXPECT_TRUE(stored().empty());
    settleFuture(AppDatabase::closeAllShared());
}

}  // namespace
}  // namespace tarvello::app
