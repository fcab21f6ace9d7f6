#pragma once
// Helpers shared by the phonetics tests: scoped environment variables and the
// look-alike eSpeak NG libraries.

#include <cstdlib>
#include <optional>
#include <string>

#include <stdlib.h>

namespace tarvello::engine::testing {

// Sets (or with nullopt unsets) a variable and restores the old value on exit.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

inline std::string stubPath(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

inline const char* kMissingLibrary = "/nonexistent/tarvello/libespeak-ng.so.1";

}  // namespace tarvello::engine::testing
