// Linked into every test program: each test ends with the user folders it began with. A
// fixture points XDG_DATA_HOME (or another of them) at a temporary folder of its own; left so,
// a later test's log lines go to that folder once it is gone, and make it again in /tmp.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr std::array kFolders{"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};

class UserFoldersKept : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        for (std::size_t i = 0; i < kFolders.size(); ++i) {
            const char* value = std::getenv(kFolders[i]);
            before_[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    // Only what a test changed is written back: threads of the test's may still read the
    // environment, and most tests change nothing.
    void OnTestEnd(const testing::TestInfo&) override {
        for (std::size_t i = 0; i < kFolders.size(); ++i) {
            const char* now = std::getenv(kFolders[i]);
            if (before_[i] && (!now || *before_[i] != now))
                ::setenv(kFolders[i], before_[i]->c_str(), 1);
            else if (!before_[i] && now)
                ::unsetenv(kFolders[i]);
        }
    }
    std::array<std::optional<std::string>, kFolders.size()> before_;
};

[[maybe_unused]] const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new UserFoldersKept);
    return true;
}();

}  // namespace
