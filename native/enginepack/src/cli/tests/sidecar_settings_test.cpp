#include "cli/sidecar_settings.hpp"
#include "testsupport/test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>

namespace tarvello::engine {
namespace {

namespace fs = std::filesystem;

class SidecarSettingsTest : public ::testing::Test {
  protected:
    fs::path makeProgram(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    SidecarLocator locator(const fs::path& cwd, const fs::path& program, bool developer) {
        return SidecarLocator(
            [this](const std::string& key) -> std::optional<std::string> {
                auto it = env.find(key);
                return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
            },
            cwd, program.string(), developer);
    }

    const tarvello::testing::TempFolder scratch{"tv-cli-settings"};
    const fs::path root = scratch.path();
    std::map<std::string, std::string> env;
};

TEST_F(SidecarSettingsTest, EnvironmentPathIsTrimmedAndBlankMeansUnset) {
    env["QUINDLE_LISNOR_BINARY"] = "  /opt/x/asrd \n";
    env["QUINDLE_PHONEMED_BINARY"] = " \n ";
    auto settings =
        locator(root, root / "bin/engined", false).settings(CommandLine({"e", "--stream"}, 0), true);
    EXPECT_EQ(settings.asrdBinaryPath, "/opt/x/asrd");
    EXPECT_EQ(settings.phonemedBinaryPath, (root / "bin/phonemed").string());
    EXPECT_EQ(settings.grammarProvider, "python-fallback");
}

TEST_F(SidecarSettingsTest, InstalledEngineUsesItsOwnFolderAndNeverSearches) {
    // A planted program in the working directory's tree is never run.
    makeProgram(root / "work/native/asrd/main/asrd");
    auto found = locator(root / "work", root / "libexec/engined", false).configuredBinary(kAsrdProgram);
    EXPECT_EQ(found, (root / "libexec/asrd").string());
}

TEST_F(SidecarSettingsTest, OnlyAProgramInsideItsBuildTreeMaySearch) {
    const fs::path build = root / "build";
    fs::create_directories(build / "native/enginepack/engined");
    fs::create_directories(root / "opt/bin");
    fs::create_symlink(build, root / "build-link");
    fs::create_symlink(root / "opt", build / "opt-link");
    struct Case {
        fs::path program;
        std::optional<fs::path> buildRoot;
        bool allowed;
    };
    const Case cases[] = {
        {build / "native/enginepack/engined/engined", build, true},
        {root / "build-link/native/enginepack/engined/engined", build, true},  // the same tree by a link
        {root / "opt/bin/engined", build, false},                              // copied or installed
        {build / "../opt/bin/engined", build, false},
        {build / "opt-link/bin/engined", build, false},  // a link out of the tree
        {root / "buildx/engined", build, false},         // a sibling sharing the prefix
        {build / "native/enginepack/engined/engined", std::nullopt, false},
        {"", build, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(developerSearchAllowed(c.program, c.buildRoot), c.allowed) << c.program;
}

TEST_F(SidecarSettingsTest, DeveloperSearchFindsBuildTreePrograms) {
    auto program = root / "build/native/enginepack/engined/engined";
    // Nothing built: three folders above the program's folder + the relative path.
    EXPECT_EQ(locator(root, program, true).configuredBinary(kAsrdProgram),
              (root / "build/native/asrd/main/asrd").string());
    // Built in the tree: the "native/" candidate of the build root.
    auto asrd = makeProgram(root / "build/native/asrd/main/asrd");
    EXPECT_EQ(locator(root / "build", program, true).configuredBinary(kAsrdProgram), asrd.string());
    // The working directory's own folder first: the "../" candidate of native/enginepack.
    auto other = makeProgram(root / "tree/native/phonemed/phonemed");
    EXPECT_EQ(locator(root / "tree/native/enginepack", program, true).defaultBinary("phonemed/phonemed"),
              other.string());
    // An executable beside the program wins over the search.
    auto sibling = makeProgram(program.parent_path() / "phonemed");
    EXPECT_EQ(locator(root / "tree/native/enginepack", program, true).configuredBinary(kPhonemedProgram),
              sibling.string());
}

TEST_F(SidecarSettingsTest, VariantAndCalibrationKey) {
    auto loc = locator(root, root / "engined", false);
    EXPECT_EQ(loc.configuredAsrVariant(CommandLine({"e", "--stream", "--asr-variant", "   "}, 0)),
              kDefaultAsrVariant);
    env["QUINDLE_ASR_VARIANT"] = " small \n";
    EXPECT_EQ(loc.configuredAsrVariant(CommandLine({"e", "--stream"}, 0)), "small");
    EXPECT_EQ(loc.configuredAsrVariant(CommandLine({"e", "--stream", "--asr-variant", " tiny "}, 0)), "tiny");
    env["QUINDLE_PHONEME_CALIBRATION_KEY"] = "";
    EXPECT_EQ(loc.configuredCalibrationModelKey(), kDefaultCalibrationModelKey);
    env["QUINDLE_PHONEME_CALIBRATION_KEY"] = "k.onnx.fp32";
    EXPECT_EQ(loc.configuredCalibrationModelKey(), "k.onnx.fp32");
}

}  // namespace
}  // namespace tarvello::engine
