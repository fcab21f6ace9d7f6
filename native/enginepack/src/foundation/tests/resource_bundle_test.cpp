/*
 * Exercises ResourceBundle against folders made on disk for each test: which candidate wins, what
 * is reported when none does, and what counts as a resource. The last test looks at the real
 * candidate list of the running executable, whose length depends on the build type.
 */
#include "foundation/resource_bundle.hpp"
#include "testsupport/test_support.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace tarvello::engine {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch folder holding a bundle with one table, languages.json.
class ResourceBundleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "bundle");
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test reads it.
        std::ofstream(dir_ / "bundle" / "languages.json") << R"({"en-us":{}})";
    }
    const tarvello::testing::TempFolder scratch_{"tv-bundle-test"};
    // Initialised from scratch_, which must therefore stay declared above it.
    const fs::path dir_ = scratch_.path();
};

TEST_F(ResourceBundleTest, OpensTheFirstFolderThatExists) {
    std::ostringstream warnings;
    auto bundle = ResourceBundle::open({dir_ / "missing", dir_ / "bundle"}, warnings);
    ASSERT_TRUE(bundle.isOpen());
    EXPECT_EQ(*bundle.root(), dir_ / "bundle");
    EXPECT_EQ(bundle.url("languages", "json"), dir_ / "bundle" / "languages.json");
    EXPECT_EQ(bundle.readText("languages", "json"), R"({"en-us":{}})");
    // The name and the extension must both match; neither a missing table nor a wrong extension
    // adds a warning.
    EXPECT_FALSE(bundle.url("calibration", "json"));
    EXPECT_FALSE(bundle.url("languages", "txt"));
    EXPECT_TRUE(warnings.str().empty());
}

TEST_F(ResourceBundleTest, MissingBundleWarnsOnceAndHoldsNoResources) {
    std::ostringstream warnings;
    auto bundle = ResourceBundle::open({dir_ / "a", dir_ / "b"}, warnings);
    EXPECT_FALSE(bundle.isOpen());
    EXPECT_FALSE(bundle.url("languages", "json"));
    EXPECT_FALSE(bundle.readText("languages", "json"));
    auto text = warnings.str();
    // Comparing the whole text shows that the warning appears once and names the folders in the
    // order they were tried.
    EXPECT_EQ(text, "[resources] could not load resource bundle: from " + (dir_ / "a").string() + " or " +
                        (dir_ / "b").string() + "; built-in defaults apply\n");
}

TEST_F(ResourceBundleTest, AFileIsNotABundleAndAFolderIsNotAResource) {
    std::ofstream(dir_ / "plain") << "x";
    // Has the name of a table but is a folder, so url() must not return it.
    fs::create_directories(dir_ / "bundle" / "calibration.json");
    std::ostringstream warnings;
    auto bundle = ResourceBundle::open({dir_ / "plain", dir_ / "bundle"}, warnings);
    // "plain" exists and comes first, yet it is passed over because it is not a folder.
    EXPECT_EQ(*bundle.root(), dir_ / "bundle");
    EXPECT_FALSE(bundle.url("calibration", "json"));
}

TEST(ResourceBundleModule, LooksBesideTheExecutableFirst) {
    auto candidates = ResourceBundle::moduleCandidates();
    // An assertion that stops the test, since front() on an empty vector is undefined.
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front().filename(), "enginepack_QuindleEngine.bundle");
    EXPECT_EQ(candidates.front().parent_path(), fs::read_symlink("/proc/self/exe").parent_path());
#ifdef TARVELLO_DEVELOPER_BUILD
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[1].filename(), "resources");
    // The source copy is in use for tests: the module bundle opens there.
    EXPECT_TRUE(ResourceBundle::module().isOpen());
    // Equal addresses show that both calls return the same object.
    EXPECT_EQ(&ResourceBundle::module(), &ResourceBundle::module());
#else
    EXPECT_EQ(candidates.size(), 1u);
#endif
}

}  // namespace
}  // namespace tarvello::engine
