#pragma once
// Test support: a fresh learner database file opened through the error library, with the
// practice clock and every local day in UTC unless a test moves them.

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "../../exercises/tests/settle.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/practice_activity.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/db/app_database.hpp"

namespace tarvello::app::testing {

class RewardsOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        library_ = settle(AppDatabase::openAt(databasePath())
                              .then([](std::shared_ptr<AppDatabase> db) {
                                  return ErrorLibrary::openOn(std::move(db), NotationServices{});
                              })
                              .unwrap());
        auto& clock = library_->database().lazyDao<PracticeCalendarClock>();
        clock.setTimeZone(QTimeZone::utc());
        clock.setClock([this] { return now_.toMSecsSinceEpoch(); });
        library_->database().lazyDao<RewardDao>().setTimeZone(QTimeZone::utc());
    }
    void TearDown() override {
        settle(library_->close());
        settle(AppDatabase::closeAllShared());
    }
    QString databasePath() const { return dir_.filePath(AppDatabase::fileName()); }

    QDateTime now_ = QDateTime(QDate(2025, 3, 3), QTime(10, 0), QTimeZone::utc());  // a Monday
    QTemporaryDir dir_{QDir::tempPath() + "/tv-rewards-XXXXXX"};
    std::shared_ptr<ErrorLibrary> library_;
};

}  // namespace tarvello::app::testing
