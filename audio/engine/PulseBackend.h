#pragma once
#include <QList>
#include <QString>
#include <array>
#include <atomic>
#include <mutex>

#include "audio/engine/OutputBackend.h"
#include "audio/engine/OutputLatency.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_io_event;
struct pa_time_event;

namespace velmora {

// The sound server (PulseAudio or PipeWire through libpulse): one float stereo
// stream per device mix, on a threaded main loop and context of their own whose
// thread asks for real-time priority and runs only the streams' callbacks (the
// mixer). Listing the outputs, following their changes and growing the buffers
// allocate and lock, so they run on a second main loop and context at normal
// priority; the real-time thread hands them work through an event counter (a
// write to a file descriptor: no lock, no allocation). An output that
// underflows (the system stalled longer than its buffer) makes every output's
// buffer grow (see OutputLatency), so the next stall of that size is not heard
// and the outputs stay in step; after a quiet spell the buffers step back
// toward the configured latency, one step at a time, never below a length that
// holds the stalls of the last minutes. A stall is measured on every stream, heard
// or not: how much later than its usual interval a stream was fed.
//
// The streams' callbacks run under the real-time loop's lock, so any other
// thread that takes it makes the audio thread wait: every such hold (LoopLock)
// is a few library calls and plain stores, never decoding, logging or an
// allocation of ours, and is timed (longestLockHoldNs).
class PulseBackend final : public OutputBackend {
public:
    explicit PulseBackend(int latencyMs);
    ~PulseBackend() override;
    bool start(rt::RtMixer* mixer, QString* error) override;
    QList<OutputInfo> outputs() const override;
    QString defaultOutput() const override;
    bool openSlot(int slot, const QString& id) override;
    void closeSlot(int slot) override;
    OutputHealth health(int slot) const override;
    void setQuiet(bool quiet) override;
    void applyCommandsWhileQuiet() override;

    static constexpr int kMaxLatencyMs = OutputLatency::kMaxMs;
    // For tests: holds the audio thread for `ms`, as a stalling system does.
    void stallForTesting(int ms);
    // The longest hold of the real-time loop's lock by another thread since the
    // last reset (for the bench and tests).
    int64_t longestLockHoldNs() const { return m_longestHoldNs.load(std::memory_order_relaxed); }
    void resetLongestLockHold() { m_longestHoldNs.store(0, std::memory_order_relaxed); }

private:
    class LoopLock;
    struct Stream {
        PulseBackend* owner = nullptr;
        pa_stream* stream = nullptr;
        int slot = 0;
        int64_t lastFeedNs = 0;  // real-time thread, or under its lock: 0 until the first feed
    };
    static void contextState(pa_context* c, void* self);
    static void listContextState(pa_context* c, void* self);
    // Connects `context` on `loop` and waits until it is ready; false with `error`.
    static bool connect(pa_threaded_mainloop* loop, pa_context* context, QString* error);
    // Real-time thread: has the list loop grow the buffers or tell the UI of
    // a stream's change (see kicked).
    void kick();
    void kicked();  // normal-priority loop
    static void subscribed(pa_context* c, int type, uint32_t index, void* self);
    static void writeRequest(pa_stream* s, size_t bytes, void* self);
    static void streamState(pa_stream* s, void* self);
    static void underflow(pa_stream* s, void* self);
    // Real-time thread: how much later than its usual interval `st` is fed at
    // `nowNs`, kept when it is the longest stall since the outputs loop read it.
    void noteStall(const Stream& st, int64_t nowNs);
    void grow();  // normal-priority loop
    void ticked();  // normal-priority loop, once a second: the buffers may step back
    // Sets every output's buffer to `ms`; under the real-time loop's lock.
    void applyLatency(int ms);
    // Outputs loop: publishes what m_latency knows and applies a new length.
    void follow(int64_t nowNs, int ms);
    void requestRealtime();
    void refresh();  // normal-priority loop: re-reads outputs and the default
    void notifyUi();

    std::atomic<int> m_currentLatencyMs;  // what the outputs are fed at now
    std::atomic<int> m_rememberedStallMs{0};  // OutputLatency::longestStallMs, for health
    OutputLatency m_latency;              // normal-priority loop only
    std::atomic<int64_t> m_longestHoldNs{0};
    std::array<std::atomic<uint32_t>, 8> m_underflows{};  // counted on the real-time thread
    // The underflows the buffers have grown for (copied after each growth), so
    // health never pairs a new underflow with the length from before it.
    std::array<std::atomic<uint32_t>, 8> m_underflowsHandled{};
    std::atomic<int> m_loopThread{0};  // the main loop thread's id, once known
    bool m_quiet = false;              // under the main-loop lock
    // The longest stall since the outputs loop last read it (see noteStall).
    std::atomic<int64_t> m_longestStallNs{0};
    rt::RtMixer* m_mixer = nullptr;
    pa_threaded_mainloop* m_loop = nullptr;  // real time: the streams
    pa_context* m_context = nullptr;
    pa_threaded_mainloop* m_listLoop = nullptr;  // normal priority: outputs, growth
    pa_context* m_listContext = nullptr;
    int m_kickFd = -1;  // eventfd the real-time thread signals the list loop with
    pa_io_event* m_kickEvent = nullptr;
    pa_time_event* m_tickEvent = nullptr;
    std::atomic<bool> m_growWanted{false};
    std::atomic<bool> m_streamsChanged{false};
    std::array<Stream, 8> m_streams{};
    mutable std::mutex m_listMutex;  // outputs as last read; never taken on the real-time thread
    QList<OutputInfo> m_outputs;
    QList<OutputInfo> m_pending;
    QString m_default;
    std::atomic<int> m_refreshing{0};
};

}  // namespace velmora
