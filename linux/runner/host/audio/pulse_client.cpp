#include "host/audio/pulse_client.hpp"

#include <pulse/pulseaudio.h>
#include <QDeadlineTimer>

namespace tarvello::host {

namespace {

// One connection on a private, non-threaded main loop, driven only while a read waits.
class PulseConnection {
  public:
    explicit PulseConnection(int timeoutMs) : deadline_(timeoutMs) {
        loop_ = pa_mainloop_new();
        if (!loop_) return;
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tarvello");
        context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), "Tarvello", props);
        pa_proplist_free(props);
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        while (true) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                ready_ = true;
                return;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || !iterate()) return;
        }
    }
    ~PulseConnection() {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    bool ready() const { return ready_; }
    pa_context* context() const { return context_; }

    // Drives the loop until the operation ends; false on the deadline or a lost connection.
    bool wait(pa_operation* op) {
        if (!op) return false;
        bool ok = true;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) || !iterate()) {
                ok = false;
                pa_operation_cancel(op);
                break;
            }
        }
        if (pa_operation_get_state(op) == PA_OPERATION_CANCELLED) ok = false;
        pa_operation_unref(op);
        return ok;
    }

  private:
    bool iterate() {
        const qint64 left = deadline_.remainingTime();
        if (left == 0) return false;
        if (pa_mainloop_prepare(loop_, left < 0 ? -1 : static_cast<int>(left) * 1000) < 0) return false;
        if (pa_mainloop_poll(loop_) < 0) return false;
        return pa_mainloop_dispatch(loop_) >= 0;
    }

    QDeadlineTimer deadline_;
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
};

QString property(pa_proplist* props, const char* key) {
    const char* value = props ? pa_proplist_gets(props, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

struct Defaults {
    QString source;
    QString sink;
};

bool readDefaults(PulseConnection& pulse, Defaults& out) {
    auto cb = [](pa_context*, const pa_server_info* info, void* data) {
        auto* d = static_cast<Defaults*>(data);
        if (!info) return;
        d->source = QString::fromUtf8(info->default_source_name ? info->default_source_name : "");
        d->sink = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
    };
    return pulse.wait(pa_context_get_server_info(pulse.context(), cb, &out));
}

}  // namespace

std::optional<PulseServerState> readPulseServerState(int timeoutMs) {
    PulseConnection pulse(timeoutMs);
    if (!pulse.ready()) return std::nullopt;
    PulseServerState state;
    Defaults defaults;
    if (!readDefaults(pulse, defaults)) return std::nullopt;
    state.defaultSource = defaults.source;
    state.defaultSink = defaults.sink;
    auto cb = [](pa_context*, const pa_source_info* info, int eol, void* data) {
        if (eol || !info) return;
        PulseSource s;
        s.name = QString::fromUtf8(info->name ? info->name : "");
        s.description = QString::fromUtf8(info->description ? info->description : "");
        s.hardware = (info->flags & PA_SOURCE_HARDWARE) != 0;
        s.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        s.bus = property(info->proplist, PA_PROP_DEVICE_BUS);
        s.formFactor = property(info->proplist, PA_PROP_DEVICE_FORM_FACTOR);
        s.api = property(info->proplist, PA_PROP_DEVICE_API);
        s.channels = info->sample_spec.channels;
        s.sampleRate = static_cast<int>(info->sample_spec.rate);
        static_cast<std::vector<PulseSource>*>(data)->push_back(std::move(s));
    };
    if (!pulse.wait(pa_context_get_source_info_list(pulse.context(), cb, &state.sources)))
        return std::nullopt;
    return state;
}

std::optional<PulseSink> readPulseDefaultSink(int timeoutMs) {
    PulseConnection pulse(timeoutMs);
    if (!pulse.ready()) return std::nullopt;
    Defaults defaults;
    if (!readDefaults(pulse, defaults) || defaults.sink.isEmpty()) return std::nullopt;
    std::optional<PulseSink> sink;
    auto cb = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        if (eol || !info) return;
        PulseSink s;
        s.index = info->index;
        s.level = static_cast<double>(pa_cvolume_max(&info->volume)) / PA_VOLUME_NORM;
        s.muted = info->mute != 0;
        *static_cast<std::optional<PulseSink>*>(data) = s;
    };
    const QByteArray name = defaults.sink.toUtf8();
    if (!pulse.wait(pa_context_get_sink_info_by_name(pulse.context(), name.constData(), cb, &sink)))
        return std::nullopt;
    return sink;
}

}  // namespace tarvello::host
