#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks of code that downloads:
// each path answers with a scripted route (status, body, whether Range is honoured, a
// break part-way through the body, a delay before the answer, a pause between chunks).
// A route may be given for one method only, or be made by a handler from the request
// (a fake API server); every request is recorded with its method, headers and body.
// Every answer closes its connection. It speaks HTTPS too, with a certificate made for
// the test by OpenSSL (`TestCertificate`). Test-only code.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace tarvello::testsupport {

struct HttpRoute {
    int status = 200;
    QByteArray body;
    QString bodyFile;         // served from this file instead of `body` when set
    bool honourRange = true;  // false: a Range request gets the whole body with 200
    qint64 breakAfter = -1;   // close the connection after this many body bytes
    int delayMs = 0;          // wait before the status line
    int chunkDelayMs = 0;     // pause between body chunks of `chunkBytes`
    qint64 chunkBytes = 64 * 1024;
    // The Content-Length header: the body's length when unset, none when negative.
    std::optional<qint64> declaredLength;
    QByteArray contentType = "application/octet-stream";
    QList<QPair<QByteArray, QByteArray>> headers;  // further response headers (Location, ...)
    // Only the first this many answers break at `breakAfter`; negative: every answer.
    int breakTimes = -1;
    // A Range request is answered from this byte instead of the one asked (a faulty
    // cache); negative: as asked.
    qint64 rangeFromOverride = -1;

    static HttpRoute answer(int status, QByteArray body) {
        HttpRoute route;
        route.status = status;
        route.body = std::move(body);
        return route;
    }
    static HttpRoute redirect(const QString& location, int status = 302) {
        HttpRoute route;
        route.status = status;
        route.contentType = "text/plain; charset=utf-8";
        route.body = "Found. Redirecting to " + location.toUtf8();
        route.headers.append({"Location", location.toUtf8()});
        return route;
    }
};

struct HttpRequestRecord {
    QString path;
    QByteArray range;  // the Range header's value, empty without one
    QByteArray method;
    QByteArray body;                               // as long as its Content-Length says
    QList<QPair<QByteArray, QByteArray>> headers;  // names lower-cased, in arrival order
    // The first header of that (lower-case) name; empty without one.
    QByteArray header(const QByteArray& name) const;
};

class LocalHttpServer : public QObject {
    Q_OBJECT
  public:
    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Listens on 127.0.0.1 at a free port.
    bool listen();
    // The same over TLS with this certificate and key; `url` then gives https addresses.
    bool listenTls(const QSslCertificate& certificate, const QSslKey& key);
    quint16 port() const { return port_; }
    QString url(const QString& path) const;

    // Routes and the request log may be read and changed from any thread.
    // `path` may carry a query; a request is matched with its query first, then without.
    void setRoute(const QString& path, HttpRoute route);
    // For requests of one method only (checked before the routes of any method).
    void setRoute(const QByteArray& method, const QString& path, HttpRoute route);
    // The answer is made from the request, on the server's thread.
    using Handler = std::function<HttpRoute(const HttpRequestRecord&)>;
    void setHandler(const QByteArray& method, const QString& path, Handler handler);
    void removeRoute(const QString& path);
    QList<HttpRequestRecord> requests() const;
    QList<HttpRequestRecord> requestsFor(const QString& path) const;
    void clearRequests();

  private:
    friend class HttpConnection;
    std::optional<HttpRoute> routeFor(const HttpRequestRecord& request);
    void record(HttpRequestRecord request);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    quint16 port_ = 0;
    mutable QMutex mutex_;
    QHash<QString, HttpRoute> routes_;  // by "METHOD path" or "path"
    QHash<QString, Handler> handlers_;  // by "METHOD path"
    QList<HttpRequestRecord> requests_;
};

// A self-signed certificate for 127.0.0.1 and localhost, made with the openssl command
// into `folder`. A client trusts it by adding `certificate` to its CA certificates.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
    QString error;  // empty when it was made
    static TestCertificate generate(const QString& folder);
    // Adds the certificate to the process's default TLS configuration.
    void trustForProcess() const;
};

// The server on a thread of its own, for clients that block (a child process) or that
// run their own event loop at full speed.
class ThreadedLocalHttpServer {
  public:
    ThreadedLocalHttpServer();
    ~ThreadedLocalHttpServer();
    LocalHttpServer& server() { return *server_; }

  private:
    std::unique_ptr<QThread> thread_;
    QObject* anchor_ = nullptr;  // lives on the thread; calls into it go through here
    LocalHttpServer* server_;
};

}  // namespace tarvello::testsupport
