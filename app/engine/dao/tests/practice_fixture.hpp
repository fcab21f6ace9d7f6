#pragma once
// Test support for the practice data access objects: the database fixture with raw SQL at hand.

#include <QDateTime>

#include <string>

#include "dao_fixture.hpp"

namespace tarvello::app::testing {

inline QDateTime utcAt(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The database fixture with raw SQL at hand, for stating what a row holds or planting a bad one.
class PracticeDaoTest : public DaoTest {
  protected:
    std::string text(const std::string& sql) {
        return await(db_->run<std::string>(
            [sql](Connection& c) { return rowcodec::textOf(c.select(sql).at(0).values().at(0)); }));
    }
    void exec(const std::string& sql) {
        await(db_->run<void>([sql](Connection& c) { c.execute(sql); }));
    }
};

}  // namespace tarvello::app::testing
