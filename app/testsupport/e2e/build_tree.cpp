/*
 * Resolves paths below the checkout and the build tree from two environment variables, read afresh
 * on each call.
 */
#include "testsupport/e2e/build_tree.hpp"

#include <cstdio>
#include <cstdlib>

namespace tarvello::app::e2e {
namespace {

QString root(const char* variable) {
    const QString set = qEnvironmentVariable(variable);
    if (set.isEmpty()) {
        std::fprintf(stderr,
                     "%s is not set: run this test through ctest, or set TARVELLO_SOURCE_ROOT and "
                     "TARVELLO_BUILD_ROOT\n",
                     variable);
        // Going on with an empty base would turn "a/b" into "/a/b", a path from the file system's
        // root.
        std::abort();
    }
    return set;
}

QString below(const QString& base, QString relative) {
    while (relative.startsWith(u'/')) relative.remove(0, 1);
    // A path that is empty or made of slashes alone gives the base unchanged, without a trailing
    // slash.
    if (relative.isEmpty()) return base;
    return base.endsWith(u'/') ? base + relative : base + u'/' + relative;
}

}  // namespace

QString buildRoot() {
    return root("TARVELLO_BUILD_ROOT");
}

QString sourceRoot() {
    return root("TARVELLO_SOURCE_ROOT");
}

QString sourcePath(const QString& relative) {
    return below(sourceRoot(), relative);
}

QString buildPath(const QString& relative) {
    return below(buildRoot(), relative);
}

}  // namespace tarvello::app::e2e
