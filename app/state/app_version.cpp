#include "state/app_version.hpp"

#include <QCoreApplication>
#include <QStringList>
#include <optional>

namespace tarvello::app {

namespace {

std::optional<AppVersion>& stored() {
    static std::optional<AppVersion> version;
    return version;
}

}  // namespace

void AppVersion::init() {
    if (stored()) return;
    // "1.4.2+87" or "1.4.2": the build rides after a plus, as the diary tag writes it.
    const QString full = QCoreApplication::applicationVersion();
    const qsizetype plus = full.indexOf(QLatin1Char('+'));
    AppVersion version;
    version.name = QCoreApplication::applicationName();
    version.version = plus < 0 ? full : full.left(plus);
    version.build = plus < 0 ? QString() : full.mid(plus + 1);
    version.bundleId = QCoreApplication::organizationDomain();
    if (version.name.isEmpty() || version.version.isEmpty())
        return;  // nothing to read yet: keep the fallback
    stored() = version;
}

void AppVersion::initWith(const AppVersion& version) {
    if (!stored()) stored() = version;
}

AppVersion AppVersion::current() {
    if (stored()) return *stored();
    return AppVersion{QStringLiteral("quindle"), QStringLiteral("0.0.0"), QStringLiteral("dev"),
                      QStringLiteral("com.orvandel.quindle")};
}

QString AppVersion::diaryTag() const {
    return version + QLatin1Char('+') + build;
}

QString AppVersion::crashReportRelease() const {
    return name + QLatin1Char('@') + version + QLatin1Char('+') + build;
}

QString AppVersion::displayVersion() const {
    if (build.isEmpty()) return version;
    const QStringList parts = version.split(QLatin1Char('.'));
    const QString second = parts.size() > 1 ? parts[1] : QStringLiteral("0");
    return parts[0] + QLatin1Char('.') + second + QLatin1Char('.') + build;
}

}  // namespace tarvello::app
