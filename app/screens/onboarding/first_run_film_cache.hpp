#pragma once

// The first-run film: its address for an interface language, found in a small JSON
// manifest on the maker's web origin (or, when that does not answer with JSON, on its
// media storage origin), downloaded once into the application support folder and
// served from there afterwards. Only whole downloads are ever served.

#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace tarvello::app {

// A load that failed, with the text the panel logs.
class FirstRunFilmError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct FirstRunFilmConfig {
    QUrl webOrigin;           // primary manifest at /media/first-run/videos.json
    QUrl mediaStorageOrigin;  // fallback manifest at /first-run/videos.json
    QString cacheFolder;      // the "first-run-film" folder
    int manifestTimeoutMs = 10000;
};

// Above this the film is refused; a file of `kFirstRunFilmMinBytes` or fewer is no film.
inline constexpr qint64 kFirstRunFilmMaxBytes = 26214400;
inline constexpr qint64 kFirstRunFilmMinBytes = 1024;

// "assets/onboarding/<lang>/<kind>.png" for one of the thirteen interface languages, else en.
QString onboardingPreviewAsset(const QString& languageCode, const QString& kind);

class FirstRunFilmCache {
  public:
    FirstRunFilmCache(QNetworkAccessManager& http, FirstRunFilmConfig config);

    // The cached film file of the language, downloading it first when needed.
    QFuture<QString> load(const QString& locale);
    // The absolute HTTPS address of the film for the language.
    QFuture<QUrl> resolveVideoUri(const QString& locale);
    // The film URL a decoded manifest gives for the language (full code, base code, en).
    static std::optional<QString> resolveMp4Url(const QJsonObject& manifest, const QString& locale);
    // Where the film of `url` is cached: "<folder>/<sha256 of url>.mp4".
    QString cachePathFor(const QString& url) const;
    // Downloads running in this process (tests read it).
    static int inFlightCount();

  private:
    QFuture<QString> download(const QUrl& url, const QString& path);
    QNetworkAccessManager* http_;
    FirstRunFilmConfig config_;
};

}  // namespace tarvello::app
