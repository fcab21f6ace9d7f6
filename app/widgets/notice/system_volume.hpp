#pragma once

// The output volume as the host's system-volume channel reports it. Reading it is a
// channel call answered on the UI thread; "no reading" means the host cannot tell.

#include "channels/binary_messenger.hpp"
#include "channels/method_codec.hpp"

#include <functional>
#include <optional>

namespace tarvello::app {

struct SystemVolumeReading {
    double level = 0;  // 0..1
    bool muted = false;
    bool operator==(const SystemVolumeReading&) const = default;
};

// A reply of the channel's "read" as a reading: a map with a numeric level (limited to
// 0..1) and the muted flag; nothing for an error, a missing plug-in, null or a malformed reply.
std::optional<SystemVolumeReading> systemVolumeReadingFromReply(const channels::MethodResponse& reply);

using SystemVolumeCallback = std::function<void(std::optional<SystemVolumeReading>)>;

class SystemVolume {
  public:
    static constexpr const char* kChannel = "com.orvandel.quindle.system_volume";
    explicit SystemVolume(channels::BinaryMessenger& messenger) : messenger_(&messenger) {}
    void read(SystemVolumeCallback done) const;

    // The shared instance the application root sets up over its messenger; none before.
    static SystemVolume* instance();
    static void setInstance(SystemVolume* volume);

  private:
    channels::BinaryMessenger* messenger_;
};

}  // namespace tarvello::app
