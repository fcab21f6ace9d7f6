#include "host/audio/pulse_device_watcher.hpp"

#include <pulse/pulseaudio.h>
#include <algorithm>

namespace tarvello::host {

PulseDeviceWatcher::~PulseDeviceWatcher() {
    stop();
}

void PulseDeviceWatcher::onEvent(pa_context*, int type, unsigned, void* self) {
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    const bool sourceListChanged =
        facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind != PA_SUBSCRIPTION_EVENT_CHANGE;
    const bool defaultChanged = facility == PA_SUBSCRIPTION_EVENT_SERVER;
    if (sourceListChanged || defaultChanged) static_cast<PulseDeviceWatcher*>(self)->onChange_();
}

std::optional<int> PulseDeviceWatcher::start(OnChange onChange, int timeoutMs) {
    stop();
    onChange_ = std::move(onChange);
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return PA_ERR_INTERNAL;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Tarvello device watcher");
    if (!context_ || pa_threaded_mainloop_start(loop_) < 0) {
        stop();
        return PA_ERR_INTERNAL;
    }
    pa_threaded_mainloop_lock(loop_);
    pa_context_set_state_callback(
        context_,
        [](pa_context*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        loop_);
    int error = 0;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = pa_context_errno(context_);
    } else {
        // A server that takes the connection and never answers changes no state: the deadline
        // is an event of the loop's own, or this would wait for ever on the UI thread.
        struct Deadline {
            pa_threaded_mainloop* loop;
            bool passed = false;
        } deadline{loop_};
        pa_time_event* timer = pa_context_rttime_new(
            context_, pa_rtclock_now() + pa_usec_t(std::max(timeoutMs, 0)) * PA_USEC_PER_MSEC,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
                auto* d = static_cast<Deadline*>(data);
                d->passed = true;
                pa_threaded_mainloop_signal(d->loop, 0);
            },
            &deadline);
        while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
                error = pa_context_errno(context_);
                break;
            }
            if (!timer) {
                error = PA_ERR_INTERNAL;  // nothing would bound the wait
                break;
            }
            if (deadline.passed) {
                error = PA_ERR_TIMEOUT;
                break;
            }
            // The state callback or the deadline wakes this.
            pa_threaded_mainloop_wait(loop_);
        }
        if (timer) pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    }
    if (!error) {
        pa_context_set_subscribe_callback(
            context_,
            [](pa_context* c, pa_subscription_event_type_t t, uint32_t i, void* self) {
                onEvent(c, int(t), i, self);
            },
            this);
        pa_operation* op = pa_context_subscribe(
            context_, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
            nullptr, nullptr);
        if (op)
            pa_operation_unref(op);
        else
            error = pa_context_errno(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    if (error) {
        stop();
        return error ? error : PA_ERR_UNKNOWN;
    }
    return std::nullopt;
}

void PulseDeviceWatcher::stop() {
    if (loop_) pa_threaded_mainloop_stop(loop_);
    if (context_) {
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    if (loop_) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

}  // namespace tarvello::host
