#pragma once
// Small shell scripts standing in for outside programs, in a private scratch
// folder, plus the helpers to point the environment at them.

#include "testsupport/test_support.hpp"

namespace tarvello::engine::testing {

using tarvello::testing::readFile;
using tarvello::testing::ScopedEnv;
using tarvello::testing::TempFolder;
using tarvello::testing::writeScript;

// Whether a process of that id still runs (a zombie counts as ended); waits up
// to two seconds for it to go.
bool processEnds(int pid);

}  // namespace tarvello::engine::testing
