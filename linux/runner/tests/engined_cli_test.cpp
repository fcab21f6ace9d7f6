#include "host/engine/engined_cli.hpp"
#include "host/engine/engine_environment.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tarvello::host;

namespace {

void touch(const QString& path, bool executable) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                : QFile::ReadOwner | QFile::WriteOwner);
}

struct Tree {
    QTemporaryDir root;
    HostLayout layout(bool developer) const {
        HostLayout l;
        l.prefix = root.filePath("prefix");
        l.executableDir = root.filePath("prefix/bin");
        l.workingDir = root.filePath("work/sub/deeper");
        l.developerBuild = developer;
        l.buildRoot = developer ? root.filePath("buildroot") : QString();
        QDir().mkpath(l.workingDir);
        return l;
    }
};

}  // namespace

TEST(EnginedCli, EnvironmentVariableWinsUncheckedAndEmptyIsIgnored) {
    Tree t;
    qputenv("QUINDLE_ENGINED", "/no/such/engined");
    EXPECT_EQ(EnginedCli::resolve(t.layout(true)), "/no/such/engined");
    qputenv("QUINDLE_ENGINED", "");
    EXPECT_EQ(EnginedCli::resolve(t.layout(true)), "engined");
    qunsetenv("QUINDLE_ENGINED");
}

TEST(EnginedCli, InstalledProgramFolderWinsOverTheBuildTree) {
    Tree t;
    const HostLayout layout = t.layout(true);
    touch(layout.libexecDir() + "/engined", true);
    touch(layout.buildRoot + "/native/enginepack/engined", true);
    EXPECT_EQ(EnginedCli::locateBinary("engined", "enginepack", layout), layout.libexecDir() + "/engined");
}

TEST(EnginedCli, WorkingFolderSearchOnlyInDeveloperBuilds) {
    Tree t;
    // An engined above the working folder, as a checkout would hold it.
    touch(t.root.filePath("work/build/native/enginepack/engined"), true);
    EXPECT_EQ(EnginedCli::locateBinary("engined", "enginepack", t.layout(true)),
              t.root.filePath("work/build/native/enginepack/engined"));
    EXPECT_EQ(EnginedCli::locateBinary("engined", "enginepack", t.layout(false)), std::nullopt);
    qunsetenv("QUINDLE_ENGINED");
    EXPECT_EQ(EnginedCli::resolve(t.layout(false)), "engined");
}

TEST(EnginedCli, NonExecutableCandidatesAreSkipped) {
    Tree t;
    const HostLayout layout = t.layout(true);
    touch(layout.libexecDir() + "/engined", false);
    touch(layout.buildRoot + "/native/enginepack/engined", true);
    EXPECT_EQ(EnginedCli::locateBinary("engined", "enginepack", layout),
              layout.buildRoot + "/native/enginepack/engined");
}

TEST(EnginedCli, AncestorPathsEndAtTheRoot) {
    EXPECT_EQ(EnginedCli::ancestorPaths("/opt/tarvello/bin"),
              (QStringList{"/opt/tarvello/bin", "/opt/tarvello", "/opt", "/"}));
    EXPECT_EQ(EnginedCli::ancestorPaths("/"), (QStringList{"/"}));
    EXPECT_TRUE(EnginedCli::ancestorPaths("").isEmpty());
}

TEST(EngineEnvironment, PackageFilesThenOverridesInPrecedence) {
    Tree t;
    const HostLayout layout = t.layout(false);
    touch(layout.libDir() + "/libespeak-ng.so.1", false);
    QDir().mkpath(layout.shareDir() + "/espeak-ng-data");
    touch(layout.libexecDir() + "/asrd", true);
    touch(layout.libexecDir() + "/phonemed", false);  // not executable: left out

    const Environment bundled = bundledEngineLibraryEnvironment(layout);
    EXPECT_EQ(bundled.keys(), (QStringList{"PHONEMIZER_ESPEAK_DATA_PATH", "PHONEMIZER_ESPEAK_LIBRARY",
                                           "QUINDLE_LISNOR_BINARY"}));

    qputenv("PHONEMIZER_ESPEAK_LIBRARY", "/host/libespeak.so");
    qputenv("QUINDLE_ONNXRUNTIME_LIBRARY", "/host/libort.so");
    qputenv("TARVELLO_TEST_HOST_ONLY", "kept");
    Environment env = engineChildEnvironment({}, layout);
    EXPECT_EQ(env.value("PHONEMIZER_ESPEAK_LIBRARY"), layout.libDir() + "/libespeak-ng.so.1");
    EXPECT_EQ(env.value("QUINDLE_ONNXRUNTIME_LIBRARY"), "/host/libort.so");
    EXPECT_EQ(env.value("TARVELLO_TEST_HOST_ONLY"), "kept");
    env = engineChildEnvironment({{"PHONEMIZER_ESPEAK_LIBRARY", "/override.so"}}, layout);
    EXPECT_EQ(env.value("PHONEMIZER_ESPEAK_LIBRARY"), "/override.so");
    qunsetenv("PHONEMIZER_ESPEAK_LIBRARY");
    qunsetenv("QUINDLE_ONNXRUNTIME_LIBRARY");
    qunsetenv("TARVELLO_TEST_HOST_ONLY");
}

TEST(EngineEnvironment, OverridesKeepOnlyTextEntriesWithKeys) {
    const QVariantMap args{{"environment", QVariantMap{{"QUINDLE_ASR_VARIANT", "small"},
                                                       {"", "x"},
                                                       {"QUINDLE_PHONEME_WINDOW", 4},
                                                       {"NESTED", QVariantMap{}}}}};
    EXPECT_EQ(environmentOverrides(args), (Environment{{"QUINDLE_ASR_VARIANT", "small"}}));
    EXPECT_TRUE(environmentOverrides(QVariantMap{{"environment", "text"}}).isEmpty());
    EXPECT_TRUE(environmentOverrides(QVariantList{}).isEmpty());
}
