// The catalogue script run for real into a temporary folder: its output is the committed asset,
// byte for byte, so the shipped catalogue is always the one the script makes from the shipped
// training manifest.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CurriculumGeneration, TheScriptWritesTheCommittedCatalogue) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString assets = qEnvironmentVariable("TV_COMMITTED_ASSETS");
    QProcess p;
    p.start(
        qEnvironmentVariable("TARVELLO_PYTHON", QStringLiteral("/usr/bin/python3")),
        {qEnvironmentVariable("TV_CURRICULUM_SCRIPT"), QStringLiteral("--manifest"),
         QDir(assets).filePath(QStringLiteral("training_manifest.json")), QStringLiteral("--reference-tool"),
         qEnvironmentVariable("TV_CONTENT_REFERENCE"), QStringLiteral("--out"), out.path()});
    ASSERT_TRUE(p.waitForFinished(120'000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray written = readFile(out.filePath(QStringLiteral("curriculum/scenarios.json")));
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written, readFile(QDir(assets).filePath(QStringLiteral("curriculum/scenarios.json"))))
        << "run scripts/content/curriculum.py and commit assets/curriculum/scenarios.json";
}

}  // namespace
}  // namespace tarvello::app
