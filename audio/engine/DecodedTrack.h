#pragma once
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct mpg123_handle_struct;

namespace velmora {

// Decoded audio is kept in chunks of this many stereo frames (file rate).
constexpr int kChunkFrames = 16384;

struct Chunk {
    float samples[kChunkFrames * 2];
};

class ChunkPool;

// Where the audio thread is reading; the cache never evicts a chunk named here.
struct ReadHazard {
    std::atomic<Chunk*> chunk{nullptr};
};

// One opened MP3 file: its measured length and format, and a table of which of
// its chunks are decoded. Decoding happens on worker threads (decodeChunk); the
// audio thread only reads chunks that are ready (readFrames).
class DecodedTrack {
public:
    // Opens and measures the file (exact length by a scan). Null on failure with
    // `error` set.
    static std::shared_ptr<DecodedTrack> open(const QString& path, ChunkPool* pool, QString* error);
    ~DecodedTrack();
    DecodedTrack(const DecodedTrack&) = delete;
    DecodedTrack& operator=(const DecodedTrack&) = delete;

    int fileRate() const { return m_rate; }
    int64_t totalFrames() const { return m_frames; }
    int chunkCount() const { return m_chunkCount; }
    const QString& path() const { return m_path; }

    // Real-time: copies `frames` frames from `frame` on into `out`, zeros past
    // the end. Missing chunks give zeros; answers false when one was missing.
    bool readFrames(int64_t frame, float* out, int frames, ReadHazard& hazard, uint32_t useStamp);

    // Worker side.
    bool isReady(int index) const { return m_table[size_t(index)].load(std::memory_order_acquire) != nullptr; }
    // Decodes chunk `index` into a chunk taken from the pool; false when the
    // pool has nothing to give.
    bool decodeChunk(int index, uint32_t useStamp);
    // Gives back chunk `index` unless the audio thread holds it; true when freed.
    bool evict(int index, const ReadHazard* hazards, int hazardCount);
    uint32_t lastUse(int index) const { return m_lastUse[size_t(index)].load(std::memory_order_relaxed); }

private:
    DecodedTrack() = default;
    QString m_path;
    ChunkPool* m_pool = nullptr;
    mpg123_handle_struct* m_mh = nullptr;
    std::mutex m_decodeMutex;  // one decoder per file; never taken by the audio thread
    int m_rate = 0;
    int64_t m_frames = 0;
    int m_chunkCount = 0;
    int64_t m_decoderFrame = -1;  // where the decoder stands, to skip needless seeks
    std::unique_ptr<std::atomic<Chunk*>[]> m_table;
    std::unique_ptr<std::atomic<uint32_t>[]> m_lastUse;
    std::vector<float> m_scratch;
};

// A fixed number of chunk buffers shared by every track, allocated once: the
// bound on the memory decoded audio takes, whatever the tracks' lengths.
class ChunkPool {
public:
    explicit ChunkPool(int capacity);
    ~ChunkPool();
    Chunk* take();        // null when empty
    void give(Chunk* c);  // back to the pool
    int capacity() const { return m_capacity; }
    int available();

private:
    std::mutex m_mutex;
    std::vector<Chunk*> m_free;
    std::unique_ptr<Chunk[]> m_storage;
    int m_capacity;
};

}  // namespace velmora
