/*
 * Opens an MP3 file through mpg123, measures its exact length, and keeps its decoded audio in
 * fixed-size chunks borrowed from a shared ChunkPool and listed in an atomic per-track table.
 * Worker threads fill chunks in decodeChunk under the decode mutex and publish them with a release
 * store. The audio thread copies from published chunks in readFrames and names each one in a
 * ReadHazard while copying, so evict can see it and put it back instead of freeing it. Both sides
 * write a per-chunk last-use stamp for the caller choosing what to evict, and the destructor
 * returns every held chunk to the pool, so the pool must outlive its tracks.
 */
#include "audio/engine/DecodedTrack.h"

#include <mpg123.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "audio/engine/Mp3Decoder.h"

namespace velmora {

std::shared_ptr<DecodedTrack> DecodedTrack::open(const QString& path, ChunkPool* pool, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return std::shared_ptr<DecodedTrack>();
    };
    if (!mp3LibraryReady()) return fail(QStringLiteral("The MP3 decoder could not be started"));
    if (path.isEmpty()) return fail(QStringLiteral("No file name given"));
    const QFileInfo info(path);
    if (!info.exists()) return fail(QStringLiteral("File not found: ") + path);
    // Opening a named pipe or a device to read can wait for ever; a folder holds no audio.
    if (!info.isFile()) return fail(QStringLiteral("Not a regular file: ") + path);

    std::shared_ptr<DecodedTrack> t(new DecodedTrack);
    t->m_path = path;
    t->m_pool = pool;
    // On any failure from here on, t is destroyed with a chunk count of 0, so the destructor only
    // frees the decoder.
    t->m_mh = newMp3Decoder();
    if (!t->m_mh) return fail(QStringLiteral("The MP3 decoder could not be created"));

    // mpg123_open takes a byte path, so the name is converted to the local file-name encoding
    // first.
    const QByteArray native = QFile::encodeName(path);
    if (mpg123_open(t->m_mh, native.constData()) != MPG123_OK)
        return fail(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + QString::fromUtf8(mpg123_strerror(t->m_mh)));
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(t->m_mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
        return fail(QStringLiteral("Not an MP3 file or no audio in it: ") + path);
    // A scan reads every frame header: the exact length for CBR and VBR alike,
    // and a seek index for exact jumps later.
    mpg123_scan(t->m_mh);
    const off_t length = mpg123_length(t->m_mh);
    if (length <= 0) return fail(QStringLiteral("No audio in ") + path);
    t->m_rate = int(rate);
    t->m_frames = int64_t(length);
    // Rounds up so the last partial chunk is counted: 40000 frames give (40000 + 16383) / 16384 =
    // 3 chunks, the last holding 7232 frames.
    t->m_chunkCount = int((t->m_frames + kChunkFrames - 1) / kChunkFrames);
    t->m_table.reset(new std::atomic<Chunk*>[size_t(t->m_chunkCount)]);
    t->m_lastUse.reset(new std::atomic<uint32_t>[size_t(t->m_chunkCount)]);
    for (int i = 0; i < t->m_chunkCount; ++i) {
        t->m_table[size_t(i)].store(nullptr);
        t->m_lastUse[size_t(i)].store(0);
    }
    // An unknown position, so the first decodeChunk always seeks.
    t->m_decoderFrame = -1;
    return t;
}

DecodedTrack::~DecodedTrack() {
    for (int i = 0; i < m_chunkCount; ++i)
        if (Chunk* c = m_table[size_t(i)].exchange(nullptr)) m_pool->give(c);
    deleteMp3Decoder(m_mh);
}

bool DecodedTrack::readFrames(int64_t frame, float* out, int frames, ReadHazard& hazard, uint32_t useStamp) {
    bool complete = true;
    while (frames > 0) {
        // Frames before the start read as silence: frame -100 with 256 frames writes 100 zero
        // frames, then carries on from frame 0.
        if (frame < 0) {
            const int n = int(std::min<int64_t>(-frame, frames));
            std::memset(out, 0, sizeof(float) * 2 * size_t(n));
            out += 2 * n, frame += n, frames -= n;
            continue;
        }
        if (frame >= m_frames) {
            std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
            break;
        }
        const int index = int(frame / kChunkFrames);
        const int offset = int(frame % kChunkFrames);
        // A copy never crosses a chunk or the track's end: from frame 16380, 512 frames give n =
        // 4, and the next pass starts chunk 1.
        const int n = int(std::min<int64_t>({int64_t(frames), int64_t(kChunkFrames - offset), m_frames - frame}));
        Chunk* c = m_table[size_t(index)].load(std::memory_order_acquire);
        bool copied = false;
        if (c) {
            // Announce the chunk, then check it is still the table's: from then on
            // the worker will not take it away.
            hazard.chunk.store(c, std::memory_order_seq_cst);
            // Reloaded after the hazard store: if evict took the chunk between the first load and
            // the store, the copy is skipped and the span is silent.
            if (m_table[size_t(index)].load(std::memory_order_seq_cst) == c) {
                std::memcpy(out, c->samples + 2 * offset, sizeof(float) * 2 * size_t(n));
                m_lastUse[size_t(index)].store(useStamp, std::memory_order_relaxed);
                copied = true;
            }
            hazard.chunk.store(nullptr, std::memory_order_release);
        }
        // A missing or lost chunk gives silence for its span only; reading goes on with the next
        // chunk and the result reports the gap.
        if (!copied) {
            std::memset(out, 0, sizeof(float) * 2 * size_t(n));
            complete = false;
        }
        out += 2 * n, frame += n, frames -= n;
    }
    return complete;
}

bool DecodedTrack::decodeChunk(int index, uint32_t useStamp) {
    // Out of range or already decoded counts as success, so the caller has nothing to retry.
    if (index < 0 || index >= m_chunkCount || isReady(index)) return true;
    Chunk* c = m_pool->take();
    if (!c) return false;
    {
        std::lock_guard lock(m_decodeMutex);
        const int64_t start = int64_t(index) * kChunkFrames;
        // After a full chunk the decoder already stands at the next chunk's start, so reading
        // chunks in order skips the seek.
        if (m_decoderFrame != start) {
            // A failed seek leaves the position unknown: nothing is read, and the chunk is
            // published all silent.
            if (mpg123_seek(m_mh, off_t(start), SEEK_SET) < 0) m_decoderFrame = -1;
            else m_decoderFrame = start;
        }
        const int wanted = int(std::min<int64_t>(kChunkFrames, m_frames - start));
        int got = 0;
        unsigned char* dst = reinterpret_cast<unsigned char*>(c->samples);
        const size_t bytesWanted = size_t(wanted) * 2 * sizeof(float);
        size_t bytesGot = 0;
        if (m_decoderFrame >= 0) {
            while (bytesGot < bytesWanted) {
                size_t done = 0;
                const int r = mpg123_read(m_mh, dst + bytesGot, bytesWanted - bytesGot, &done);
                bytesGot += done;
                // A format change gives no error; reading goes on into the same buffer.
                if (r == MPG123_NEW_FORMAT) continue;
                if (r != MPG123_OK) break;  // end of data or a broken frame: the rest stays silent
                if (done == 0) break;
            }
        }
        got = int(bytesGot / (2 * sizeof(float)));
        // The position is only known when the chunk was read in full; a short read forces a seek
        // next time.
        m_decoderFrame = (bytesGot == bytesWanted && m_decoderFrame >= 0) ? start + wanted : -1;
        std::memset(c->samples + 2 * got, 0, sizeof(float) * 2 * size_t(kChunkFrames - got));
    }
    m_lastUse[size_t(index)].store(useStamp, std::memory_order_relaxed);
    // Published last, after the samples and stamp, so the audio thread's acquire load sees a
    // filled chunk.
    m_table[size_t(index)].store(c, std::memory_order_release);
    return true;
}

bool DecodedTrack::evict(int index, const ReadHazard* hazards, int hazardCount) {
    // Removed before the hazards are scanned; with the seq_cst order in readFrames, either the
    // reader sees the empty slot or this scan sees its hazard.
    Chunk* c = m_table[size_t(index)].exchange(nullptr, std::memory_order_seq_cst);
    if (!c) return false;
    for (int i = 0; i < hazardCount; ++i) {
        if (hazards[i].chunk.load(std::memory_order_seq_cst) == c) {
            // A reader holds the chunk, so it is put back and stays in the table.
            m_table[size_t(index)].store(c, std::memory_order_release);
            return false;
        }
    }
    m_pool->give(c);
    return true;
}

// The storage is zeroed here, so its pages are in memory before any decoding:
// a worker filling a chunk never waits for the system to supply a page.
ChunkPool::ChunkPool(int capacity) : m_storage(new Chunk[size_t(capacity)]()), m_capacity(capacity) {
    m_free.reserve(size_t(capacity));
    // Pushed in reverse so take, which pops from the back, hands out m_storage[0] first.
    for (int i = capacity - 1; i >= 0; --i) m_free.push_back(&m_storage[size_t(i)]);
}

ChunkPool::~ChunkPool() = default;

Chunk* ChunkPool::take() {
    std::lock_guard lock(m_mutex);
    if (m_free.empty()) return nullptr;
    Chunk* c = m_free.back();
    m_free.pop_back();
    return c;
}

void ChunkPool::give(Chunk* c) {
    std::lock_guard lock(m_mutex);
    m_free.push_back(c);
}

int ChunkPool::available() {
    std::lock_guard lock(m_mutex);
    return int(m_free.size());
}

}  // namespace velmora
