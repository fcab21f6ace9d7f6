#include "host/system/deep_links_plugin.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

namespace tarvello::host {

QStringList tarvelloLinksIn(const QStringList& arguments) {
    QStringList links;
    for (const QString& a : arguments.mid(1))
        if (QUrl(a).scheme() == u"tarvello") links << a;
    return links;
}

QString linkRelayName() {
    const QByteArray folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    const QString name =
        QStringLiteral("tarvello-links-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
    // In the session's runtime folder, where a socket left by an instance that ended without
    // closing it goes with the session; a bare name would put it in the shared /tmp.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return QDir(runtime).filePath(name);
    return name;
}

bool handLinksToRunningInstance(const QStringList& links, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(linkRelayName());
    if (!socket.waitForConnected(timeoutMs)) return false;
    for (const QString& link : links) socket.write(link.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running instance closes the connection once it has read every line.
    socket.waitForDisconnected(timeoutMs);
    return true;
}

void DeepLinksPlugin::registerWith(channels::PluginRegistrar& registrar) {
    auto& plugin = registrar.addPlugin(
        std::make_unique<DeepLinksPlugin>(tarvelloLinksIn(QCoreApplication::arguments())));
    channels::EventChannel(registrar.messenger(), kEventsChannel).setStreamHandler(&plugin);
}

DeepLinksPlugin::DeepLinksPlugin(QStringList launchLinks) : pending_(std::move(launchLinks)) {
    startRelay();
}

DeepLinksPlugin::~DeepLinksPlugin() = default;

void DeepLinksPlugin::startRelay() {
    server_ = std::make_unique<QLocalServer>();
    // Only this user may hand links to the instance.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = linkRelayName();
    if (!server_->listen(name)) {
        // A socket left by an instance that ended without closing it; no live instance
        // answered the hand-off, so it can go.
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) {
            qWarning().noquote() << "tarvello: links from other starts cannot reach this instance:"
                                 << server_->errorString();
            return;
        }
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                while (socket->canReadLine()) {
                    const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                    if (QUrl(line).scheme() == u"tarvello") deliver(line);
                }
                if (socket->bytesAvailable() > kMaxLinkBytes) socket->abort();
            });
            QObject::connect(socket, &QLocalSocket::readChannelFinished, socket,
                             [socket] { socket->disconnectFromServer(); });
        }
    });
}

void DeepLinksPlugin::deliver(const QString& link) {
    if (sink_.isActive())
        sink_.success(link);
    else
        pending_ << link;
}

std::optional<channels::ChannelError> DeepLinksPlugin::onListen(const QVariant&,
                                                                const channels::EventSink& sink) {
    sink_ = sink;
    for (const QString& link : std::exchange(pending_, {})) sink_.success(link);
    return std::nullopt;
}

std::optional<channels::ChannelError> DeepLinksPlugin::onCancel(const QVariant&) {
    sink_ = {};
    return std::nullopt;
}

}  // namespace tarvello::host
