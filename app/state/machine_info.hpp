#pragma once

// Machine facts for diagnostic reports and usage metrics: the operating system, the
// processor count and locale, and the device tier the host reports.

#include <QFuture>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "channels/binary_messenger.hpp"

namespace tarvello::app {

// os, osVersion, cores, locale in this order; {"os": "unknown"} when any cannot be read.
nlohmann::ordered_json machineInfoMap();

enum class DeviceTier { desktop };

struct DeviceTierInfo {
    DeviceTier tier = DeviceTier::desktop;
    std::optional<QString> model;
    std::optional<qint64> memoryBytes;

    // device_tier, then device_model and device_memory_bytes when known.
    nlohmann::ordered_json toPayload() const;
    bool operator==(const DeviceTierInfo&) const = default;
};

// Asks the host's stream control channel for "deviceInfo" once per detector; the first
// good answer is kept. A channel error or a host without the handler gives neither model
// nor memory; an answer of the wrong shape fails and is not kept.
class DeviceTierDetector {
  public:
    explicit DeviceTierDetector(channels::BinaryMessenger& messenger) : messenger_(&messenger) {}
    QFuture<DeviceTierInfo> detect();

  private:
    channels::BinaryMessenger* messenger_;
    std::optional<DeviceTierInfo> known_;
};

}  // namespace tarvello::app
