#pragma once
// Small shell scripts standing in for outside programs, in a private scratch
// folder, plus the helpers to point the environment at them.

#include "testsupport/test_support.hpp"

namespace tarvello::engine::testing {

using tarvello::testing::processEnds;
using tarvello::testing::readFile;
using tarvello::testing::ScopedEnv;
using tarvello::testing::TempFolder;
using tarvello::testing::writeScript;

}  // namespace tarvello::engine::testing
