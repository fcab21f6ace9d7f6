#include "host/engine/engined_cli.hpp"

#include <QDir>
#include <QFileInfo>

namespace tarvello::host {

QString EnginedCli::resolve() {
    return resolve(HostLayout::current());
}

QString EnginedCli::resolve(const HostLayout& layout) {
    const QString fromEnv = qEnvironmentVariable("QUINDLE_ENGINED");
    if (!fromEnv.isEmpty()) return fromEnv;
    if (auto located = locateBinary(QStringLiteral("engined"), QStringLiteral("enginepack"), layout))
        return *located;
    return QStringLiteral("engined");
}

std::optional<QString> EnginedCli::locateBinary(const QString& name, const QString& packageFolder,
                                                const HostLayout& layout) {
    const QString installed = QDir(layout.libexecDir()).filePath(name);
    if (isExecutableFile(installed)) return installed;
    // A released program must never pick up an engine lying around in the folder
    // it was started from: the build-tree search exists for developer builds only.
    if (!layout.developerBuild) return std::nullopt;

    const QString relative = QStringLiteral("/native/") + packageFolder + QLatin1Char('/') + name;
    if (!layout.buildRoot.isEmpty()) {
        const QString inBuild = layout.buildRoot + relative;
        if (isExecutableFile(inBuild)) return inBuild;
    }
    for (const QString& root : {layout.workingDir, layout.executableDir}) {
        if (root.isEmpty()) continue;
        for (const QString& ancestor : ancestorPaths(root)) {
            for (const QString& middle : {QStringLiteral("/build"), QString()}) {
                const QString candidate = QDir::cleanPath(ancestor + middle + relative);
                if (isExecutableFile(candidate)) return candidate;
            }
        }
    }
    return std::nullopt;
}

QStringList EnginedCli::ancestorPaths(const QString& path) {
    if (path.isEmpty()) return {};
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList out;
    while (true) {
        out.append(current);
        const QString parent = QFileInfo(current).path();  // textual: the folders need not exist
        if (parent == current) break;
        current = parent;
    }
    return out;
}

}  // namespace tarvello::host
