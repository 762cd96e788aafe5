#include "audio/engine/PulseBackend.h"

#include <pulse/pulseaudio.h>

#include <QMetaObject>
#include <chrono>
#include <QObject>

#include "audio/rt/RtMixer.h"

namespace velmora {

namespace {
constexpr int kRate = 44100;
constexpr size_t kFrameBytes = 2 * sizeof(float);

pa_sample_spec mixSpec(int rate) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.channels = 2;
    spec.rate = uint32_t(rate);
    return spec;
}
}  // namespace

PulseBackend::PulseBackend(int latencyMs) : m_latencyMs(latencyMs) {
    for (int i = 0; i < int(m_streams.size()); ++i) m_streams[size_t(i)].owner = this, m_streams[size_t(i)].slot = i;
}

PulseBackend::~PulseBackend() {
    if (!m_loop) return;
    pa_threaded_mainloop_lock(m_loop);
    for (Stream& s : m_streams) {
        if (!s.stream) continue;
        pa_stream_set_write_callback(s.stream, nullptr, nullptr);
        pa_stream_set_state_callback(s.stream, nullptr, nullptr);
        pa_stream_disconnect(s.stream);
        pa_stream_unref(s.stream);
        s.stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void PulseBackend::contextState(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseBackend*>(self)->m_loop, 0);
}

bool PulseBackend::start(rt::RtMixer* mixer, QString* error) {
    m_mixer = mixer;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) {
        if (error) *error = QStringLiteral("Cannot create the sound server main loop");
        return false;
    }
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Velmora");
    pa_context_set_state_callback(m_context, &PulseBackend::contextState, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        if (error)
            *error = QStringLiteral("No sound server: ") + QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
        return false;
    }
    pa_threaded_mainloop_lock(m_loop);
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_unlock(m_loop);
        if (error) *error = QStringLiteral("Cannot start the sound server main loop");
        return false;
    }
    for (;;) {
        const pa_context_state_t st = pa_context_get_state(m_context);
        if (st == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(st)) {
            if (error)
                *error = QStringLiteral("Sound server connection failed: ") +
                         QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
            pa_threaded_mainloop_unlock(m_loop);
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
    pa_context_set_subscribe_callback(
        m_context, [](pa_context* c, pa_subscription_event_type_t t, uint32_t idx, void* self) { subscribed(c, int(t), idx, self); },
        this);
    pa_operation_unref(pa_context_subscribe(m_context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
                                            nullptr, nullptr));
    refresh();
    // Wait for the first list, so the device count is right from the start.
    while (m_refreshing.load() > 0) pa_threaded_mainloop_wait(m_loop);
    pa_threaded_mainloop_unlock(m_loop);
    return true;
}

void PulseBackend::subscribed(pa_context*, int type, uint32_t, void* self) {
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SERVER)
        static_cast<PulseBackend*>(self)->refresh();
}

// Main-loop thread: asks for the server info and the sink list; when both have
// answered, the new list is published and the UI told.
void PulseBackend::refresh() {
    m_refreshing.fetch_add(2);
    pa_operation* op = pa_context_get_server_info(
        m_context,
        [](pa_context*, const pa_server_info* info, void* self) {
            auto* me = static_cast<PulseBackend*>(self);
            {
                std::lock_guard lock(me->m_listMutex);
                if (info && info->default_sink_name) me->m_default = QString::fromUtf8(info->default_sink_name);
            }
            if (me->m_refreshing.fetch_sub(1) == 1) me->notifyUi();
            pa_threaded_mainloop_signal(me->m_loop, 0);
        },
        this);
    if (op) pa_operation_unref(op);
    else m_refreshing.fetch_sub(1);
    {
        std::lock_guard lock(m_listMutex);
        m_pending.clear();
    }
    op = pa_context_get_sink_info_list(
        m_context,
        [](pa_context*, const pa_sink_info* info, int eol, void* self) {
            auto* me = static_cast<PulseBackend*>(self);
            if (eol == 0 && info) {
                std::lock_guard lock(me->m_listMutex);
                me->m_pending.append({QString::fromUtf8(info->name),
                                      QString::fromUtf8(info->description ? info->description : info->name)});
                return;
            }
            {
                std::lock_guard lock(me->m_listMutex);
                me->m_outputs = me->m_pending;
            }
            if (me->m_refreshing.fetch_sub(1) == 1) me->notifyUi();
            pa_threaded_mainloop_signal(me->m_loop, 0);
        },
        this);
    if (op) pa_operation_unref(op);
    else m_refreshing.fetch_sub(1);
}

void PulseBackend::notifyUi() {
    if (!uiContext) return;
    QMetaObject::invokeMethod(
        uiContext, [this] { if (outputsChanged) outputsChanged(); }, Qt::QueuedConnection);
}

QList<OutputInfo> PulseBackend::outputs() const {
    std::lock_guard lock(m_listMutex);
    return m_outputs;
}

QString PulseBackend::defaultOutput() const {
    std::lock_guard lock(m_listMutex);
    return m_default;
}

void PulseBackend::writeRequest(pa_stream* s, size_t bytes, void* self) {
    auto* st = static_cast<Stream*>(self);
    while (bytes >= kFrameBytes) {
        void* data = nullptr;
        size_t n = bytes;
        if (pa_stream_begin_write(s, &data, &n) < 0 || !data || n < kFrameBytes) break;
        const size_t frames = n / kFrameBytes;
        st->owner->m_mixer->renderSlot(st->slot, static_cast<float*>(data), int(frames));
        pa_stream_write(s, data, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
        bytes -= frames * kFrameBytes;
    }
    // What was just written is heard after the stream's latency (buffered plus
    // the output's own, interpolated by the library): publish what is heard now.
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(s, &latency, &negative) == 0) {
        const int64_t latencyFrames = negative ? 0 : int64_t(latency) * st->owner->m_mixer->mixRate() / 1000000;
        const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        st->owner->m_mixer->publishAudible(st->slot, latencyFrames, now);
    }
}

void PulseBackend::streamState(pa_stream* s, void* self) {
    auto* st = static_cast<Stream*>(self);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) st->owner->notifyUi();
}

bool PulseBackend::openSlot(int slot, const QString& id) {
    if (!m_loop || slot < 0 || slot >= int(m_streams.size())) return false;
    pa_threaded_mainloop_lock(m_loop);
    closeSlot(slot);  // re-entrant lock: the main loop's mutex is recursive
    const pa_sample_spec spec = mixSpec(m_mixer ? m_mixer->mixRate() : kRate);
    pa_stream* s = pa_stream_new(m_context, "Velmora mix", &spec, nullptr);
    bool ok = s != nullptr;
    if (ok) {
        Stream& st = m_streams[size_t(slot)];
        st.stream = s;
        pa_stream_set_write_callback(s, &PulseBackend::writeRequest, &st);
        pa_stream_set_state_callback(s, &PulseBackend::streamState, &st);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(m_latencyMs) * 1000, &spec));
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        pa_cvolume vol;
        pa_cvolume_set(&vol, 2, PA_VOLUME_NORM);
        // Never let the server move this mix elsewhere: a headphone cue must not
        // end up on the PA when its output goes away.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                             PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);
        const QByteArray dev = id.toUtf8();
        ok = pa_stream_connect_playback(s, dev.constData(), &attr, flags, &vol, nullptr) >= 0;
        if (!ok) {
            pa_stream_set_write_callback(s, nullptr, nullptr);
            pa_stream_set_state_callback(s, nullptr, nullptr);
            pa_stream_unref(s);
            st.stream = nullptr;
        }
    }
    pa_threaded_mainloop_unlock(m_loop);
    return ok;
}

void PulseBackend::closeSlot(int slot) {
    if (!m_loop || slot < 0 || slot >= int(m_streams.size())) return;
    pa_threaded_mainloop_lock(m_loop);
    Stream& st = m_streams[size_t(slot)];
    if (st.stream) {
        pa_stream_set_write_callback(st.stream, nullptr, nullptr);
        pa_stream_set_state_callback(st.stream, nullptr, nullptr);
        pa_stream_disconnect(st.stream);
        pa_stream_unref(st.stream);
        st.stream = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
}

}  // namespace velmora
