#pragma once
// The update feed: an RSS "appcast" whose items name a release by version, with
// a page for it. Only reading and comparing; nothing is ever downloaded or run.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvello::host {

struct AppcastItem {
    QString title;
    QString version;         // the machine version (sparkle:version)
    QString displayVersion;  // sparkle:shortVersionString, else the version
    QUrl releasePage;        // http(s) only; empty when the item has none
    bool operator==(const AppcastItem&) const = default;
};

class AppcastError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The items with a version, for this platform (an enclosure's sparkle:os, when
// given, must be "linux"). Throws AppcastError for XML that is not an RSS feed.
std::vector<AppcastItem> parseAppcast(const QByteArray& xml);

// <0, 0, >0 as a is older than, equal to or newer than b. Numbers compare as
// numbers, a release is newer than its pre-releases ("1.0" > "1.0b2"), and a
// further number is newer ("1.0.1" > "1.0").
int compareVersions(const QString& a, const QString& b);

// The newest item newer than the current version, if any.
std::optional<AppcastItem> newerRelease(const std::vector<AppcastItem>& items, const QString& currentVersion);

}  // namespace tarvello::host
