#include "testsupport/test_support.hpp"

#include "testsupport/build_tree.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

namespace tarvello::testing {
namespace {
namespace fs = std::filesystem;

TEST(TempFolderTest, PrivateUnderTmpdirAndRemovedWithItsContents) {
    TempFolder outer("tv-outer");
    ScopedEnv tmpdir("TMPDIR", outer.path().string());
    fs::path kept;
    {
        TempFolder folder("tv-inner");
        kept = folder.path();
        EXPECT_EQ(kept.parent_path(), outer.path());
        EXPECT_EQ(kept.filename().string().rfind("tv-inner-", 0), 0u);
        struct stat info {};
        ASSERT_EQ(::stat(kept.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // A locked sub-folder must not keep the folder alive.
        writeFile(folder / "locked" / "deep" / "file", "x");
        fs::permissions(folder / "locked", fs::perms::owner_read);
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(ScopedEnvTest, RestoresThePreviousValueOrItsAbsence) {
    const char* name = "TV_SCOPED_ENV_TEST";
    ::unsetenv(name);
    {
        ScopedEnv set(name, "first");
        EXPECT_STREQ(std::getenv(name), "first");
        {
            ScopedEnv unset(name, std::nullopt);
            EXPECT_EQ(std::getenv(name), nullptr);
        }
        EXPECT_STREQ(std::getenv(name), "first");
        {
            ScopedEnv empty(name, "");
            EXPECT_STREQ(std::getenv(name), "");
        }
        EXPECT_STREQ(std::getenv(name), "first");
    }
    EXPECT_EQ(std::getenv(name), nullptr);
}

TEST(FileHelpersTest, WriteReadAndScripts) {
    TempFolder folder;
    const std::string bytes("a\0b\n", 4);
    writeFile(folder / "new" / "data.bin", bytes);
    EXPECT_EQ(readFile(folder / "new" / "data.bin"), bytes);
    writeFile(folder / "new" / "data.bin", "short");
    EXPECT_EQ(readFile(folder / "new" / "data.bin"), "short");
    EXPECT_EQ(readFile(folder / "missing"), "");
    EXPECT_THROW(writeFile(folder / "new" / "data.bin" / "under-a-file", "x"), std::exception);

    const fs::path script = writeScript(folder.path(), "bin/tool", "echo \"$1\" > \"$2\"");
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms::owner_all);
    const std::string out = (folder / "out").string();
    ASSERT_EQ(std::system(("'" + script.string() + "' hello '" + out + "'").c_str()), 0);
    EXPECT_EQ(readFile(out), "hello\n");
}

// A root left unset must stop the program with the variable's name, never yield a path
// relative to wherever the program happens to run.
TEST(BuildTreeTest, JoinsBelowEachRootAndStopsWhenOneIsMissing) {
    struct Case {
        const char* variable;
        std::string (*join)(std::string_view);
    };
    for (const Case& c : {Case{"TARVELLO_SOURCE_ROOT", sourcePath}, Case{"TARVELLO_BUILD_ROOT", buildPath}}) {
        SCOPED_TRACE(c.variable);
        {
            ScopedEnv root(c.variable, "/clone/b");
            EXPECT_EQ(c.join("native/x.py"), "/clone/b/native/x.py");
            EXPECT_EQ(c.join("/native/x.py"), "/clone/b/native/x.py");
            EXPECT_EQ(c.join(""), "/clone/b");
        }
        {
            ScopedEnv root(c.variable, "/clone/b/");
            EXPECT_EQ(c.join("native/x.py"), "/clone/b/native/x.py");
        }
        for (const std::optional<std::string>& missing :
             {std::optional<std::string>(), std::optional<std::string>("")}) {
            ScopedEnv root(c.variable, missing);
            EXPECT_DEATH(c.join("native/x.py"), std::string(c.variable) + " is not set");
        }
    }
}

}  // namespace
}  // namespace tarvello::testing
