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
    void SetUp() override { snapshots = hubSnapshotsFolder({}, home); }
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
    EXPECT_EQ(whisperVariants().size(), 12u);
}

// The app installs below HF_HUB_CACHE or HF_HOME when they are set; asrd looks there by
// the same rule (blank values are unset).
TEST_F(ModelFolder, HubCacheRootFollowsTheHubVariables) {
    struct Case {
        Environment env;
        fs::path root;
    };
    const Case cases[] = {
        {{}, home / ".cache/huggingface/hub"},
        {{{"HF_HOME", scratch / "hf"}}, scratch / "hf/hub"},
        {{{"HF_HUB_CACHE", scratch / "cache"}, {"HF_HOME", scratch / "hf"}}, scratch / "cache"},
        {{{"HF_HUB_CACHE", "  "}, {"HF_HOME", scratch / "hf"}}, scratch / "hf/hub"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hubCacheRoot(c.env, home), c.root);
        const fs::path folder =
            c.root / "models--ggerganov--whisper.cpp/snapshots/runtime-download/openai_whisper-base";
        fs::create_directories(folder);
        tarvello::testing::writeFile(folder / "ggml-model.bin", "x");
        EXPECT_EQ(resolveModelFolder("base", c.env, home), folder.string());
        fs::remove_all(c.root);
    }
}

// Files keep the names whisper.cpp's model repository gives them.
TEST_F(ModelFolder, SourceFileNamesAreFound) {
    const auto now = fs::file_time_type::clock::now();
    const fs::path installed = addModel("runtime-download", "openai_whisper-large-v3-v20240930_626MB", now);
    tarvello::testing::writeFile(installed / "ggml-large-v3-turbo-q5_0.bin", "q5");
    EXPECT_EQ(resolveModelFolder("large-v3-626mb", {}, home),
              (installed / "ggml-large-v3-turbo-q5_0.bin").string());

    // A hub download of the repository itself: the file at the snapshot's top.
    const fs::path snapshot = snapshots / "0123abcd";
    fs::create_directories(snapshot);
    tarvello::testing::writeFile(snapshot / "ggml-base.bin", "b");
    EXPECT_EQ(resolveModelFolder("base", {}, home), (snapshot / "ggml-base.bin").string());

    // A folder of one's own: its model file is the one the variant names, else the only ggml file.
    const fs::path own = scratch / "own";
    fs::create_directories(own);
    tarvello::testing::writeFile(own / "ggml-small.en.bin", "s");
    EXPECT_EQ(resolveModelFolder("small-en", {{"QUINDLE_LISNOR_MODEL_DIR", own}}, home),
              (own / "ggml-small.en.bin").string());
    EXPECT_EQ(modelFileInFolder(own, "base"), own / "ggml-small.en.bin");
    tarvello::testing::writeFile(own / "ggml-tiny.en.bin", "t");
    EXPECT_EQ(modelFileInFolder(own, "base"), std::nullopt);  // two models, neither named for it
    EXPECT_EQ(modelFileInFolder(own, "tiny-en"), own / "ggml-tiny.en.bin");
    tarvello::testing::writeFile(own / "ggml-model.bin", "m");
    EXPECT_EQ(modelFileInFolder(own, "tiny-en"), own / "ggml-model.bin");
    EXPECT_EQ(resolveModelFolder("tiny-en", {{"QUINDLE_LISNOR_MODEL_DIR", own}}, home), own.string());
}

}  // namespace
}  // namespace tarvello::asrd
