/*
 * Builds the ordered list of places for the App library and picks the first that is a regular
 * file.
 */
#include "host/window/app_library.hpp"

#include <QDir>
#include <QFileInfo>

namespace tarvello::host {

QStringList appLibraryCandidates(const HostLayout& layout) {
    QStringList out{QDir(layout.libDir()).filePath(QStringLiteral("libtarvello_app.so"))};
    if (layout.developerBuild && !layout.buildRoot.isEmpty())
        out.append(QDir(layout.buildRoot).filePath(QStringLiteral("app/libtarvello_app.so")));
    return out;
}

QString locateAppLibrary(const HostLayout& layout) {
    const QStringList candidates = appLibraryCandidates(layout);
    for (const QString& c : candidates) {
        if (QFileInfo(c).isFile()) return c;
    }
    // The list always starts with the installed path, so first() is valid even when no file was
    // found.
    return candidates.first();
}

}  // namespace tarvello::host
