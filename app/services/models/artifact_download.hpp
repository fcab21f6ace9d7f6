#pragma once

// Installs one artefact of the distribution manifest into its folder: files are fetched
// by ranged GET into part files (hub first, then the mirror), resumed after any
// interruption, checked by size and SHA-256 while they arrive, staged in "<dir>.download"
// and published by renaming the complete folder. Nothing half-written is ever installed.

#include <QFuture>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

#include "services/models/model_distribution.hpp"

class QNetworkAccessManager;

namespace tarvello::app {

struct ArtifactDownloadProgress {
    qint64 receivedBytes = 0;
    qint64 totalBytes = 0;
    bool operator==(const ArtifactDownloadProgress&) const = default;
};
using ArtifactProgressCallback = std::function<void(const ArtifactDownloadProgress&)>;

// Set by its owner; the service only reads it, so a cancelled token cancels any later
// download it is passed to.
class ArtifactDownloadCancelToken {
  public:
    void cancel() const { state_->store(true); }
    bool isCancelled() const { return state_->load(); }

  private:
    std::shared_ptr<std::atomic<bool>> state_ = std::make_shared<std::atomic<bool>>(false);
};

class ArtifactDownloadException : public std::runtime_error {
  public:
    // `networkFailure`: the transfer itself could not reach or keep a connection to the
    // server (as opposed to an answer that was wrong).
    // `interrupted`: a server answered and its connection was lost before the file was
    // whole; what arrived is kept and the next try continues from there.
    explicit ArtifactDownloadException(const QString& message, bool networkFailure = false,
                                       bool interrupted = false)
        : std::runtime_error(message.toStdString()),
          message_(message),
          networkFailure_(networkFailure),
          interrupted_(interrupted) {}
    const QString& message() const { return message_; }
    bool isNetworkFailure() const { return networkFailure_; }
    bool isInterrupted() const { return interrupted_; }

  private:
    QString message_;
    bool networkFailure_;
    bool interrupted_;
};

class ArtifactDownloadCancelledException : public std::runtime_error {
  public:
    ArtifactDownloadCancelledException() : std::runtime_error("Model artifact download cancelled") {}
    QString message() const { return QStringLiteral("Model artifact download cancelled"); }
};

// The HTTP side: which network manager, the model hub's origin (tests point it at a local
// server) and the longest silence of a transfer before it counts as lost.
struct HttpArtifactDownloadClient {
    QNetworkAccessManager* network = nullptr;  // none: one of the service's own
    QString hubOrigin = kModelHubOrigin;
    int stallTimeoutMs = 60'000;
};

class ArtifactModelDownloadService {
  public:
    explicit ArtifactModelDownloadService(HttpArtifactDownloadClient client = {});
    ~ArtifactModelDownloadService();
    ArtifactModelDownloadService(const ArtifactModelDownloadService&) = delete;
    ArtifactModelDownloadService& operator=(const ArtifactModelDownloadService&) = delete;

    // Completes when the artefact is installed in `dir`; fails with ArtifactDownloadException,
    // ArtifactDownloadCancelledException or a file-system error (std::runtime_error).
    QFuture<void> download(const RuntimeModelArtifact& artifact, const QString& dir,
                           ArtifactDownloadCancelToken cancel = {}, ArtifactProgressCallback onProgress = {});
    // Presence and sizes only; no digest.
    static bool isReady(const RuntimeModelArtifact& artifact, const QString& dir);
    // Every file present and matching its digest (files without one only need to exist).
    QFuture<bool> verify(const RuntimeModelArtifact& artifact, const QString& dir) const;
    static bool verifyNow(const RuntimeModelArtifact& artifact, const QString& dir);
    // Deletes each installed file whose bytes do not match its digest, so that the artefact is
    // no longer ready and the next download fetches those files (the sound ones are reused).
    // Answers the deleted files' paths within the artefact.
    static QStringList discardDamagedNow(const RuntimeModelArtifact& artifact, const QString& dir);
    // Deletes the staging folder and the artefact folder.
    QFuture<void> remove(const QString& dir) const;

    // Lower-case hex SHA-256 of a file, read as a stream; none when it cannot be read.
    static std::optional<QString> sha256OfFile(const QString& path);

    const HttpArtifactDownloadClient& client() const { return client_; }

  private:
    HttpArtifactDownloadClient client_;
    std::unique_ptr<QNetworkAccessManager> ownNetwork_;
};

}  // namespace tarvello::app
