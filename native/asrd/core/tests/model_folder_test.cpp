#include "core/model_folder.hpp"

#include "core/base64_staging.hpp"
#include "testsupport/test_support.hpp"

#include <gtest/gtest.h>

namespace tarvello::asrd {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ModelFolder : public ::testing::Test {
  protected:
    void SetUp() override { snapshots = hubSnapshotsFolder(home); }
    fs::path addModel(const std::string& snapshot, const std::string& folder, fs::file_time_type when) {
        const fs::path p = snapshots / snapshot / folder;
        fs::create_directories(p);
        fs::last_write_time(p, when);
        return p;
    }
    const tarvello::testing::TempFolder scratch{"asrd-home"};
    // Not made yet: the model lookup must cope with a home that has nothing.
    const fs::path home = scratch / "home";
    fs::path snapshots;
};

TEST_F(ModelFolder, EnvironmentFolderWinsUnlessEmpty) {
    const auto now = fs::file_time_type::clock::now();
    const fs::path cached = addModel("s1", "openai_whisper-base", now);
    EXPECT_EQ(resolveModelFolder("base", {{"QUINDLE_LISNOR_MODEL_DIR", "/no/such/dir"}}, home),
              "/no/such/dir");
    EXPECT_EQ(resolveModelFolder("base", {{"QUINDLE_LISNOR_MODEL_DIR", ""}}, home), cached.string());
}

TEST_F(ModelFolder, NewestSnapshotWinsAndTiesKeepTheFirstListed) {
    const auto t0 = fs::file_time_type::clock::now() - 1h;
    addModel("old", "openai_whisper-large-v3-v20240930_626MB", t0);
    const fs::path newer = addModel("new", "openai_whisper-large-v3-v20240930_626MB", t0 + 10min);
    addModel("other", "openai_whisper-base", t0 + 20min);  // another variant's folder
    EXPECT_EQ(resolveModelFolder("large-v3-626mb", {}, home), newer.string());

    // Equal dates: whichever the listing gives first.
    const fs::path tieA = addModel("tieA", "openai_whisper-tiny.en", t0);
    const fs::path tieB = addModel("tieB", "openai_whisper-tiny.en", t0);
    std::string firstListed;
    for (const auto& e : fs::directory_iterator(snapshots)) {
        const auto name = e.path().filename().string();
        if (name == "tieA" || name == "tieB") {
            firstListed = name;
            break;
        }
    }
    EXPECT_EQ(resolveModelFolder("tiny-en", {}, home), (firstListed == "tieA" ? tieA : tieB).string());
}

TEST_F(ModelFolder, UnknownVariantIsAFolderNameAndMissingGivesNothing) {
    EXPECT_EQ(resolveModelFolder("base", {}, home), std::nullopt);  // no snapshots folder
    const fs::path direct = addModel("s", "openai_whisper-small", fs::file_time_type::clock::now());
    EXPECT_EQ(resolveModelFolder("openai_whisper-small", {}, home), direct.string());
    EXPECT_EQ(resolveModelFolder("small-en", {}, home), std::nullopt);
    EXPECT_EQ(variantToFolder().size(), 10u);
}

}  // namespace
}  // namespace tarvello::asrd
