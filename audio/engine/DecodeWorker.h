#pragma once
#include <QList>
#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/engine/DecodedTrack.h"

namespace velmora {

// Keeps the chunks each player needs decoded: those from its play head on, and
// those around the places it recently jumped to (cue points, range starts), in
// a bounded pool where the least recently used chunk makes room.
class DecodeWorker {
public:
    static constexpr int kAheadChunks = 6;   // ~2.2 s at 44.1 kHz, enough for +100 % speed
    static constexpr int kHintChunks = 2;    // chunks kept warm at each jump target
    static constexpr int kMaxHints = 12;     // remembered jump targets per player

    // `readFrames[p]` and `hazards[p]` are published by the mixer for each player.
    DecodeWorker(int players, int poolChunks, const std::atomic<int64_t>* readFrames, const ReadHazard* hazards,
                 const std::atomic<uint32_t>* useClock);
    ~DecodeWorker();

    ChunkPool* pool() { return &m_pool; }
    void startThread();
    void setTrack(int player, std::shared_ptr<DecodedTrack> track);
    void addHint(int player, int64_t frame);
    // Wakes the worker; safe from the audio thread: it neither locks nor
    // allocates (an atomic flag and a semaphore post).
    void wake();
    // Decodes everything now wanted, in the calling thread (offline rendering).
    void serviceNow();
    // Passes the worker's thread has made (for tests: it stops rising while the
    // worker rests).
    int passes() const { return m_passes.load(std::memory_order_relaxed); }

private:
    void run();
    void sleep(std::chrono::milliseconds timeout);
    void service();
    bool playHeadsReady();
    struct PlayerWant {
        std::shared_ptr<DecodedTrack> track;
        std::vector<int64_t> hints;
    };
    ChunkPool m_pool;
    int m_players;
    const std::atomic<int64_t>* m_readFrames;
    const ReadHazard* m_hazards;
    const std::atomic<uint32_t>* m_useClock;
    std::mutex m_mutex;  // guards m_want
    std::vector<PlayerWant> m_want;
    std::mutex m_serviceMutex;  // one service pass at a time
    // The worker sleeps on this; a wake posts it once per raised flag, so a
    // wake-up that comes before the worker sleeps is kept, never lost.
    sem_t m_wakeSem;
    // True after a pass that left every wanted chunk decoded, until the wants
    // change (new track or hint); lets a pass end early without allocating.
    std::atomic<bool> m_allServed{false};
    std::atomic<bool> m_wakeFlag{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_passes{0};
    std::thread m_thread;
};

}  // namespace velmora
