#include "audio/engine/DecodeWorker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <limits>
#include <set>

namespace velmora {

DecodeWorker::DecodeWorker(int players, int poolChunks, const std::atomic<int64_t>* readFrames,
                           const ReadHazard* hazards, const std::atomic<uint32_t>* useClock)
    : m_pool(poolChunks), m_players(players), m_readFrames(readFrames), m_hazards(hazards), m_useClock(useClock),
      m_want(size_t(players)) {
    sem_init(&m_wakeSem, 0, 0);
}

DecodeWorker::~DecodeWorker() {
    m_stop.store(true);
    wake();
    if (m_thread.joinable()) m_thread.join();
    // Tracks give their chunks back to the pool as they go, so drop them first.
    m_want.clear();
    sem_destroy(&m_wakeSem);
}

void DecodeWorker::startThread() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
}

void DecodeWorker::setTrack(int player, std::shared_ptr<DecodedTrack> track) {
    std::lock_guard lock(m_mutex);
    m_want[size_t(player)].track = std::move(track);
    m_want[size_t(player)].hints.clear();
    m_want[size_t(player)].hints.push_back(0);
    m_allServed.store(false);
    wake();
}

void DecodeWorker::addHint(int player, int64_t frame) {
    std::lock_guard lock(m_mutex);
    auto& hints = m_want[size_t(player)].hints;
    hints.erase(std::remove(hints.begin(), hints.end(), frame), hints.end());
    hints.push_back(frame);
    if (int(hints.size()) > kMaxHints) hints.erase(hints.begin());
    m_allServed.store(false);
    wake();
}

// Only the waker that raises the flag posts, so a burst of wakes (a miss in
// every block) costs one pass. A waker that finds it raised needs no post: the
// worker has not lowered it yet, and lowers it before its next pass, which
// therefore sees what this waker changed.
void DecodeWorker::wake() {
    if (!m_wakeFlag.exchange(true, std::memory_order_acq_rel)) sem_post(&m_wakeSem);
}

// Sleeps until woken or `timeout` passed. A post left over from a wake the
// worker already served only brings an early pass.
void DecodeWorker::sleep(std::chrono::milliseconds timeout) {
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    const auto ns = int64_t(until.tv_nsec) + int64_t(timeout.count()) * 1000000;
    until.tv_sec += time_t(ns / 1000000000);
    until.tv_nsec = long(ns % 1000000000);
    while (sem_clockwait(&m_wakeSem, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
    }
}

void DecodeWorker::run() {
    // While a play head moves the worker looks every 20 ms to stay ahead of it;
    // once none has moved for a while it rests, waking once a second or when
    // woken (a new track, a jump, a play, a miss).
    std::vector<int64_t> heads(size_t(m_players), -1);
    int stillPasses = 0;
    while (!m_stop.load()) {
        if (!m_wakeFlag.load(std::memory_order_acquire))
            sleep(std::chrono::milliseconds(stillPasses >= 10 ? 1000 : 20));
        // Lowered before the pass, so a wake from here on brings another one.
        bool moved = m_wakeFlag.exchange(false, std::memory_order_acq_rel);
        for (int p = 0; p < m_players; ++p) {
            const int64_t h = m_readFrames[p].load(std::memory_order_relaxed);
            if (h != heads[size_t(p)]) moved = true, heads[size_t(p)] = h;
        }
        stillPasses = moved ? 0 : stillPasses + 1;
        if (m_stop.load()) break;
        service();
        m_passes.fetch_add(1, std::memory_order_relaxed);
    }
}

void DecodeWorker::serviceNow() { service(); }

// Whether the chunks ahead of every play head are decoded.
bool DecodeWorker::playHeadsReady() {
    std::lock_guard lock(m_mutex);
    for (int p = 0; p < m_players; ++p) {
        const DecodedTrack* t = m_want[size_t(p)].track.get();
        if (!t) continue;
        const int first = int(std::max<int64_t>(0, m_readFrames[p].load(std::memory_order_relaxed) / kChunkFrames));
        for (int i = first; i < first + kAheadChunks && i < t->chunkCount(); ++i)
            if (!t->isReady(i)) return false;
    }
    return true;
}

void DecodeWorker::service() {
    std::lock_guard serviceLock(m_serviceMutex);
    // Nothing new wanted and the play heads still covered: nothing to do. This
    // keeps the frequent passes (every offline render step, every wake-up)
    // free of copies and allocations.
    if (m_allServed.load() && playHeadsReady()) return;
    m_allServed.store(true);
    std::vector<PlayerWant> want;
    {
        std::lock_guard lock(m_mutex);
        want = m_want;
    }
    // What is wanted, most urgent first: each play head's chunks, then the
    // newest jump targets.
    std::vector<std::pair<DecodedTrack*, int>> order;
    std::set<std::pair<DecodedTrack*, int>> keep;
    auto addRange = [&](DecodedTrack* t, int64_t frame, int count) {
        const int first = int(std::max<int64_t>(0, frame / kChunkFrames));
        for (int i = first; i < first + count && i < t->chunkCount(); ++i)
            if (keep.insert({t, i}).second) order.push_back({t, i});
    };
    for (int p = 0; p < m_players; ++p)
        if (DecodedTrack* t = want[size_t(p)].track.get())
            addRange(t, m_readFrames[p].load(std::memory_order_relaxed), kAheadChunks);
    for (int p = 0; p < m_players; ++p) {
        DecodedTrack* t = want[size_t(p)].track.get();
        if (!t) continue;
        const auto& hints = want[size_t(p)].hints;
        for (auto it = hints.rbegin(); it != hints.rend(); ++it)
            addRange(t, *it, it == hints.rbegin() ? kAheadChunks : kHintChunks);
    }

    for (const auto& [track, index] : order) {
        if (m_stop.load()) {
            m_allServed.store(false);
            return;
        }
        if (track->isReady(index)) continue;
        const uint32_t stamp = m_useClock->load(std::memory_order_relaxed);
        while (!track->decodeChunk(index, stamp)) {
            // The pool is empty: free the least recently used chunk nobody wants.
            DecodedTrack* victimTrack = nullptr;
            int victim = -1;
            uint32_t oldest = std::numeric_limits<uint32_t>::max();
            for (int p = 0; p < m_players; ++p) {
                DecodedTrack* t = want[size_t(p)].track.get();
                if (!t) continue;
                for (int i = 0; i < t->chunkCount(); ++i) {
                    if (!t->isReady(i) || keep.count({t, i})) continue;
                    const uint32_t age = t->lastUse(i);
                    if (age <= oldest) oldest = age, victimTrack = t, victim = i;
                }
            }
            if (!victimTrack || !victimTrack->evict(victim, m_hazards, m_players)) {
                m_allServed.store(false);  // try again on the next pass
                return;                    // nothing to free now
            }
        }
    }
}

}  // namespace velmora
