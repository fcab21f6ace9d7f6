#include "core/base64_staging.hpp"
#include "testsupport/test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tarvello::asrd {
namespace {
namespace fs = std::filesystem;

// 8-4-4-4-12 upper-case hexadecimal digits, version 4, then ".wav".
bool isCanonicalUuidWav(const std::string& name) {
    if (name.size() != 40 || name.substr(36) != ".wav") return false;
    for (size_t i = 0; i < 36; ++i) {
        const char c = name[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return name[14] == '4';
}

TEST(Base64, StagesPrivateUuidNamedFiles) {
    const tarvello::testing::TempFolder scratch("asrd-staging");
    const fs::path& runtime = scratch.path();
    const std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", runtime.string()}};

    const fs::path file = writeAudioB64ToTemp("UklGRg==", env);
    EXPECT_EQ(file.parent_path(), runtime / "tarvello" / "asrd");
    EXPECT_TRUE(isCanonicalUuidWav(file.filename().string())) << file;
    EXPECT_EQ(tarvello::testing::readFile(file), "RIFF");
    struct stat st {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(fs::file_size(writeAudioB64ToTemp("", env)), 0u);
    try {
        writeAudioB64ToTemp("UklG\nRg==", env);
        FAIL() << "line break accepted";
    } catch (const AudioStagingError& e) {
        EXPECT_STREQ(e.what(), "invalid base64");
    }
}

TEST(Base64, StagingFolderFallsBackToTheCacheNeverTmp) {
    EXPECT_EQ(stagingFolder({{"XDG_RUNTIME_DIR", "/nonexistent-runtime"}, {"XDG_CACHE_HOME", "/c"}}),
              fs::path("/c/tarvello/asrd"));
    EXPECT_EQ(stagingFolder({{"HOME", "/home/u"}}), fs::path("/home/u/.cache/tarvello/asrd"));
}

}  // namespace
}  // namespace tarvello::asrd
