#pragma once

// The checkout and build folders of the test program that is running. They reach the program
// at run time, not as compile definitions: a path compiled in makes every clone's objects
// differ, so a fresh clone could never take them from the compiler cache.

#include <QString>

namespace tarvello::app::e2e {

// TARVELLO_BUILD_ROOT as CTest sets it; else the nearest folder above the program holding a
// CMakeCache.txt. Ends the program with a message when neither is there.
QString buildRoot();

// TARVELLO_SOURCE_ROOT as CTest sets it; else the source folder the build's CMakeCache.txt names.
QString sourceRoot();

// `relative` (which starts with "/") below the checkout.
QString sourcePath(const QString& relative);

}  // namespace tarvello::app::e2e
