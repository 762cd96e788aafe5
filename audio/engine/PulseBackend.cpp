#include "audio/engine/PulseBackend.h"

#include "audio/engine/PlayerPosition.h"

#include <pulse/pulseaudio.h>

#include <sched.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <functional>
#include <thread>

#include "audio/rt/RtMixer.h"
#include "core/ErrorLog.h"
#include "core/Trap.h"

namespace velmora {

namespace {
constexpr int kRate = 44100;
constexpr size_t kFrameBytes = 2 * sizeof(float);

constexpr int kRealtimePriority = 10;  // below the sound server's own threads
constexpr pa_usec_t kTickUs = 1000000;  // how often the outputs loop looks whether the buffers may step back

pa_sample_spec mixSpec(int rate) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.channels = 2;
    spec.rate = uint32_t(rate);
    return spec;
}

// Everything left to the server except the target length, which sets the latency.
pa_buffer_attr bufferAttr(int latencyMs, const pa_sample_spec& spec) {
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(latencyMs) * 1000, &spec));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    return attr;
}

// Through the desktop's real-time service (RealtimeKit on the system bus),
// which grants it to ordinary users; false with `why` when it cannot.
bool realtimeThroughService(int tid, QString* why) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        *why = QStringLiteral("no system bus");
        return false;
    }
    QDBusInterface kit(QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("/org/freedesktop/RealtimeKit1"),
                       QStringLiteral("org.freedesktop.RealtimeKit1"), bus);
    if (!kit.isValid()) {
        *why = QStringLiteral("no real-time service");
        return false;
    }
    kit.setTimeout(500);
    int priority = kRealtimePriority;
    const QVariant max = kit.property("MaxRealtimePriority");
    if (max.isValid() && max.toInt() > 0) priority = std::min(priority, max.toInt());
    // The service grants real time only to a process that limits its real-time
    // CPU time, so a runaway thread cannot freeze the machine.
    const QVariant limit = kit.property("RTTimeUSecMax");
    const rlim_t usec = limit.isValid() && limit.toLongLong() > 0 ? rlim_t(limit.toLongLong()) : rlim_t(200000);
    struct rlimit rl{usec, usec};
    setrlimit(RLIMIT_RTTIME, &rl);
    const QDBusMessage reply = kit.call(QStringLiteral("MakeThreadRealtime"), quint64(tid), quint32(priority));
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *why = reply.errorMessage();
        return false;
    }
    return true;
}
// Lets a stream go, its callbacks first so that none of them runs on it after.
// `connected`: the stream was connected to an output and leaves it.
void releaseStream(pa_stream*& stream, bool connected) {
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream, nullptr, nullptr);
    if (connected) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

// Stops and frees a main loop and its context; `first` runs under the loop's
// lock before the context goes.
void releaseLoop(pa_threaded_mainloop* loop, pa_context*& context, const std::function<void()>& first) {
    if (!loop) return;
    pa_threaded_mainloop_lock(loop);
    first();
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

}  // namespace

// Takes the real-time loop's lock on a thread other than the real-time one and
// times the hold. While it is held the streams' callbacks cannot run, so the
// code inside stays short: library calls on the streams and plain stores.
class PulseBackend::LoopLock {
public:
    explicit LoopLock(PulseBackend& owner) : m_owner(owner) {
        pa_threaded_mainloop_lock(m_owner.m_loop);
        m_since = std::chrono::steady_clock::now();
    }
    ~LoopLock() {
        const int64_t held =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_since).count();
        pa_threaded_mainloop_unlock(m_owner.m_loop);
        int64_t longest = m_owner.m_longestHoldNs.load(std::memory_order_relaxed);
        while (held > longest && !m_owner.m_longestHoldNs.compare_exchange_weak(longest, held)) {
        }
    }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    PulseBackend& m_owner;
    std::chrono::steady_clock::time_point m_since;
};

PulseBackend::PulseBackend(int latencyMs) : m_currentLatencyMs(latencyMs), m_latency(latencyMs) {
    for (int i = 0; i < int(m_streams.size()); ++i) m_streams[size_t(i)].owner = this, m_streams[size_t(i)].slot = i;
}

PulseBackend::~PulseBackend() {
    // The list loop first: its work takes the real-time loop's lock.
    releaseLoop(m_listLoop, m_listContext, [this] {
        if (m_kickEvent) pa_threaded_mainloop_get_api(m_listLoop)->io_free(m_kickEvent);
        m_kickEvent = nullptr;
        if (m_tickEvent) pa_threaded_mainloop_get_api(m_listLoop)->time_free(m_tickEvent);
        m_tickEvent = nullptr;
    });
    releaseLoop(m_loop, m_context, [this] {
        for (Stream& s : m_streams)
            if (s.stream) releaseStream(s.stream, true);
    });
    // Closed last: the real-time thread may signal it until its loop stops.
    if (m_kickFd >= 0) close(m_kickFd);
}

void PulseBackend::contextState(pa_context*, void* self) {
    auto* me = static_cast<PulseBackend*>(self);
    if (pa_threaded_mainloop_in_thread(me->m_loop)) me->m_loopThread.store(int(gettid()));
    pa_threaded_mainloop_signal(me->m_loop, 0);
}

void PulseBackend::listContextState(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseBackend*>(self)->m_listLoop, 0);
}

bool PulseBackend::connect(pa_threaded_mainloop* loop, pa_context* context, QString* error) {
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        if (error) *error = QStringLiteral("No sound server: ") + QString::fromUtf8(pa_strerror(pa_context_errno(context)));
        return false;
    }
    pa_threaded_mainloop_lock(loop);
    if (pa_threaded_mainloop_start(loop) < 0) {
        pa_threaded_mainloop_unlock(loop);
        if (error) *error = QStringLiteral("Cannot start the sound server main loop");
        return false;
    }
    for (;;) {
        const pa_context_state_t st = pa_context_get_state(context);
        if (st == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(st)) {
            if (error)
                *error = QStringLiteral("Sound server connection failed: ") +
                         QString::fromUtf8(pa_strerror(pa_context_errno(context)));
            pa_threaded_mainloop_unlock(loop);
            return false;
        }
        pa_threaded_mainloop_wait(loop);
    }
    pa_threaded_mainloop_unlock(loop);
    return true;
}

// Asks for real-time scheduling of the thread that feeds the outputs: through
// the desktop's service where there is one, else directly; when both refuse, it
// says so once in the log and the thread runs at normal priority. Runs on the
// UI thread, so the audio thread never waits for the answer.
void PulseBackend::requestRealtime() {
    const int tid = m_loopThread.load();
    if (tid <= 0) return;
    QString serviceWhy;
    if (realtimeThroughService(tid, &serviceWhy)) return;
    struct sched_param param{};
    param.sched_priority = kRealtimePriority;
    if (sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0) return;
    const QString directWhy = QString::fromLocal8Bit(strerror(errno));
    LogError(QStringLiteral("AudioEngine"), QStringLiteral("Start"), ErrAudio,
             QStringLiteral("The sound thread runs without real-time priority (real-time service: %1; directly: %2)")
                 .arg(serviceWhy, directWhy));
}

bool PulseBackend::start(rt::RtMixer* mixer, QString* error) {
    m_mixer = mixer;
    m_loop = pa_threaded_mainloop_new();
    m_listLoop = pa_threaded_mainloop_new();
    m_kickFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!m_loop || !m_listLoop || m_kickFd < 0) {
        if (error) *error = QStringLiteral("Cannot create the sound server main loop");
        return false;
    }
    pa_threaded_mainloop_set_name(m_listLoop, "velmora-outputs");
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Velmora");
    pa_context_set_state_callback(m_context, &PulseBackend::contextState, this);
    if (!connect(m_loop, m_context, error)) return false;
    m_listContext = pa_context_new(pa_threaded_mainloop_get_api(m_listLoop), "Velmora outputs");
    pa_context_set_state_callback(m_listContext, &PulseBackend::listContextState, this);
    if (!connect(m_listLoop, m_listContext, error)) return false;

    pa_threaded_mainloop_lock(m_listLoop);
    m_kickEvent = pa_threaded_mainloop_get_api(m_listLoop)->io_new(
        pa_threaded_mainloop_get_api(m_listLoop), m_kickFd, PA_IO_EVENT_INPUT,
        [](pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
            static_cast<PulseBackend*>(self)->kicked();
        },
        this);
    m_tickEvent = pa_context_rttime_new(
        m_listContext, pa_rtclock_now() + kTickUs,
        [](pa_mainloop_api*, pa_time_event* e, const timeval*, void* self) {
            auto* me = static_cast<PulseBackend*>(self);
            me->ticked();
            pa_context_rttime_restart(me->m_listContext, e, pa_rtclock_now() + kTickUs);
        },
        this);
    pa_context_set_subscribe_callback(
        m_listContext,
        [](pa_context* c, pa_subscription_event_type_t t, uint32_t idx, void* self) { subscribed(c, int(t), idx, self); },
        this);
    pa_operation_unref(pa_context_subscribe(
        m_listContext, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr, nullptr));
    refresh();
    // Wait for the first list, so the device count is right from the start.
    while (m_refreshing.load() > 0) pa_threaded_mainloop_wait(m_listLoop);
    pa_threaded_mainloop_unlock(m_listLoop);
    requestRealtime();
    return true;
}

void PulseBackend::kick() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_kickFd, &one, sizeof one);  // a full counter has been signalled already
}

void PulseBackend::kicked() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(m_kickFd, &count, sizeof count);
    if (m_growWanted.exchange(false)) grow();
    if (m_streamsChanged.exchange(false)) notifyUi();
}

void PulseBackend::subscribed(pa_context*, int type, uint32_t, void* self) {
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SERVER)
        static_cast<PulseBackend*>(self)->refresh();
}

// List loop: asks for the server info and the sink list; when both have
// answered, the new list is published and the UI told.
void PulseBackend::refresh() {
    m_refreshing.fetch_add(2);
    pa_operation* op = pa_context_get_server_info(
        m_listContext,
        [](pa_context*, const pa_server_info* info, void* self) {
            auto* me = static_cast<PulseBackend*>(self);
            {
                std::lock_guard lock(me->m_listMutex);
                if (info && info->default_sink_name) me->m_default = QString::fromUtf8(info->default_sink_name);
            }
            if (me->m_refreshing.fetch_sub(1) == 1) me->notifyUi();
            pa_threaded_mainloop_signal(me->m_listLoop, 0);
        },
        this);
    if (op) pa_operation_unref(op);
    else m_refreshing.fetch_sub(1);
    {
        std::lock_guard lock(m_listMutex);
        m_pending.clear();
    }
    op = pa_context_get_sink_info_list(
        m_listContext,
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
            pa_threaded_mainloop_signal(me->m_listLoop, 0);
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
    const int64_t now = monotonicNs();
    st->owner->noteStall(*st, now);
    st->lastFeedNs = now;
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
        st->owner->m_mixer->publishAudible(st->slot, latencyFrames, now);
    }
}

void PulseBackend::streamState(pa_stream* s, void* self) {
    const rt::RealTimeScope scope;
    auto* st = static_cast<Stream*>(self);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        st->owner->m_streamsChanged.store(true);
        st->owner->kick();
    }
}

bool PulseBackend::openSlot(int slot, const QString& id) {
    if (!m_loop || slot < 0 || slot >= int(m_streams.size())) return false;
    // Everything of ours made before the lock; under it only the library's calls.
    const pa_sample_spec spec = mixSpec(m_mixer ? m_mixer->mixRate() : kRate);
    const QByteArray dev = id.toUtf8();
    pa_cvolume vol;
    pa_cvolume_set(&vol, 2, PA_VOLUME_NORM);
    // Never let the server move this mix elsewhere: a headphone cue must not
    // end up on the PA when its output goes away.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);
    LoopLock lock(*this);  // short: a stream made, set up and connected
    Stream& st = m_streams[size_t(slot)];
    if (st.stream) releaseStream(st.stream, true);
    st.lastFeedNs = 0;
    pa_stream* s = pa_stream_new(m_context, "Velmora mix", &spec, nullptr);
    if (!s) return false;
    st.stream = s;
    pa_stream_set_write_callback(s, &PulseBackend::writeRequest, &st);
    pa_stream_set_state_callback(s, &PulseBackend::streamState, &st);
    pa_stream_set_underflow_callback(s, &PulseBackend::underflow, &st);
    // Every output at the same latency, so what is heard on each stays in step.
    const pa_buffer_attr attr = bufferAttr(m_currentLatencyMs.load(), spec);
    const auto corked = pa_stream_flags_t(flags | (m_quiet ? PA_STREAM_START_CORKED : 0));
    const bool ok = pa_stream_connect_playback(s, dev.constData(), &attr, corked, &vol, nullptr) >= 0;
    if (!ok) releaseStream(st.stream, false);
    return ok;
}

void PulseBackend::closeSlot(int slot) {
    if (!m_loop || slot < 0 || slot >= int(m_streams.size())) return;
    LoopLock lock(*this);  // short: the stream's callbacks cleared, the stream let go
    Stream& st = m_streams[size_t(slot)];
    if (st.stream) releaseStream(st.stream, true);
}

// Real-time thread: the server played silence because this output ran dry.
// The buffers grow on the outputs loop: a change of buffer attributes
// allocates, and this thread only notes the stall, counts and signals.
void PulseBackend::underflow(pa_stream*, void* self) {
    const rt::RealTimeScope scope;
    auto* st = static_cast<Stream*>(self);
    // The stall may not be over yet: what it has lasted so far counts.
    st->owner->noteStall(*st, monotonicNs());
    st->owner->m_underflows[size_t(st->slot)].fetch_add(1, std::memory_order_relaxed);
    st->owner->m_growWanted.store(true);
    st->owner->kick();
}

void PulseBackend::noteStall(const Stream& st, int64_t nowNs) {
    if (st.lastFeedNs <= 0 || !st.stream) return;
    // The server asks for more each time the buffer has played `minreq`.
    int64_t intervalNs = 0;
    if (const pa_buffer_attr* attr = pa_stream_get_buffer_attr(st.stream); attr && attr->minreq != uint32_t(-1))
        intervalNs = int64_t(attr->minreq / kFrameBytes) * 1'000'000'000 / m_mixer->mixRate();
    const int64_t stall = nowNs - st.lastFeedNs - intervalNs;
    int64_t longest = m_longestStallNs.load(std::memory_order_relaxed);
    while (stall > longest && !m_longestStallNs.compare_exchange_weak(longest, stall, std::memory_order_relaxed)) {
    }
}

// Outputs loop: every output grows to the length the stall that ran it dry
// calls for (see OutputLatency). The positions stay exact: what is heard is
// read back from each stream's own latency.
void PulseBackend::grow() {
    const int64_t now = monotonicNs();
    follow(now, m_latency.underflow(now, int(m_longestStallNs.exchange(0, std::memory_order_relaxed) / 1000000)));
    for (size_t s = 0; s < m_underflows.size(); ++s)
        m_underflowsHandled[s].store(m_underflows[s].load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// Outputs loop, once a second: the stalls lived through since the last tick
// are remembered, and after a quiet spell every output's buffer steps back.
void PulseBackend::ticked() {
    const int64_t now = monotonicNs();
    m_latency.stalled(now, int(m_longestStallNs.exchange(0, std::memory_order_relaxed) / 1000000));
    follow(now, m_latency.tick(now));
}

void PulseBackend::follow(int64_t nowNs, int ms) {
    m_rememberedStallMs.store(m_latency.longestStallMs(nowNs), std::memory_order_relaxed);
    if (ms == m_currentLatencyMs.load()) return;
    LoopLock lock(*this);  // short: one call per stream
    applyLatency(ms);
}

void PulseBackend::applyLatency(int ms) {
    m_currentLatencyMs.store(ms);
    const pa_sample_spec spec = mixSpec(m_mixer ? m_mixer->mixRate() : kRate);
    const pa_buffer_attr attr = bufferAttr(ms, spec);
    for (Stream& s : m_streams) {
        if (!s.stream || pa_stream_get_state(s.stream) != PA_STREAM_READY) continue;
        if (pa_operation* op = pa_stream_set_buffer_attr(s.stream, &attr, nullptr, nullptr)) pa_operation_unref(op);
    }
}

OutputHealth PulseBackend::health(int slot) const {
    if (slot < 0 || slot >= int(m_streams.size())) return {};
    return {m_underflowsHandled[size_t(slot)].load(std::memory_order_relaxed), m_currentLatencyMs.load(),
            m_rememberedStallMs.load(std::memory_order_relaxed)};
}

void PulseBackend::setQuiet(bool quiet) {
    if (!m_loop) return;
    {
        LoopLock lock(*this);  // short: a cork or uncork per stream
        if (quiet == m_quiet) return;
        m_quiet = quiet;
        for (Stream& s : m_streams) {
            s.lastFeedNs = 0;  // a rest is no stall
            if (!s.stream || pa_stream_get_state(s.stream) != PA_STREAM_READY) continue;
            if (pa_operation* op = pa_stream_cork(s.stream, quiet ? 1 : 0, nullptr, nullptr)) pa_operation_unref(op);
        }
    }
    if (quiet) applyCommandsWhileQuiet();
}

// The write callbacks run under the main-loop lock, so holding it makes this
// thread the mixer's only reader of commands for the moment. One bounded pass
// per hold (see RtMixer::drainCommands), the lock let go between passes.
void PulseBackend::applyCommandsWhileQuiet() {
    if (!m_loop) return;
    for (bool more = true; more;) {
        LoopLock lock(*this);
        more = m_quiet && m_mixer && m_mixer->drainCommands();
    }
}

void PulseBackend::stallForTesting(int ms) {
    if (!m_loop) return;
    pa_threaded_mainloop_lock(m_loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    pa_threaded_mainloop_unlock(m_loop);
}

}  // namespace velmora
