#include "state/machine_info.hpp"

#include <unistd.h>
#include <QLocale>
#include <QPromise>
#include <QSysInfo>
#include <memory>
#include <stdexcept>

#include "channels/method_channel.hpp"

namespace tarvello::app {

nlohmann::ordered_json machineInfoMap() {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const QString osVersion = QSysInfo::productVersion();
    const QString locale = QLocale::system().name();
    if (cores < 1 || osVersion.isEmpty() || osVersion == QLatin1String("unknown") || locale.isEmpty())
        return nlohmann::ordered_json{{"os", "unknown"}};
    nlohmann::ordered_json out;
    out["os"] = "linux";
    out["osVersion"] = osVersion.toStdString();
    out["cores"] = cores;
    out["locale"] = locale.toStdString();
    return out;
}

nlohmann::ordered_json DeviceTierInfo::toPayload() const {
    nlohmann::ordered_json out;
    out["device_tier"] = "desktop";
    if (model) out["device_model"] = model->toStdString();
    if (memoryBytes) out["device_memory_bytes"] = *memoryBytes;
    return out;
}

QFuture<DeviceTierInfo> DeviceTierDetector::detect() {
    auto promise = std::make_shared<QPromise<DeviceTierInfo>>();
    promise->start();
    QFuture<DeviceTierInfo> future = promise->future();
    if (known_) {
        promise->addResult(*known_);
        promise->finish();
        return future;
    }
    const channels::MethodChannel control(*messenger_, QStringLiteral("com.orvandel.quindle.stream/control"));
    control.invokeMethod(
        QStringLiteral("deviceInfo"), {}, [this, promise](const channels::MethodResponse& response) {
            DeviceTierInfo info;
            if (response.isSuccess()) {
                if (response.value.typeId() != QMetaType::QVariantMap) {
                    promise->setException(
                        std::make_exception_ptr(std::runtime_error("deviceInfo answered no map")));
                    promise->finish();
                    return;
                }
                const QVariantMap map = response.value.toMap();
                const QVariant model = map.value(QStringLiteral("model"));
                if (model.typeId() == QMetaType::QString) info.model = model.toString();
                const QVariant memory = map.value(QStringLiteral("memoryBytes"));
                bool numeric = false;
                const double bytes = memory.toDouble(&numeric);
                if (numeric && memory.typeId() != QMetaType::QString && memory.typeId() != QMetaType::Bool)
                    info.memoryBytes = static_cast<qint64>(bytes);
            }
            known_ = info;
            promise->addResult(info);
            promise->finish();
        });
    return future;
}

}  // namespace tarvello::app
