#pragma once

// The checkout and build folders of the test program that is running. They reach the program
// at run time, not as compile definitions: a path compiled in makes every clone's objects
// differ, so a fresh clone could never take them from the compiler cache.

#include <QString>

namespace tarvello::app::e2e {

// TARVELLO_BUILD_ROOT and TARVELLO_SOURCE_ROOT as CTest (and scripts/bench) set them. Each ends
// the program with a message naming the variable when it is unset, rather than guessing a
// folder that may belong to another build.
QString buildRoot();
QString sourceRoot();

// `relative` below the checkout or the build tree; a leading "/" is optional.
QString sourcePath(const QString& relative);
QString buildPath(const QString& relative);

}  // namespace tarvello::app::e2e
