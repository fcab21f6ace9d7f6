// The scheduler's formulas against the published FSRS-6 implementation ts-fsrs, packed from the
// npm registry at the pinned version. Only the formulas both share are compared: this
// scheduler's own transitions (undamped difficulty step, uncapped lapse stability, no same-day
// rule, one learning step) are checked against its own numbers elsewhere.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "engine/srs/fsrs.hpp"

namespace tarvello::app {
namespace {

struct ProcessResult {
    bool ok = false;
    QByteArray out;
    QString error;
};

ProcessResult runProgram(const QString& program, const QStringList& args, const QString& dir,
                         const QByteArray& input = {}, int timeoutMs = 120000,
                         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return {false, {}, program + " did not start"};
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {false, {}, program + " timed out"};
    }
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return {ok, p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

// The unpacked package folder, or why there is none.
std::pair<QString, QString> packedOracle() {
    const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (npm.isEmpty() || node.isEmpty()) return {{}, QStringLiteral("npm or node is not installed")};
    const QString dir = qEnvironmentVariable("TV_FSRS_ORACLE_DIR");
    const QString version = qEnvironmentVariable("TV_FSRS_ORACLE_VERSION");
    if (dir.isEmpty() || version.isEmpty()) return {{}, QStringLiteral("TV_FSRS_ORACLE_DIR is not set")};
    const QString bundle = dir + "/package/dist/index.umd.js";
    const QString stamp = dir + "/package/.version-" + version;
    if (QFileInfo::exists(bundle) && QFileInfo::exists(stamp)) return {dir, {}};
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    // npm keeps its cache and logs in the test's folder, not in the machine user's ~/.npm.
    QProcessEnvironment npmEnv = QProcessEnvironment::systemEnvironment();
    npmEnv.insert(QStringLiteral("npm_config_cache"), dir + QStringLiteral("/npm-cache"));
    npmEnv.insert(QStringLiteral("npm_config_update_notifier"), QStringLiteral("false"));
    const ProcessResult pack = runProgram(
        npm, {"pack", "--silent", "ts-fsrs@" + version, "--pack-destination", dir}, dir, {}, 120000, npmEnv);
    if (!pack.ok) return {{}, "npm pack ts-fsrs@" + version + " failed: " + pack.error};
    const QString tarball = dir + "/" + QString::fromUtf8(pack.out).trimmed().split('\n').last();
    const ProcessResult unpack = runProgram(QStringLiteral("tar"), {"-xzf", tarball, "-C", dir}, dir);
    if (!unpack.ok || !QFileInfo::exists(bundle))
        return {{}, "unpacking " + tarball + " failed: " + unpack.error};
    QFile(stamp).open(QIODevice::WriteOnly);
    return {dir, {}};
}

TEST(FsrsOracle, FormulasMatchThePublishedImplementation) {
    const auto [dir, why] = packedOracle();
    if (dir.isEmpty()) GTEST_SKIP() << "ts-fsrs oracle unavailable: " << why.toStdString();

    const FsrsScheduler& s = FsrsScheduler::shared();
    const double stabilities[] = {0.1, 0.4072, 1, 3.1262, 10, 47.5, 365, 3650};
    const double difficulties[] = {1, 3.2829, 5.3146, 7.5, 10};
    const double elapsed[] = {0, 1, 3, 10, 100, 1000};
    nlohmann::json input;
    input["weights"] = s.weights();
    input["curve"] = nlohmann::json::array();
    input["recall"] = nlohmann::json::array();
    for (double t : elapsed)
        for (double stability : stabilities) input["curve"].push_back({t, stability});
    for (double d : difficulties)
        for (double stability : stabilities)
            for (double t : elapsed)
                for (int g = 2; g <= 4; ++g)
                    input["recall"].push_back({d, stability, s.retrievability(t, stability), g});

    const ProcessResult run = runProgram(QStandardPaths::findExecutable(QStringLiteral("node")),
                                         {qEnvironmentVariable("TV_FSRS_ORACLE_SCRIPT"), dir}, dir,
                                         QByteArray::fromStdString(input.dump()));
    ASSERT_TRUE(run.ok) << run.error.toStdString();
    const nlohmann::json oracle = nlohmann::json::parse(run.out.toStdString());

    // The package clips w19, which no formula compared here reads; every other weight must be ours.
    for (std::size_t i = 0; i < 21; ++i) {
        if (i == 19) continue;
        EXPECT_DOUBLE_EQ(oracle["weights"][i].get<double>(), s.weights()[i]) << "w" << i;
    }

    constexpr double tolerance = 1e-6;
    const FsrsRating ratings[] = {FsrsRating::again, FsrsRating::hard, FsrsRating::good, FsrsRating::easy};
    for (std::size_t g = 0; g < 4; ++g) {
        EXPECT_NEAR(s.initialStability(ratings[g]), oracle["init_stability"][g].get<double>(), tolerance);
        EXPECT_NEAR(s.initialDifficulty(ratings[g]), oracle["init_difficulty"][g].get<double>(), tolerance);
    }
    ASSERT_EQ(oracle["curve"].size(), input["curve"].size());
    for (std::size_t i = 0; i < input["curve"].size(); ++i) {
        const double t = input["curve"][i][0], stability = input["curve"][i][1];
        EXPECT_NEAR(s.retrievability(t, stability), oracle["curve"][i].get<double>(), tolerance)
            << "t " << t << ", S " << stability;
    }
    ASSERT_EQ(oracle["recall"].size(), input["recall"].size());
    for (std::size_t i = 0; i < input["recall"].size(); ++i) {
        const auto& c = input["recall"][i];
        const double d = c[0], stability = c[1], r = c[2];
        const int g = c[3];
        EXPECT_NEAR(s.recallStability(d, stability, r, ratings[g - 1]), oracle["recall"][i].get<double>(),
                    tolerance)
            << "D " << d << ", S " << stability << ", R " << r << ", G " << g;
    }
}

}  // namespace
}  // namespace tarvello::app
