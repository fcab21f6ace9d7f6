#pragma once
// Tells when PulseAudio's sources come or go (or the default changes), on a
// libpulse thread of its own. Changes of a source's state (idle, running) are
// not device-list changes and are not told.
#include <functional>
#include <optional>

struct pa_threaded_mainloop;
struct pa_context;

namespace tarvello::host {

class PulseDeviceWatcher {
  public:
    using OnChange = std::function<void()>;  // called on the libpulse thread
    PulseDeviceWatcher() = default;
    ~PulseDeviceWatcher();
    PulseDeviceWatcher(const PulseDeviceWatcher&) = delete;
    PulseDeviceWatcher& operator=(const PulseDeviceWatcher&) = delete;

    // Connects and subscribes; the libpulse error code when that fails, PA_ERR_TIMEOUT when the
    // server has not answered within `timeoutMs`.
    std::optional<int> start(OnChange onChange, int timeoutMs = 3000);
    void stop();

  private:
    static void onEvent(pa_context* context, int type, unsigned index, void* self);
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    OnChange onChange_;
};

}  // namespace tarvello::host
