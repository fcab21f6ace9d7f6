/*
 * Turns the system's network state into one status word and gives it to the App in two ways: on
 * request through the method channel, and as events through the sink. QNetworkInformation signals
 * lead to readSystemPath(), which fills a NetworkPath and hands it to pathUpdate(), where the word
 * is stored before it is sent. Both channels answer from that stored word, so neither asks the
 * system again.
 */
#include "host/system/voice_network_plugin.hpp"

#include <QNetworkInformation>

namespace tarvello::host {

// The first match wins, so the order ranks the flags: a path that is both constrained and
// expensive reads "constrained", and an unsatisfied one is "offline" whatever its other flags say.
QString networkStatusWord(const NetworkPath& path) {
    if (!path.satisfied) return QStringLiteral("offline");
    if (path.constrained) return QStringLiteral("constrained");
    if (path.expensive) return QStringLiteral("metered");
    return QStringLiteral("unmetered");
}

void VoiceNetworkPlugin::registerWith(channels::PluginRegistrar& registrar) {
    auto& plugin = registrar.addPlugin(std::make_unique<VoiceNetworkPlugin>());
    VoiceNetworkPlugin* self = &plugin;
    channels::MethodChannel(registrar.messenger(), kMethodsChannel)
        .setMethodCallHandler([self](const channels::MethodCall& call, const channels::MethodResult& result) {
            self->handle(call, result);
        });
    channels::EventChannel(registrar.messenger(), kEventsChannel).setStreamHandler(self);
    plugin.startMonitoring();
}

VoiceNetworkPlugin::~VoiceNetworkPlugin() {
    // The lambdas capture this, but the connections' context is the QNetworkInformation object, so
    // destroying the plug-in would not end them; a later signal would then run on a dead object.
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
}

void VoiceNetworkPlugin::handle(const channels::MethodCall& call, const channels::MethodResult& result) {
    if (call.method == QLatin1String("getNetworkEligibility"))
        return result.success(QVariantMap{{"status", latestStatus_}});
    result.notImplemented();
}

std::optional<channels::ChannelError> VoiceNetworkPlugin::onListen(const QVariant&,
                                                                   const channels::EventSink& sink) {
    sink_ = sink;
    // A new listener gets the stored status at once instead of waiting for the next change.
    sink_.success(QVariantMap{{"status", latestStatus_}});
    return std::nullopt;
}

std::optional<channels::ChannelError> VoiceNetworkPlugin::onCancel(const QVariant&) {
    sink_ = {};
    return std::nullopt;
}

void VoiceNetworkPlugin::pathUpdate(const NetworkPath& path) {
    latestStatus_ = networkStatusWord(path);
    if (sink_.isActive()) sink_.success(QVariantMap{{"status", latestStatus_}});
}

void VoiceNetworkPlugin::startMonitoring() {
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) return;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return;
    connections_.append(QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                                         [this] { readSystemPath(); }));
    connections_.append(
        QObject::connect(info, &QNetworkInformation::isMeteredChanged, info, [this] { readSystemPath(); }));
    readSystemPath();
}

void VoiceNetworkPlugin::readSystemPath() {
    const QNetworkInformation* info = QNetworkInformation::instance();
    // Until the backend knows, the status stays as it was ("unknown" at first).
    if (!info || info->reachability() == QNetworkInformation::Reachability::Unknown) return;
    NetworkPath path;
    // Only a route to the internet serves a voice download; a local-only link does not.
    path.satisfied = info->reachability() == QNetworkInformation::Reachability::Online;
    // A backend without the Metered feature leaves the path counted as unmetered.
    path.expensive = info->supports(QNetworkInformation::Feature::Metered) && info->isMetered();
    pathUpdate(path);
}

}  // namespace tarvello::host
