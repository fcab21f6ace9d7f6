#pragma once
// Test support for the data access objects: a fresh learner database file with a fixed clock.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "engine/db/app_database.hpp"
// The shared await helper of the database tests (header only).
#include "../../db/tests/db_test_support.hpp"

namespace tarvello::app::testing {

// A fresh learner database file in a private folder, with a "captures" folder beside it and a
// fixed clock on every data access object the tests use.
class DaoTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::int64_t scalar(const std::string& sql);
    QString capturesFolder() const;
    // A file in the captures folder (or at `path`), with some bytes in it.
    QString writeFile(const QString& path);

    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<AppDatabase> db_;
    std::int64_t now_ = 1'700'000'000'000;
};

}  // namespace tarvello::app::testing
