#pragma once
// Test support: a real learner database in a temporary folder with one open error library,
// closed again (with every shared database) after each test.

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "settle.hpp"

#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"

namespace tarvello::app::testing {

class LearnerDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settle(LanguageRegistry::ensureLoaded());
        ASSERT_TRUE(dir_.isValid());
        db_ = settle(AppDatabase::openAt(dir_.filePath(AppDatabase::fileName())));
        library_ = settle(ErrorLibrary::openOn(db_, NotationServices{}));
    }
    void TearDown() override {
        settle(library_->close());
        library_.reset();
        db_.reset();
        settle(AppDatabase::closeAllShared());
    }

    QTemporaryDir dir_{QDir::tempPath() + "/tv-exercises-XXXXXX"};
    std::shared_ptr<AppDatabase> db_;
    std::shared_ptr<ErrorLibrary> library_;
};

}  // namespace tarvello::app::testing
