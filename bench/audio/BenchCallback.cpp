// The audio callback's worst case under a DJ's busiest minute. The engine runs
// as on the sound server (decoding on its worker thread, commands through the
// ring) but its output is a thread of this bench that calls the real mixer
// every 10 ms for one block of each open output, as the sound server's
// callback does, and times each call. Both decks play time-stretched
// music-like tracks while, ten times a second, a tempo "+"/"-" click and an EQ
// move arrive, and now and then a load onto a playing deck, a seek, a loop and
// a jingle. Prints, for the callback's own CPU time and for its wall time
// (which a busy machine stretches), the longest and the 99.9th percentile
// against the block's duration; then, for each kind of action, the longest
// callback within 30 ms after one (the calls that applied it and the next),
// and the ten longest callbacks with the action sent just before each.
// A watcher thread sleeps half a millisecond at a time beside the callback and
// notes each time it woke more than 2 ms late: a stall of the machine. A call
// that overlaps one says so, and the longest call that overlaps none is printed
// apart, since time a virtual machine's host takes can count as CPU time:
//   callback_cpu_longest_ms: 0.91 (9.1 % of a 10 ms block)
//   callback_cpu_longest_without_machine_stall_ms: 0.85 (8.5 %)
//   after seek: cpu longest 0.62 ms, p99.9 0.60 ms (86 of them)
// Usage: bench_callback [seconds (60)]
#include <pthread.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "audio/AudioEngine.h"
#include "audio/PlayerState.h"
#include "audio/engine/NullBackends.h"
#include "audio/rt/RtMixer.h"
#include "common/Mp3Fixture.h"
#include "stretch/StretchMaterial.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = kRate / 100;  // 10 ms
constexpr double kBlockMs = 1000.0 * kBlockFrames / kRate;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// One call of the mixer for one output's block.
struct Call {
    int64_t startNs = 0;
    int64_t wallNs = 0;
    int64_t cpuNs = 0;
};

// The outputs as the sound server's callback thread feeds them: every 10 ms one
// block for each open output, each call timed. Real time as far as the engine
// knows (its decoder runs on its own thread).
class TimedBackend final : public OfflineBackend {
public:
    explicit TimedBackend(size_t calls) { m_calls.resize(calls); }
    ~TimedBackend() override { stop(); }
    bool start(rt::RtMixer* mixer, QString* error) override {
        OfflineBackend::start(mixer, error);
        m_thread = std::thread([this] { run(); });
        return true;
    }
    bool realTime() const override { return true; }
    void stop() {
        m_stop.store(true);
        if (m_thread.joinable()) m_thread.join();
    }
    // After stop: every call made.
    std::vector<Call> calls() const { return {m_calls.begin(), m_calls.begin() + long(m_count)}; }
    int64_t lateNs() const { return m_lateNs; }

private:
    void run() {
        std::vector<float> buf(size_t(kBlockFrames) * 2);
        auto due = std::chrono::steady_clock::now();
        while (!m_stop.load()) {
            due += std::chrono::microseconds(1'000'000 * kBlockFrames / kRate);
            std::this_thread::sleep_until(due);
            m_lateNs = std::max<int64_t>(m_lateNs, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                       std::chrono::steady_clock::now() - due).count());
            bool any = false;
            for (int s = 0; s < int(m_open.size()); ++s) {
                if (!m_open[size_t(s)].load()) continue;
                any = true;
                const int64_t w0 = nowNs(), c0 = threadCpuNs();
                m_mixer->renderSlot(s, buf.data(), kBlockFrames);
                m_mixer->publishAudible(s, 0, nowNs());
                if (m_count < m_calls.size()) m_calls[m_count++] = {w0, nowNs() - w0, threadCpuNs() - c0};
            }
            if (!any) m_mixer->drainCommands();
        }
    }
    std::vector<Call> m_calls;
    size_t m_count = 0;
    int64_t m_lateNs = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Notes the machine's stalls: each time a half-millisecond sleep wakes more
// than 2 ms late, the span it slept through.
class StallWatch {
public:
    struct Span {
        int64_t fromNs = 0, toNs = 0;
    };
    explicit StallWatch(size_t most) {
        m_spans.resize(most);
        m_thread = std::thread([this] { run(); });
    }
    ~StallWatch() { stop(); }
    void stop() {
        m_stop.store(true);
        if (m_thread.joinable()) m_thread.join();
    }
    // After stop: the longest stall that overlaps [fromNs, toNs), 0 when none.
    int64_t overlapping(int64_t fromNs, int64_t toNs) const {
        int64_t longest = 0;
        for (size_t i = 0; i < m_count; ++i)
            if (m_spans[i].fromNs < toNs && m_spans[i].toNs > fromNs)
                longest = std::max(longest, m_spans[i].toNs - m_spans[i].fromNs);
        return longest;
    }

private:
    void run() {
        constexpr int64_t kSleepNs = 500'000, kLateNs = 2'000'000;
        while (!m_stop.load()) {
            const int64_t before = nowNs();
            std::this_thread::sleep_for(std::chrono::nanoseconds(kSleepNs));
            const int64_t after = nowNs();
            if (after - before - kSleepNs > kLateNs && m_count < m_spans.size()) m_spans[m_count++] = {before, after};
        }
    }
    std::vector<Span> m_spans;
    size_t m_count = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// What the DJ did, and when.
struct Action {
    int64_t atNs = 0;
    const char* what = "";
};

double percentile(std::vector<int64_t> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return double(v[std::min(v.size() - 1, size_t(p * double(v.size())))]) / 1e6;
}

void report(const char* name, const std::vector<int64_t>& ns) {
    const double longest = ns.empty() ? 0 : double(*std::max_element(ns.begin(), ns.end())) / 1e6;
    const double p999 = percentile(ns, 0.999);
    const double p99 = percentile(ns, 0.99);
    std::printf("callback_%s_longest_ms: %.3f (%.1f %% of a %.0f ms block)\n", name, longest, 100 * longest / kBlockMs,
                kBlockMs);
    std::printf("callback_%s_p99.9_ms: %.3f (%.1f %%)\n", name, p999, 100 * p999 / kBlockMs);
    std::printf("callback_%s_p99_ms: %.3f (%.1f %%)\n", name, p99, 100 * p99 / kBlockMs);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    QTemporaryDir dir;
    qputenv("VELMORA_HOME", dir.path().toUtf8());
    auto path = [&](const char* name) { return dir.path() + QLatin1Char('/') + QLatin1String(name); };

    std::printf("making inputs...\n");
    std::fflush(stdout);
    Mp3Spec spec;
    spec.quality = 9;
    // Drums and piano notes: onsets all through, the stretcher's busiest material.
    writeMp3(path("a.mp3"), drumLoop(kRate, 40).stereo, spec);
    writeMp3(path("b.mp3"), pianoNotes(kRate, 40).stereo, spec);
    writeMp3(path("jingle.mp3"), drumLoop(kRate, 4).stereo, spec);

    StallWatch machine(100'000);
    auto backend = std::make_unique<TimedBackend>(size_t(seconds + 10) * 100 * 2);
    TimedBackend* timed = backend.get();
    AudioEngine e(std::move(backend));
    // Decks on the PA, jingles on the monitor: two outputs, two calls a block.
    const int pa = 2, monitor = 1;
    e.InitPlayers(4, 0, pa, pa, monitor, monitor);
    int loaded = 0;
    QObject::connect(&e, &AudioEngineInterface::SoundLoaded, [&](int, int) { ++loaded; });
    e.LoadSound(0, path("a.mp3"));
    e.LoadSound(1, path("b.mp3"));
    e.LoadSound(2, path("jingle.mp3"));
    e.LoadSound(3, path("jingle.mp3"));
    QElapsedTimer wait;
    wait.start();
    while (loaded < 4 && wait.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("loaded %d of 4 in %.1f s; playing the busiest minute for %d s\n", loaded, wait.elapsed() / 1000.0, seconds);
    std::fflush(stdout);
    for (int p = 0; p < 2; ++p)
        for (int b = 1; b <= 10; ++b) e.SetEQGain(p, b, b % 2 ? 3 : -4);
    e.SetTempo(0, 6.0f);
    e.SetTempo(1, -4.0f);
    e.PlaySound(0);
    e.PlaySound(1);

    // The busiest minute, one step every 100 ms.
    std::vector<Action> actions;
    actions.reserve(size_t(seconds) * 40);
    std::mt19937 rng(7);
    auto did = [&](const char* what) { actions.push_back({nowNs(), what}); };
    float tempo[2] = {6.0f, -4.0f};
    int step = 0;
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [&] {
        const int k = step++;
        const int deck = k % 2;
        // "+" or "-" clicked, ten times a second, the direction turning every second.
        tempo[deck] += (k / 10) % 2 ? -0.1f : 0.1f;
        e.SetTempo(deck, tempo[deck]);
        did("tempo step");
        if (k % 7 == 3) {
            e.SetPosition(1 - deck, qint32(rng() % 30000));
            did("seek");
        }
        if (k % 50 == 25) {  // a track loaded onto the playing deck, which plays on
            e.LoadSound(deck, path(k % 100 == 25 ? "b.mp3" : "a.mp3"));
            e.PlaySound(deck);
            did("load onto a playing deck");
        }
        if (k % 30 == 10) {  // a loop of half a second, let go a second later
            const qint32 at = e.GetPosition(0);
            e.SetProperty(0, PlayerProperty::Looping, 1);
            e.PlaySoundRange(0, at, at + 500);
            did("loop");
        }
        if (k % 30 == 20) {
            e.SetProperty(0, PlayerProperty::Looping, 0);
            e.PlaySound(0);
            did("loop let go");
        }
        if (k % 40 == 15) {
            e.PlaySound(2 + (k / 40) % 2);
            did("jingle");
        }
    });
    busy.setTimerType(Qt::PreciseTimer);
    busy.start(100);
    // An EQ knob turned ten times a second, between the clicks, so the two
    // are told apart.
    int turn = 0;
    QTimer eq;
    eq.setTimerType(Qt::PreciseTimer);
    QObject::connect(&eq, &QTimer::timeout, [&] {
        const int k = turn++;
        e.SetEQGain(k % 2, 1 + (k / 2) % 10, int(rng() % 13) - 6);
        did("EQ move");
    });
    QTimer::singleShot(50, &eq, [&] { eq.start(100); });
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    busy.stop();
    eq.stop();
    timed->stop();
    machine.stop();

    const std::vector<Call> calls = timed->calls();
    std::vector<int64_t> cpu, wall;
    for (const Call& c : calls) cpu.push_back(c.cpuNs), wall.push_back(c.wallNs);
    std::printf("callbacks: %zu in %d s (%zu actions)\n", calls.size(), seconds, actions.size());
    report("cpu", cpu);
    int64_t calm = 0;
    for (const Call& c : calls)
        if (machine.overlapping(c.startNs, c.startNs + c.wallNs) == 0) calm = std::max(calm, c.cpuNs);
    std::printf("callback_cpu_longest_without_machine_stall_ms: %.3f (%.1f %%)\n", double(calm) / 1e6,
                100 * double(calm) / 1e6 / kBlockMs);
    report("wall", wall);
    std::printf("callback_thread_latest_wakeup_ms: %.1f (how late the machine woke the callback thread at worst)\n",
                double(timed->lateNs()) / 1e6);
    // Per kind of action: the calls that came within 30 ms after one.
    const char* kinds[] = {"tempo step", "EQ move", "seek", "load onto a playing deck", "loop", "loop let go", "jingle"};
    constexpr int64_t kAfterNs = 30'000'000;
    std::vector<int64_t> quiet;
    std::vector<std::vector<int64_t>> after(std::size(kinds));
    size_t first = 0;
    for (const Call& c : calls) {
        while (first < actions.size() && actions[first].atNs < c.startNs - kAfterNs) ++first;
        bool any = false;
        for (size_t k = 0; k < std::size(kinds); ++k) {
            bool seen = false;
            for (size_t a = first; a < actions.size() && actions[a].atNs < c.startNs; ++a)
                seen = seen || std::string_view(actions[a].what) == kinds[k];
            if (seen) after[k].push_back(c.cpuNs), any = true;
        }
        if (!any) quiet.push_back(c.cpuNs);
    }
    for (size_t k = 0; k < std::size(kinds); ++k) {
        const size_t count = size_t(std::count_if(actions.begin(), actions.end(),
                                                  [&](const Action& a) { return std::string_view(a.what) == kinds[k]; }));
        const double longest = after[k].empty() ? 0 : double(*std::max_element(after[k].begin(), after[k].end())) / 1e6;
        std::printf("after %s: cpu longest %.3f ms, p99.9 %.3f ms (%zu of them)\n", kinds[k], longest,
                    percentile(after[k], 0.999), count);
    }
    if (!quiet.empty())
        std::printf("after no action: cpu longest %.3f ms (%zu calls)\n",
                    double(*std::max_element(quiet.begin(), quiet.end())) / 1e6, quiet.size());
    // The longest calls, each with what the DJ did last before it.
    std::vector<Call> longest = calls;
    std::sort(longest.begin(), longest.end(), [](const Call& a, const Call& b) { return a.cpuNs > b.cpuNs; });
    longest.resize(std::min<size_t>(longest.size(), 10));
    const int64_t t0 = calls.empty() ? 0 : calls.front().startNs;
    for (const Call& c : longest) {
        auto before = std::upper_bound(actions.begin(), actions.end(), c.startNs,
                                       [](int64_t t, const Action& a) { return t < a.atNs; });
        const char* what = before == actions.begin() ? "nothing yet" : (before - 1)->what;
        const double ago = before == actions.begin() ? 0 : double(c.startNs - (before - 1)->atNs) / 1e6;
        const int64_t stall = machine.overlapping(c.startNs, c.startNs + c.wallNs);
        std::printf("  at %.2f s: cpu %.3f ms, wall %.3f ms, %.0f ms after %s", double(c.startNs - t0) / 1e9,
                    double(c.cpuNs) / 1e6, double(c.wallNs) / 1e6, ago, what);
        if (stall > 0) std::printf("; the machine stalled %.1f ms meanwhile", double(stall) / 1e6);
        std::printf("\n");
    }
    return 0;
}
