#pragma once

// Which microphone is in use and whether it works, as the screens show it: one
// process-wide value written through a handful of setters. Beside it the route
// monitor and audio route, which report nothing on this platform.

#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace tarvello::app {

enum class MicInputStatus { unknown, ok, systemDefault, stale, permissionDenied, openFailed };

struct MicInputStatusSnapshot {
    MicInputStatus status = MicInputStatus::unknown;
    std::optional<QString> deviceLabel;        // the chosen or vanished device
    std::optional<QString> message;            // display text of the failure states
    std::optional<QString> openedDeviceLabel;  // the device the host reports it opened

    MicInputStatusSnapshot copyWith(const std::optional<QString>& opened) const {
        return {status, deviceLabel, message, opened};
    }
    bool operator==(const MicInputStatusSnapshot&) const = default;
};

Notifier<MicInputStatusSnapshot>& micInputStatus();

void setMicInputStatus(const MicInputStatusSnapshot& snapshot);
void setMicInputOk(const QString& deviceLabel);
void setMicInputSystemDefault();
void setMicInputStale(const QString& deviceLabel);
void setMicInputPermissionDenied();
void setMicInputOpenFailed(const QString& error);
// Keeps the rest of the snapshot; an empty label changes nothing.
void setMicInputOpenedDevice(const QString& openedDeviceLabel);

// At most 80 characters: a longer text keeps 79 and ends in "…".
QString truncateMicMessage(const QString& text);

enum class MicRouteEventKind { nowUsing, other };
struct MicRouteEvent {
    MicRouteEventKind kind = MicRouteEventKind::other;
};

class MicRouteMonitor {
  public:
    bool isSupported() const { return false; }
    // Nothing is ever sent on this platform.
    [[nodiscard]] Subscription listen(std::function<void(const MicRouteEvent&)> onEvent);
};
MicRouteMonitor& micRouteMonitor();

class AudioRoute {
  public:
    // What players await before playback; completes at once on this platform.
    QFuture<void> prepare();
    bool flag() const { return false; }
};
AudioRoute& audioRoute();

}  // namespace tarvello::app
