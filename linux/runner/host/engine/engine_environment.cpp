#include "host/engine/engine_environment.hpp"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace tarvello::host {

Environment bundledEngineLibraryEnvironment(const HostLayout& layout) {
    struct Item {
        QString path;
        bool executable;
        const char* variable;
    };
    const Item items[] = {
        {QDir(layout.libDir()).filePath("libonnxruntime.so.1"), false, "QUINDLE_ONNXRUNTIME_LIBRARY"},
        {QDir(layout.libDir()).filePath("libespeak-ng.so.1"), false, "PHONEMIZER_ESPEAK_LIBRARY"},
        {QDir(layout.shareDir()).filePath("espeak-ng-data"), false, "PHONEMIZER_ESPEAK_DATA_PATH"},
        {QDir(layout.libexecDir()).filePath("asrd"), true, "QUINDLE_LISNOR_BINARY"},
        {QDir(layout.libexecDir()).filePath("phonemed"), true, "QUINDLE_PHONEMED_BINARY"},
    };
    Environment env;
    for (const Item& item : items) {
        const bool present = item.executable ? isExecutableFile(item.path) : QFileInfo::exists(item.path);
        if (present) env.insert(QString::fromLatin1(item.variable), item.path);
    }
    return env;
}

Environment engineChildEnvironment(const Environment& overrides) {
    return engineChildEnvironment(overrides, HostLayout::current());
}

Environment engineChildEnvironment(const Environment& overrides, const HostLayout& layout) {
    Environment env;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys()) env.insert(key, system.value(key));
    const Environment bundled = bundledEngineLibraryEnvironment(layout);
    for (auto it = bundled.cbegin(); it != bundled.cend(); ++it) env.insert(it.key(), it.value());
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) env.insert(it.key(), it.value());
    return env;
}

Environment environmentOverrides(const QVariant& callArguments) {
    if (callArguments.typeId() != QMetaType::QVariantMap) return {};
    const QVariant value = callArguments.toMap().value(QStringLiteral("environment"));
    if (value.typeId() != QMetaType::QVariantMap) return {};
    const QVariantMap map = value.toMap();
    Environment out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.key().isEmpty() && it.value().typeId() == QMetaType::QString)
            out.insert(it.key(), it.value().toString());
    }
    return out;
}

}  // namespace tarvello::host
