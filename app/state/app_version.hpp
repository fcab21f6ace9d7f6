#pragma once

// The application's name, version, build and identifier, with the tags derived from them.

#include <QString>

namespace tarvello::app {

struct AppVersion {
    QString name;
    QString version;
    QString build;
    QString bundleId;

    // Once per process: reads the application's own information (name, version, build,
    // desktop identifier) and keeps it; later calls do nothing.
    static void init();
    // Stores a given record (tests, and hosts that know their build).
    static void initWith(const AppVersion& version);
    // The stored record, or the fallback ("quindle", "0.0.0", "dev", "com.orvandel.quindle").
    static AppVersion current();

    QString diaryTag() const;            // version "+" build
    QString crashReportRelease() const;  // name "@" version "+" build
    QString displayVersion() const;      // 1.4.2 with build 87 shows as 1.4.87
    bool operator==(const AppVersion&) const = default;
};

}  // namespace tarvello::app
