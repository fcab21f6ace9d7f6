#include "services/audio/mic_input_status.hpp"

#include "services/audio/audio_futures.hpp"

namespace tarvello::app {

Notifier<MicInputStatusSnapshot>& micInputStatus() {
    static Notifier<MicInputStatusSnapshot> status;
    return status;
}

void setMicInputStatus(const MicInputStatusSnapshot& snapshot) {
    micInputStatus().set(snapshot);
}

void setMicInputOk(const QString& deviceLabel) {
    setMicInputStatus({MicInputStatus::ok, deviceLabel, std::nullopt, std::nullopt});
}

void setMicInputSystemDefault() {
    setMicInputStatus({MicInputStatus::systemDefault, std::nullopt, std::nullopt, std::nullopt});
}

void setMicInputStale(const QString& deviceLabel) {
    setMicInputStatus(
        {MicInputStatus::stale, deviceLabel, deviceLabel + QStringLiteral(" · disconnected"), std::nullopt});
}

void setMicInputPermissionDenied() {
    setMicInputStatus(
        {MicInputStatus::permissionDenied, std::nullopt, QStringLiteral("Permission denied"), std::nullopt});
}

void setMicInputOpenFailed(const QString& error) {
    setMicInputStatus({MicInputStatus::openFailed, std::nullopt,
                       QStringLiteral("Couldn't open · ") + truncateMicMessage(error), std::nullopt});
}

void setMicInputOpenedDevice(const QString& openedDeviceLabel) {
    if (openedDeviceLabel.isEmpty()) return;
    setMicInputStatus(micInputStatus().value().copyWith(openedDeviceLabel));
}

QString truncateMicMessage(const QString& text) {
    // Counted in characters, so a cut never splits a surrogate pair.
    const QList<uint> chars = text.toUcs4();
    if (chars.size() <= 80) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 79) + QChar(0x2026);
}

Subscription MicRouteMonitor::listen(std::function<void(const MicRouteEvent&)>) {
    return Subscription([] {});
}

MicRouteMonitor& micRouteMonitor() {
    static MicRouteMonitor monitor;
    return monitor;
}

QFuture<void> AudioRoute::prepare() {
    return audio_detail::readyVoid();
}

AudioRoute& audioRoute() {
    static AudioRoute route;
    return route;
}

}  // namespace tarvello::app
