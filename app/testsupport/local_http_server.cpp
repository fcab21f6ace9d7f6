#include "testsupport/local_http_server.hpp"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMutexLocker>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace tarvello::testsupport {

namespace {

QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 202:
            return "Accepted";
        case 206:
            return "Partial Content";
        case 302:
            return "Found";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 416:
            return "Range Not Satisfiable";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// "bytes=N-" gives N; anything else gives none.
std::optional<qint64> rangeStart(const QByteArray& range) {
    if (!range.startsWith("bytes=")) return std::nullopt;
    const QByteArray bounds = range.mid(6);
    const int dash = bounds.indexOf('-');
    if (dash <= 0) return std::nullopt;
    bool ok = false;
    const qint64 start = bounds.left(dash).toLongLong(&ok);
    return ok ? std::optional<qint64>(start) : std::nullopt;
}

}  // namespace

// One accepted connection: reads one request, answers it, closes.
class HttpConnection : public QObject {
  public:
    HttpConnection(LocalHttpServer* owner, QTcpSocket* socket)
        : QObject(socket), owner_(owner), socket_(socket) {
        connect(socket_, &QTcpSocket::readyRead, this, [this] { onRead(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { pump(); });
        // A TLS socket reports its progress as encrypted bytes leave.
        if (auto* tls = qobject_cast<QSslSocket*>(socket_))
            connect(tls, &QSslSocket::encryptedBytesWritten, this, [this] { pump(); });
        connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
    }

  private:
    void onRead() {
        if (answering_) return;
        request_ += socket_->readAll();
        const int end = request_.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = request_.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        HttpRequestRecord record;
        record.method = first.value(0);
        record.path = QString::fromUtf8(first.value(1));
        qint64 length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            const QByteArray name = colon > 0 ? line.left(colon).trimmed().toLower() : QByteArray();
            if (colon > 0) record.headers.append({name, line.mid(colon + 1).trimmed()});
            if (name == "range") record.range = line.mid(colon + 1).trimmed();
            if (name == "content-length") length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // A body is read whole before the answer (small in these tests).
        if (request_.size() - (end + 4) < length) return;
        record.body = request_.mid(end + 4, length);
        answering_ = true;
        owner_->record(record);
        const auto route = owner_->routeFor(record);
        route_ = route.value_or(HttpRoute::answer(404, "not found"));
        range_ = record.range;
        QTimer::singleShot(route_.delayMs, this, [this] { start(); });
    }

    void start() {
        started_ = true;
        if (!route_.bodyFile.isEmpty()) {
            file_ = std::make_unique<QFile>(route_.bodyFile);
            if (!file_->open(QIODevice::ReadOnly)) route_ = HttpRoute::answer(500, "unreadable body file");
        }
        const qint64 size = file_ ? file_->size() : route_.body.size();
        int status = route_.status;
        qint64 from = 0;
        QByteArray extra;
        if (status == 200 && route_.honourRange) {
            if (auto start = rangeStart(range_)) {
                if (*start >= size) {
                    status = 416;
                    extra = "Content-Range: bytes */" + QByteArray::number(size) + "\r\n";
                    from = size;
                } else {
                    status = 206;
                    from = route_.rangeFromOverride >= 0 ? std::min(route_.rangeFromOverride, size) : *start;
                    extra = "Content-Range: bytes " + QByteArray::number(from) + "-" +
                            QByteArray::number(size - 1) + "/" + QByteArray::number(size) + "\r\n";
                }
            }
        }
        remaining_ = size - from;
        if (file_) file_->seek(from);
        offset_ = from;
        sentBody_ = 0;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n";
        const qint64 declared = route_.declaredLength.value_or(remaining_);
        if (declared >= 0) head += "Content-Length: " + QByteArray::number(declared) + "\r\n";
        for (const auto& [name, value] : route_.headers) head += name + ": " + value + "\r\n";
        head += "Content-Type: " + route_.contentType + "\r\nConnection: close\r\n" + extra + "\r\n";
        socket_->write(head);
        pump();
    }

    void pump() {
        // A TLS socket also reports writes of its own (a session ticket after the handshake),
        // which may come before the answer starts; the body is only pumped once it has.
        if (!started_ || finished_ || waiting_) return;
        while (socket_->bytesToWrite() < 4 * route_.chunkBytes) {
            if (route_.breakAfter >= 0 && sentBody_ >= route_.breakAfter) {
                finish(true);
                return;
            }
            if (remaining_ <= 0) {
                finish(false);
                return;
            }
            qint64 n = std::min(remaining_, route_.chunkBytes);
            if (route_.breakAfter >= 0) n = std::min(n, route_.breakAfter - sentBody_);
            const QByteArray chunk = file_ ? file_->read(n) : route_.body.mid(offset_, n);
            socket_->write(chunk);
            offset_ += chunk.size();
            sentBody_ += chunk.size();
            remaining_ -= chunk.size();
            if (route_.chunkDelayMs > 0) {
                waiting_ = true;
                QTimer::singleShot(route_.chunkDelayMs, this, [this] {
                    waiting_ = false;
                    pump();
                });
                return;
            }
        }
    }

    void finish(bool broken) {
        finished_ = true;
        if (broken) {
            socket_->flush();
            socket_->abort();  // the client sees the body end short of its length
        } else {
            socket_->disconnectFromHost();
        }
    }

    LocalHttpServer* owner_;
    QTcpSocket* socket_;
    QByteArray request_;
    QByteArray range_;
    HttpRoute route_;
    std::unique_ptr<QFile> file_;
    qint64 offset_ = 0;
    qint64 remaining_ = 0;
    qint64 sentBody_ = 0;
    bool answering_ = false;
    bool started_ = false;
    bool finished_ = false;
    bool waiting_ = false;
};

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent) {}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::listen() {
    server_ = std::make_unique<QTcpServer>();
    tls_ = false;
    connect(server_.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) new HttpConnection(this, socket);
    });
    if (!server_->listen(QHostAddress::LocalHost, 0)) return false;
    port_ = server_->serverPort();
    return true;
}

bool LocalHttpServer::listenTls(const QSslCertificate& certificate, const QSslKey& key) {
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(config);
    server_ = std::move(server);
    tls_ = true;
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) new HttpConnection(this, socket);
    });
    if (!server_->listen(QHostAddress::LocalHost, 0)) return false;
    port_ = server_->serverPort();
    return true;
}

QString LocalHttpServer::url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(port_).arg(path);
}

void LocalHttpServer::setRoute(const QString& path, HttpRoute route) {
    QMutexLocker lock(&mutex_);
    routes_.insert(path, std::move(route));
}

void LocalHttpServer::setRoute(const QByteArray& method, const QString& path, HttpRoute route) {
    QMutexLocker lock(&mutex_);
    routes_.insert(QString::fromLatin1(method) + u' ' + path, std::move(route));
}

void LocalHttpServer::setHandler(const QByteArray& method, const QString& path, Handler handler) {
    QMutexLocker lock(&mutex_);
    handlers_.insert(QString::fromLatin1(method) + u' ' + path, std::move(handler));
}

void LocalHttpServer::removeRoute(const QString& path) {
    QMutexLocker lock(&mutex_);
    routes_.remove(path);
}

QByteArray HttpRequestRecord::header(const QByteArray& name) const {
    for (const auto& [n, value] : headers)
        if (n == name) return value;
    return {};
}

std::optional<HttpRoute> LocalHttpServer::routeFor(const HttpRequestRecord& request) {
    const QString bare = request.path.section(u'?', 0, 0);
    const QString method = QString::fromLatin1(request.method) + u' ';
    const QStringList keys{method + request.path, method + bare, request.path, bare};
    Handler handler;
    {
        QMutexLocker lock(&mutex_);
        for (const QString& key : keys.mid(0, 2))
            if (handlers_.contains(key)) {
                handler = handlers_.value(key);
                break;
            }
    }
    if (handler) return handler(request);  // outside the lock: a handler may set routes
    QMutexLocker lock(&mutex_);
    auto it = routes_.end();
    for (const QString& key : keys)
        if ((it = routes_.find(key)) != routes_.end()) break;
    if (it == routes_.end()) return std::nullopt;
    HttpRoute served = *it;
    if (it->breakTimes == 0) served.breakAfter = -1;
    if (it->breakTimes > 0 && it->breakAfter >= 0) --it->breakTimes;
    return served;
}

void LocalHttpServer::record(HttpRequestRecord request) {
    QMutexLocker lock(&mutex_);
    requests_.append(std::move(request));
}

QList<HttpRequestRecord> LocalHttpServer::requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

QList<HttpRequestRecord> LocalHttpServer::requestsFor(const QString& path) const {
    QList<HttpRequestRecord> out;
    for (const auto& r : requests())
        if (r.path == path) out.append(r);
    return out;
}

void LocalHttpServer::clearRequests() {
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

TestCertificate TestCertificate::generate(const QString& folder) {
    TestCertificate out;
    const QString keyPath = QDir(folder).filePath(QStringLiteral("test-key.pem"));
    const QString certPath = QDir(folder).filePath(QStringLiteral("test-cert.pem"));
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"),
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
         "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", keyPath, "-out", certPath});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        out.error = QStringLiteral("openssl failed: ") + QString::fromUtf8(openssl.readAllStandardError());
        return out;
    }
    QFile certFile(certPath), keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("openssl wrote no certificate");
        return out;
    }
    out.certificate = QSslCertificate(&certFile, QSsl::Pem);
    out.key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
    if (out.certificate.isNull() || out.key.isNull())
        out.error = QStringLiteral("unreadable certificate or key");
    return out;
}

void TestCertificate::trustForProcess() const {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = config.caCertificates();
    cas.append(certificate);
    config.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(config);
}

ThreadedLocalHttpServer::ThreadedLocalHttpServer() : thread_(std::make_unique<QThread>()), server_(nullptr) {
    thread_->start();
    anchor_ = new QObject();
    anchor_->moveToThread(thread_.get());
    QMetaObject::invokeMethod(
        anchor_,
        [this] {
            server_ = new LocalHttpServer();
            server_->listen();
        },
        Qt::BlockingQueuedConnection);
}

ThreadedLocalHttpServer::~ThreadedLocalHttpServer() {
    QMetaObject::invokeMethod(
        anchor_,
        [this] {
            delete server_;
            delete anchor_;
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

}  // namespace tarvello::testsupport
