#include "services/models/artifact_download.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "engine/client/async.hpp"
#include "services/models/sha256_stream.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

namespace {

constexpr qint64 kHashBlock = 1 << 20;
constexpr qint64 kReadBuffer = 4 << 20;

QString fileIn(const QString& dir, const QString& relative) {
    return dir + QLatin1Char('/') + relative;
}

[[noreturn]] void fileSystemFailure(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// The digests a file is checked by, fed in one pass over the bytes: its SHA-256, or, when a
// source publishes none, the SHA-1 and MD5 it does publish.
class FileDigests {
  public:
    FileDigests() = default;
    explicit FileDigests(const RuntimeModelFile& file) {
        if (!file.sha256.isEmpty()) {
            add(DigestAlgorithm::sha256, file.sha256);
            return;
        }
        add(DigestAlgorithm::sha1, file.sha1);
        add(DigestAlgorithm::md5, file.md5);
    }
    bool isEmpty() const { return checks_.empty(); }
    void addData(const QByteArray& bytes) {
        for (auto& check : checks_) check.stream->addData(bytes);
    }
    // The first digest that differs, as (expected, actual); none when every one matches.
    // Finishes the digests.
    std::optional<std::pair<QString, QString>> mismatch() {
        for (auto& check : checks_) {
            const QString actual = check.stream->hexDigest();
            if (actual.compare(check.expected, Qt::CaseInsensitive) != 0)
                return std::pair{check.expected, actual};
        }
        return std::nullopt;
    }

  private:
    void add(DigestAlgorithm algorithm, const QString& expected) {
        if (!expected.isEmpty()) checks_.push_back({expected, std::make_unique<DigestStream>(algorithm)});
    }
    struct Check {
        QString expected;
        std::unique_ptr<DigestStream> stream;
    };
    std::vector<Check> checks_;
};

template <typename Hash>
bool addFileTo(Hash& hash, const QString& path, qint64 limit = -1) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    qint64 left = limit < 0 ? file.size() : limit;
    while (left > 0) {
        const QByteArray block = file.read(std::min(left, kHashBlock));
        if (block.isEmpty()) return false;
        hash.addData(block);
        left -= block.size();
    }
    return true;
}

// Every digest of the record matches the file's bytes.
bool digestsMatch(const RuntimeModelFile& file, const QString& path) {
    FileDigests digests(file);
    return addFileTo(digests, path) && !digests.mismatch();
}

// "Complete": the digests match when there are any, else the declared size, else it exists.
bool isComplete(const RuntimeModelFile& file, const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    if (file.hasDigest()) return digestsMatch(file, path);
    if (file.bytes >= 1) return info.size() == file.bytes;
    return true;
}

// "bytes <first>-<last>/<total>" (the total may be "*"); none when it is not that form.
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    std::optional<qint64> total;
};
std::optional<ContentRange> parseContentRange(const QByteArray& header) {
    const QByteArray text = header.trimmed();
    if (!text.startsWith("bytes ")) return std::nullopt;
    const QByteArray spec = text.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    const qsizetype slash = spec.indexOf('/');
    if (dash <= 0 || slash <= dash + 1) return std::nullopt;
    bool okFirst = false, okLast = false;
    ContentRange range;
    range.first = spec.left(dash).toLongLong(&okFirst);
    range.last = spec.mid(dash + 1, slash - dash - 1).toLongLong(&okLast);
    if (!okFirst || !okLast || range.first < 0 || range.last < range.first) return std::nullopt;
    const QByteArray total = spec.mid(slash + 1);
    if (total != "*") {
        bool okTotal = false;
        range.total = total.toLongLong(&okTotal);
        if (!okTotal || *range.total <= range.last) return std::nullopt;
    }
    return range;
}

// A model file is never a web page; an error or sign-in page served with status 200 is.
bool isWebPagePath(const QString& path) {
    return path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive);
}
bool looksLikeWebPage(const QByteArray& start) {
    QByteArray head = start.left(256);
    if (head.startsWith("\xEF\xBB\xBF")) head.remove(0, 3);
    head = head.trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html");
}

void makeParent(const QString& path) {
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        fileSystemFailure(QStringLiteral("could not create the folder %1").arg(parent));
}

void removeTree(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    if (info.isDir() && !info.isSymLink()) {
        if (!QDir(path).removeRecursively())
            fileSystemFailure(QStringLiteral("could not remove %1").arg(path));
    } else if (!QFile::remove(path)) {
        fileSystemFailure(QStringLiteral("could not remove %1").arg(path));
    }
}

// The staging folder's empty folders, deepest first, and the staging folder itself when nothing
// is left in it: a download that failed before a byte arrived leaves no trace, while a part file
// a later try continues stays with the folders it is in.
void removeEmptyStaging(const QString& staging) {
    QStringList folders;
    QDirIterator it(staging, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) folders << it.next();
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // rmdir removes only an empty folder.
    for (const QString& folder : folders) QDir().rmdir(folder);
    QDir().rmdir(staging);
}

// Files of the current installation that are still valid are copied into the staging
// folder instead of being fetched again. Answers which staged files are complete.
QList<bool> seedStaging(const RuntimeModelArtifact& artifact, const QString& dir, const QString& staging) {
    if (!QDir().mkpath(staging))
        fileSystemFailure(QStringLiteral("could not create the folder %1").arg(staging));
    QList<bool> complete;
    for (const auto& file : artifact.files) {
        const QString staged = fileIn(staging, file.path);
        bool done = isComplete(file, staged);
        if (!done) {
            const QString installed = fileIn(dir, file.path);
            if (isComplete(file, installed)) {
                makeParent(staged);
                if (QFileInfo::exists(staged)) removeTree(staged);
                if (!QFile::copy(installed, staged))
                    fileSystemFailure(QStringLiteral("could not copy %1 into %2").arg(installed, staged));
                done = true;
            }
        }
        complete.append(done);
    }
    return complete;
}

// Every staged file was checked as it arrived or as it was seeded; here it only has to be there.
bool stagedFilesPresent(const RuntimeModelArtifact& artifact, const QString& staging) {
    for (const auto& file : artifact.files) {
        const QFileInfo info(fileIn(staging, file.path));
        if (!info.isFile()) return false;
        if (file.bytes >= 1 && info.size() != file.bytes) return false;
    }
    return true;
}

void publish(const QString& staging, const QString& dir) {
    const QString old = dir + QStringLiteral(".old");
    if (!QDir().mkpath(QFileInfo(dir).absolutePath()))
        fileSystemFailure(QStringLiteral("could not create the parent of %1").arg(dir));
    removeTree(old);
    if (QFileInfo::exists(dir) && !QDir().rename(dir, old))
        fileSystemFailure(QStringLiteral("could not move %1 aside").arg(dir));
    if (!QDir().rename(staging, dir)) {
        if (!QFileInfo::exists(dir) && QFileInfo::exists(old)) QDir().rename(old, dir);
        fileSystemFailure(QStringLiteral("could not install %1").arg(dir));
    }
    removeTree(old);
}

// One download of one artefact, from seeding to publishing. Lives until it settles.
class DownloadRun : public QObject {
  public:
    DownloadRun(QNetworkAccessManager* network, HttpArtifactDownloadClient client,
                RuntimeModelArtifact artifact, QString dir, ArtifactDownloadCancelToken cancel,
                ArtifactProgressCallback onProgress)
        : network_(network),
          client_(std::move(client)),
          artifact_(std::move(artifact)),
          dir_(std::move(dir)),
          staging_(dir_ + QStringLiteral(".download")),
          cancel_(std::move(cancel)),
          onProgress_(std::move(onProgress)) {
        cancelPoll_.setInterval(50);
        connect(&cancelPoll_, &QTimer::timeout, this, [this] {
            if (cancel_.isCancelled())
                abortTransfer(std::make_exception_ptr(ArtifactDownloadCancelledException()));
        });
    }

    QFuture<void> start() {
        const QFuture<void> future = done_.future();
        if (artifact_.files.isEmpty()) {
            settle(std::make_exception_ptr(ArtifactDownloadException(
                QStringLiteral("No files listed for %1. The bundled distribution manifest is incomplete.")
                    .arg(artifact_.id))));
            return future;
        }
        if (ArtifactModelDownloadService::isReady(artifact_, dir_)) {
            settle(nullptr);
            return future;
        }
        total_ = artifact_.sizeBytes();
        thenOn(QtConcurrent::run([a = artifact_, d = dir_, s = staging_] { return seedStaging(a, d, s); }),
               this, [this](QFuture<QList<bool>> seeded) {
                   try {
                       complete_ = seeded.result();
                   } catch (...) {
                       settle(std::current_exception());
                       return;
                   }
                   nextFile();
               });
        return future;
    }

  private:
    const RuntimeModelFile& file() const { return artifact_.files[index_]; }

    void report(qint64 received) {
        if (onProgress_) onProgress_({received, total_});
    }

    void nextFile() {
        while (index_ < artifact_.files.size()) {
            if (cancel_.isCancelled()) {
                settle(std::make_exception_ptr(ArtifactDownloadCancelledException()));
                return;
            }
            if (!complete_[index_]) {
                fetch();
                return;
            }
            finished_ += file().bytes;
            report(finished_);
            ++index_;
        }
        finish();
    }

    void fetch() {
        addresses_.clear();
        if (auto hub = artifact_.hfUrl(file(), client_.hubOrigin)) addresses_.append(*hub);
        if (auto mirror = artifact_.mirrorUrl(file())) addresses_.append(*mirror);
        attempt_ = 0;
        lastError_.reset();
        allNetwork_ = true;
        interrupted_ = false;
        target_ = fileIn(staging_, file().path);
        part_ = target_ + QStringLiteral(".part");
        try {
            makeParent(target_);
        } catch (...) {
            settle(std::current_exception());
            return;
        }
        tryAddress();
    }

    void tryAddress() {
        if (attempt_ >= addresses_.size()) {
            const QString why = lastError_.value_or(QStringLiteral("no source available"));
            // Offline only when no server answered at all: a hub that refuses and a mirror
            // that cannot be reached is a failed download that Retry will not mend.
            settle(std::make_exception_ptr(ArtifactDownloadException(
                QStringLiteral("Failed to download %1/%2: %3").arg(artifact_.id, file().path, why),
                !addresses_.isEmpty() && allNetwork_, interrupted_)));
            return;
        }
        offset_ = QFileInfo(part_).isFile() ? QFileInfo(part_).size() : 0;
        if (file().bytes >= 1 && offset_ >= file().bytes) {
            QFile::remove(part_);
            offset_ = 0;
        }
        if (offset_ == 0) {
            send(nullptr);
            return;
        }
        // The digest covers the whole file: take in what the part file already holds
        // before the rest arrives.
        thenOn(
            QtConcurrent::run([path = part_, limit = offset_, f = file()]() -> std::shared_ptr<FileDigests> {
                auto hash = std::make_shared<FileDigests>(f);
                if (hash->isEmpty()) return QFile(path).open(QIODevice::ReadOnly) ? hash : nullptr;
                return addFileTo(*hash, path, limit) ? hash : nullptr;
            }),
            this, [this](QFuture<std::shared_ptr<FileDigests>> prefix) {
                auto hash = prefix.result();
                if (!hash) offset_ = 0;
                send(std::move(hash));
            });
    }

    void send(std::shared_ptr<FileDigests> prefixHash) {
        prefixHash_ = std::move(prefixHash);
        hash_.reset();
        statusSeen_ = false;
        attemptOver_ = false;
        count_ = 0;
        QNetworkRequest request{QUrl(addresses_[attempt_])};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        if (offset_ > 0) request.setRawHeader("range", "bytes=" + QByteArray::number(offset_) + "-");
        if (client_.stallTimeoutMs > 0) request.setTransferTimeout(client_.stallTimeoutMs);
        reply_ = network_->get(request);
        reply_->setReadBufferSize(kReadBuffer);
        QNetworkReply* reply = reply_;
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            if (reply == reply_) onData();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
        cancelPoll_.start();
    }

    // Decides, once the status is known, whether the part file is continued or rewritten.
    bool acceptStatus() {
        if (statusSeen_) return true;
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) return false;  // a redirect; the next answer counts
        statusSeen_ = true;
        if (status != 200 && status != 206) {
            attemptFailed(
                QStringLiteral("Download failed (%1) for %2.").arg(status).arg(addresses_[attempt_]), false);
            return false;
        }
        const bool resume = status == 206 && offset_ > 0 && prefixHash_;
        if (status == 206 && !partAnswerFits(resume ? offset_ : 0)) return false;
        const QString type = reply_->header(QNetworkRequest::ContentTypeHeader).toString().trimmed();
        if (type.startsWith(QLatin1String("text/html"), Qt::CaseInsensitive) && !isWebPagePath(file().path)) {
            refuseWebPage();
            return false;
        }
        out_ = std::make_unique<QFile>(part_);
        if (!out_->open(resume ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
            abortTransfer(std::make_exception_ptr(std::runtime_error(
                QStringLiteral("could not open %1: %2").arg(part_, out_->errorString()).toStdString())));
            return false;
        }
        hash_ = resume ? prefixHash_ : std::make_shared<FileDigests>(file());
        count_ = resume ? offset_ : 0;
        answerFrom_ = count_;
        sniff_ = !resume && !isWebPagePath(file().path);
        return true;
    }

    // A partial answer continues the part file only when it starts where the part file
    // ends and belongs to a file of the declared size; anything else would splice two
    // different bodies together.
    bool partAnswerFits(qint64 from) {
        const QByteArray header = reply_->rawHeader("Content-Range");
        const auto range = parseContentRange(header);
        const qint64 declared = file().bytes;
        const bool fits = range && range->first == from &&
                          (!range->total ||
                           (range->last + 1 == *range->total && (declared < 1 || *range->total == declared)));
        if (fits) return true;
        QFile::remove(part_);
        attemptFailed(QStringLiteral("Unexpected Content-Range \"%1\" for %2 (asked from byte %3).")
                          .arg(QString::fromLatin1(header), addresses_[attempt_])
                          .arg(from),
                      false);
        return false;
    }

    void refuseWebPage() {
        attemptFailed(QStringLiteral("%1 answered with a web page instead of %2.")
                          .arg(addresses_[attempt_], file().path),
                      false);
    }
    void onData() {
        if (attemptOver_ || !reply_) return;
        if (cancel_.isCancelled()) {
            abortTransfer(std::make_exception_ptr(ArtifactDownloadCancelledException()));
            return;
        }
        if (!acceptStatus()) return;
        const QByteArray chunk = reply_->readAll();
        if (chunk.isEmpty()) return;
        if (sniff_) {
            sniff_ = false;
            if (looksLikeWebPage(chunk)) {
                QFile::remove(part_);
                refuseWebPage();
                return;
            }
        }
        // A body longer than the declared size is not the file: stop at the first byte too
        // many rather than fetching the rest of whatever the server sends.
        if (file().bytes >= 1 && count_ + chunk.size() > file().bytes) {
            const qint64 arrived = count_ + chunk.size();
            QFile::remove(part_);
            attemptFailed(QStringLiteral("Size mismatch for %1: got more than %2 bytes (%3 so far).")
                              .arg(file().path)
                              .arg(file().bytes)
                              .arg(arrived),
                          false);
            return;
        }
        if (out_->write(chunk) != chunk.size()) {
            abortTransfer(std::make_exception_ptr(std::runtime_error(
                QStringLiteral("could not write %1: %2").arg(part_, out_->errorString()).toStdString())));
            return;
        }
        hash_->addData(chunk);
        count_ += chunk.size();
        report(finished_ + count_);
    }

    void onFinished(QNetworkReply* reply) {
        reply->deleteLater();
        if (reply != reply_ || attemptOver_) return;
        cancelPoll_.stop();
        if (reply->error() == QNetworkReply::NoError) onData();  // whatever is left in the buffer
        if (attemptOver_) return;
        const auto code = reply->error();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Codes below 100 are the connection's own failures (refused, closed, time-out,
        // host not found); the rest are answers of the server.
        const bool connectionLost =
            code != QNetworkReply::NoError && code < QNetworkReply::ProxyConnectionRefusedError;
        // A redirect whose target could not be reached still carries the redirect's status.
        const bool redirecting = status >= 300 && status < 400;
        if (status != 0 && status != 200 && status != 206 && !(redirecting && connectionLost)) {
            attemptFailed(
                QStringLiteral("Download failed (%1) for %2.").arg(status).arg(addresses_[attempt_]), false);
            return;
        }
        if (code != QNetworkReply::NoError) {
            // A connection that carried part of the file and then broke, or that the server
            // accepted and closed: the server is there, and the next try continues the file.
            const bool cutOff = connectionLost && ((statusSeen_ && count_ > answerFrom_) ||
                                                   code == QNetworkReply::RemoteHostClosedError);
            attemptFailed(QStringLiteral("%1 (%2)").arg(reply->errorString(), addresses_[attempt_]),
                          connectionLost && !cutOff, cutOff);
            return;
        }
        if (!acceptStatus()) return;
        // Qt can finish an answer whose connection was cut as if it were whole (a reset
        // while it resends): a body short of its own Content-Length is a lost connection,
        // and the part file keeps what arrived for the next try.
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && count_ - answerFrom_ < declared.toLongLong()) {
            attemptFailed(QStringLiteral("Connection closed after %1 of %2 bytes (%3)")
                              .arg(count_ - answerFrom_)
                              .arg(declared.toLongLong())
                              .arg(addresses_[attempt_]),
                          false, true);
            return;
        }
        reply_ = nullptr;
        if (!closePart()) return;
        const RuntimeModelFile& f = file();
        if (f.bytes >= 1 && count_ != f.bytes) {
            QFile::remove(part_);
            attemptFailed(QStringLiteral("Size mismatch for %1: got %2, expected %3.")
                              .arg(f.path)
                              .arg(count_)
                              .arg(f.bytes),
                          false);
            return;
        }
        if (const auto wrong = hash_->mismatch()) {
            QFile::remove(part_);
            attemptFailed(QStringLiteral("Checksum mismatch for %1 (expected %2, got %3).")
                              .arg(f.path, wrong->first, wrong->second),
                          false);
            return;
        }
        if (QFileInfo::exists(target_)) QFile::remove(target_);
        if (!QFile::rename(part_, target_)) {
            attemptOver_ = true;
            settle(std::make_exception_ptr(
                std::runtime_error(QStringLiteral("could not rename %1").arg(part_).toStdString())));
            return;
        }
        attemptOver_ = true;
        finished_ += f.bytes;
        report(finished_);
        complete_[index_] = true;
        ++index_;
        nextFile();
    }

    bool closePart() {
        if (!out_) return true;
        const bool ok = out_->flush();
        out_->close();
        out_.reset();
        if (!ok) {
            attemptOver_ = true;
            settle(std::make_exception_ptr(
                std::runtime_error(QStringLiteral("could not write %1").arg(part_).toStdString())));
        }
        return ok;
    }

    void attemptFailed(const QString& why, bool network, bool interrupted = false) {
        attemptOver_ = true;
        cancelPoll_.stop();
        if (reply_) {
            QPointer<QNetworkReply> reply = reply_;
            reply_ = nullptr;
            if (!reply->isFinished()) reply->abort();
        }
        closePart();
        if (settled_) return;
        lastError_ = why;
        allNetwork_ = allNetwork_ && network;
        interrupted_ = interrupted_ || interrupted;
        // Every failed address goes to the capture log, so the set-up's debug info names them all.
        CaptureLog::instance().log(QStringLiteral("model_download.address_failed"),
                                   {{QStringLiteral("artifact"), artifact_.id},
                                    {QStringLiteral("file"), file().path},
                                    {QStringLiteral("address"), addresses_[attempt_]},
                                    {QStringLiteral("reason"), why}});
        ++attempt_;
        tryAddress();
    }

    // Ends the transfer in flight and the whole download; the part file keeps what arrived.
    void abortTransfer(std::exception_ptr error) {
        attemptOver_ = true;
        cancelPoll_.stop();
        if (reply_) {
            QPointer<QNetworkReply> reply = reply_;
            reply_ = nullptr;
            if (!reply->isFinished()) reply->abort();
        }
        if (out_) {
            out_->flush();
            out_->close();
            out_.reset();
        }
        settle(error);
    }

    void finish() {
        thenOn(QtConcurrent::run([a = artifact_, d = dir_, s = staging_] {
                   if (!stagedFilesPresent(a, s))
                       throw ArtifactDownloadException(
                           QStringLiteral("Download finished but verification failed for %1.").arg(a.id));
                   publish(s, d);
               }),
               this, [this](QFuture<void> published) { settle(failureOf(published)); });
    }

    void settle(std::exception_ptr error) {
        if (settled_) return;
        settled_ = true;
        cancelPoll_.stop();
        if (error) {
            removeEmptyStaging(staging_);
            done_.fail(error);
        } else {
            done_.complete();
        }
        deleteLater();
    }

    QNetworkAccessManager* network_;
    HttpArtifactDownloadClient client_;
    RuntimeModelArtifact artifact_;
    QString dir_;
    QString staging_;
    ArtifactDownloadCancelToken cancel_;
    ArtifactProgressCallback onProgress_;
    Completer<void> done_;
    QTimer cancelPoll_;
    bool settled_ = false;

    QList<bool> complete_;
    qint64 total_ = 0;
    qint64 finished_ = 0;
    qsizetype index_ = 0;

    QStringList addresses_;
    qsizetype attempt_ = 0;
    std::optional<QString> lastError_;  // the text of the last address's failure
    bool allNetwork_ = true;            // every address so far failed to connect
    bool interrupted_ = false;          // some address lost its connection mid-file
    QString target_;
    QString part_;
    qint64 offset_ = 0;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QFile> out_;
    std::shared_ptr<FileDigests> prefixHash_;
    std::shared_ptr<FileDigests> hash_;
    bool sniff_ = false;  // the next chunk is the body's first
    qint64 count_ = 0;
    qint64 answerFrom_ = 0;  // where this answer's body starts in the file
    bool statusSeen_ = false;
    bool attemptOver_ = false;
};

}  // namespace

ArtifactModelDownloadService::ArtifactModelDownloadService(HttpArtifactDownloadClient client)
    : client_(std::move(client)) {
    if (client_.network == nullptr) {
        ownNetwork_ = std::make_unique<QNetworkAccessManager>();
        client_.network = ownNetwork_.get();
    }
}

ArtifactModelDownloadService::~ArtifactModelDownloadService() = default;

QFuture<void> ArtifactModelDownloadService::download(const RuntimeModelArtifact& artifact, const QString& dir,
                                                     ArtifactDownloadCancelToken cancel,
                                                     ArtifactProgressCallback onProgress) {
    auto* run =
        new DownloadRun(client_.network, client_, artifact, dir, std::move(cancel), std::move(onProgress));
    return run->start();
}

bool ArtifactModelDownloadService::isReady(const RuntimeModelArtifact& artifact, const QString& dir) {
    if (artifact.files.isEmpty() || !QFileInfo(dir).isDir()) return false;
    for (const auto& file : artifact.files) {
        const QFileInfo info(fileIn(dir, file.path));
        if (!info.isFile()) return false;
        if (file.bytes >= 1 && info.size() != file.bytes) return false;
    }
    return true;
}

bool ArtifactModelDownloadService::verifyNow(const RuntimeModelArtifact& artifact, const QString& dir) {
    if (artifact.files.isEmpty()) return false;
    for (const auto& file : artifact.files) {
        const QString path = fileIn(dir, file.path);
        if (!QFileInfo(path).isFile()) return false;
        if (file.hasDigest() && !digestsMatch(file, path)) return false;
    }
    return true;
}

QStringList ArtifactModelDownloadService::discardDamagedNow(const RuntimeModelArtifact& artifact,
                                                            const QString& dir) {
    QStringList discarded;
    for (const auto& file : artifact.files) {
        const QString path = fileIn(dir, file.path);
        if (!file.hasDigest() || !QFileInfo(path).isFile() || digestsMatch(file, path)) continue;
        if (QFile::remove(path)) discarded << file.path;
    }
    return discarded;
}

QFuture<bool> ArtifactModelDownloadService::verify(const RuntimeModelArtifact& artifact,
                                                   const QString& dir) const {
    return runOffUiThread([artifact, dir] { return verifyNow(artifact, dir); });
}

QFuture<void> ArtifactModelDownloadService::remove(const QString& dir) const {
    return runOffUiThread([dir] {
        removeTree(dir + QStringLiteral(".download"));
        removeTree(dir);
    });
}

std::optional<QString> ArtifactModelDownloadService::sha256OfFile(const QString& path) {
    Sha256Stream hash;
    if (!addFileTo(hash, path)) return std::nullopt;
    return hash.hexDigest();
}

}  // namespace tarvello::app
