#pragma once
// Helpers shared by the phonetics tests: scoped environment variables and the
// look-alike eSpeak NG libraries.

#include <cstdlib>
#include <string>

#include "testsupport/test_support.hpp"

namespace tarvello::engine::testing {

using tarvello::testing::ScopedEnv;

inline std::string stubPath(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

inline const char* kMissingLibrary = "/nonexistent/tarvello/libespeak-ng.so.1";

}  // namespace tarvello::engine::testing
