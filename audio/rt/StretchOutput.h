#pragma once
#include <algorithm>
#include <cassert>
#include <cstring>

namespace velmora::rt {

// The time-stretcher's output at the file rate, laid down a segment or a hop
// at a time and taken in blocks of any size. A fixed buffer: a segment is
// never longer than it holds.
class StretchOutput {
public:
    static constexpr int kCapacity = 1 << 13;

    void reset() { m_first = m_count = 0; }
    int count() const { return m_count; }
    // Moves up to `frames` frames to `out`; answers how many.
    int take(float* out, int frames) {
        const int n = std::min(frames, m_count);
        std::memcpy(out, m_out + 2 * m_first, sizeof(float) * 2 * size_t(n));
        m_first += n;
        m_count -= n;
        if (m_count == 0) m_first = 0;
        return n;
    }
    // Room for the next `frames` frames, after those waiting.
    float* room(int frames) {
        if (m_first + m_count + frames > kCapacity) {
            std::memmove(m_out, m_out + 2 * m_first, sizeof(float) * 2 * size_t(m_count));
            m_first = 0;
        }
        assert(m_first + m_count + frames <= kCapacity);
        return m_out + 2 * (m_first + m_count);
    }
    // The `frames` written into room() join those waiting.
    void commit(int frames) { m_count += frames; }

private:
    int m_first = 0, m_count = 0;
    float m_out[2 * kCapacity];
};

}  // namespace velmora::rt
