#include "dao_fixture.hpp"

#include <QDir>
#include <QFile>

#include "engine/dao/captures_dao.hpp"
#include "engine/dao/errors_dao.hpp"
#include "engine/dao/prefs_dao.hpp"
#include "engine/dao/usage_dao.hpp"

namespace tarvello::app::testing {

void DaoTest::SetUp() {
    // Memory-backed where there is one: a new schema commits many statements one by one.
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tv-dao-XXXXXX"));
    ASSERT_TRUE(dir_->isValid());
    QDir(dir_->path()).mkpath(QStringLiteral("captures"));
    db_ = await(AppDatabase::openAt(dir_->filePath(AppDatabase::fileName())));
    auto clock = [this] { return now_; };
    db_->capturesDao().setClock(clock);
    db_->errorsDao().setClock(clock);
    db_->prefsDao().setClock(clock);
    db_->usageDao().setClock(clock);
}

void DaoTest::TearDown() {
    db_.reset();
    await(AppDatabase::closeAllShared());
}

std::int64_t DaoTest::scalar(const std::string& sql) {
    return await(db_->run<std::int64_t>([sql](Connection& c) {
        const auto rows = c.select(sql);
        return std::get<std::int64_t>(rows.at(0).values().at(0));
    }));
}

QString DaoTest::capturesFolder() const {
    return dir_->filePath(QStringLiteral("captures"));
}

QString DaoTest::writeFile(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("RIFF");
    return path;
}

}  // namespace tarvello::app::testing
