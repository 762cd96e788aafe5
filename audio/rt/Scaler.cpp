#include "audio/rt/Scaler.h"

#include <samplerate.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora::rt {

ResampleScaler::ResampleScaler() {
    int err = 0;
    m_state = src_new(SRC_SINC_FASTEST, 2, &err);
}

ResampleScaler::~ResampleScaler() {
    if (m_state) src_delete(m_state);
}

void ResampleScaler::reset() {
    if (m_state) src_reset(m_state);
    m_inPos = m_inAvail = 0;
}

void ResampleScaler::configure(double fileToMixRatio, double speed) { m_ratio = 1.0 / (fileToMixRatio * speed); }

void ResampleScaler::render(FrameSource& src, float* out, int frames) {
    if (!m_state) {
        std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
        return;
    }
    int guard = 0;
    while (frames > 0) {
        if (m_inAvail == 0) {
            src.pull(m_in, kInFrames);
            m_inPos = 0;
            m_inAvail = kInFrames;
        }
        SRC_DATA d{};
        d.data_in = m_in + 2 * m_inPos;
        d.input_frames = m_inAvail;
        d.data_out = out;
        d.output_frames = frames;
        d.src_ratio = m_ratio;
        d.end_of_input = 0;
        if (src_process(m_state, &d) != 0) break;
        m_inPos += int(d.input_frames_used);
        m_inAvail -= int(d.input_frames_used);
        out += 2 * d.output_frames_gen;
        frames -= int(d.output_frames_gen);
        // A resampler that neither takes nor gives is broken: stop rather than spin.
        guard = (d.input_frames_used == 0 && d.output_frames_gen == 0) ? guard + 1 : 0;
        if (guard > 4) break;
    }
    if (frames > 0) std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
}

StretchScaler::StretchScaler() : m_st(new soundtouch::SoundTouch) {
    m_st->setChannels(2);
    m_st->setSampleRate(44100);
    m_st->setSetting(SETTING_USE_QUICKSEEK, 1);
    // One large block now, so the library has grown its buffers before the
    // audio thread uses it.
    std::vector<float> warm(2 * 16384, 0.0f);
    m_st->setTempo(0.1);
    m_st->putSamples(warm.data(), 16384);
    m_st->setTempo(2.0);
    m_st->putSamples(warm.data(), 16384);
    m_st->clear();
    m_st->setTempo(1.0);
}

StretchScaler::~StretchScaler() { delete m_st; }

void StretchScaler::reset() { m_st->clear(); }

void StretchScaler::configure(double fileToMixRatio, double speed) {
    m_st->setRate(fileToMixRatio);
    m_st->setTempo(std::clamp(speed, 0.1, 2.0));
}

void StretchScaler::render(FrameSource& src, float* out, int frames) {
    int guard = 0;
    while (int(m_st->numSamples()) < frames && guard++ < 64) {
        src.pull(m_in, kInFrames);
        m_st->putSamples(m_in, kInFrames);
    }
    const int got = int(m_st->receiveSamples(out, uint(frames)));
    if (got < frames) std::memset(out + 2 * got, 0, sizeof(float) * 2 * size_t(frames - got));
}

}  // namespace velmora::rt
