#include "host/audio/input_device_change_handler.hpp"

#include <QMetaObject>

namespace tarvello::host {

std::optional<channels::ChannelError> InputDeviceChangeHandler::onListen(const QVariant&,
                                                                         const channels::EventSink& sink) {
    sink_ = sink;
    const std::optional<int> failed = watcher_.start([this] {
        QMetaObject::invokeMethod(&context_, [this] {
            if (sink_.isActive()) sink_.success(true);
        });
    });
    if (!failed) return std::nullopt;
    sink_ = {};
    return channels::ChannelError{
        QStringLiteral("INPUT_DEVICE_LISTENER_FAILED"),
        QString("Could not observe audio device changes (OSStatus %1).").arg(*failed),
        {}};
}

std::optional<channels::ChannelError> InputDeviceChangeHandler::onCancel(const QVariant&) {
    watcher_.stop();
    sink_ = {};
    return std::nullopt;
}

}  // namespace tarvello::host
