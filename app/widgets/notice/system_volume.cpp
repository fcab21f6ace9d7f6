#include "widgets/notice/system_volume.hpp"

#include "channels/method_channel.hpp"

#include <algorithm>
#include <cmath>

namespace tarvello::app {

namespace {
SystemVolume* gInstance = nullptr;
}

std::optional<SystemVolumeReading> systemVolumeReadingFromReply(const channels::MethodResponse& reply) {
    if (!reply.isSuccess() || reply.value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = reply.value.toMap();
    const QVariant level = map.value(QStringLiteral("level"));
    switch (level.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
            break;
        default:
            return std::nullopt;
    }
    const double value = level.toDouble();
    if (!std::isfinite(value)) return std::nullopt;
    const QVariant muted = map.value(QStringLiteral("muted"));
    return SystemVolumeReading{std::clamp(value, 0.0, 1.0),
                               muted.typeId() == QMetaType::Bool && muted.toBool()};
}

void SystemVolume::read(SystemVolumeCallback done) const {
    channels::MethodChannel(*messenger_, QString::fromLatin1(kChannel))
        .invokeMethod(QStringLiteral("read"), {},
                      [done = std::move(done)](const channels::MethodResponse& r) {
                          done(systemVolumeReadingFromReply(r));
                      });
}

SystemVolume* SystemVolume::instance() {
    return gInstance;
}

void SystemVolume::setInstance(SystemVolume* volume) {
    gInstance = volume;
}

}  // namespace tarvello::app
