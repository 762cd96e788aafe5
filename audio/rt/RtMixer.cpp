#include "audio/rt/RtMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::rt {

namespace {
constexpr float kKnee = 0.891f;  // -1 dBFS
}

float softClip(float x) {
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    const float y = kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
    return x < 0 ? -y : y;
}

RtMixer::RtMixer(int mixRate)
    : m_rate(mixRate), m_rampFrames(std::max(1, mixRate / 200)), m_routeFadeFrames(std::max(1, mixRate * 3 / 1000)),
      m_vuPeriod(mixRate / 40) {
    for (int p = 0; p < kPlayers; ++p) m_players[size_t(p)].src.hazard = &m_hazards[size_t(p)];
}

void RtMixer::Source::pull(float* dst, int frames) {
    if (!track) {
        std::memset(dst, 0, sizeof(float) * 2 * size_t(frames));
        return;
    }
    if (!track->readFrames(readFrame, dst, frames, *hazard, stamp)) missed = true;
    readFrame += frames;
}

void RtMixer::reconfigure(Player& pl, bool jumped) {
    const double fileToMix = pl.track ? double(pl.track->fileRate()) / m_rate : 1.0;
    Scaler* want = &pl.direct;
    if (pl.mode == SpeedMode::Tempo && pl.speed != 1.0) want = &pl.stretch;
    else if (pl.speed != 1.0 || fileToMix != 1.0) want = &pl.resample;
    pl.step = fileToMix * pl.speed;
    if (want != pl.scaler || jumped) {
        pl.scaler = want;
        pl.scaler->reset();
        pl.src.readFrame = int64_t(std::llround(pl.pos));
    }
    pl.scaler->configure(fileToMix, pl.speed);
}

void RtMixer::apply(const Command& c) {
    if (c.player < 0 || c.player >= kPlayers) return;
    Player& pl = m_players[size_t(c.player)];
    switch (c.type) {
    case Command::SetTrack:
        pl.track = c.track;
        pl.src.track = c.track;
        pl.playing = false;
        pl.gen = c.gen;
        pl.pos = 0;
        pl.endFrame = c.track ? c.track->totalFrames() : 0;
        pl.loopStart = 0;
        reconfigure(pl, true);
        break;
    case Command::Play:
        pl.gen = c.gen;
        pl.endFrame = pl.track ? pl.track->totalFrames() : 0;
        pl.loopStart = 0;
        pl.playing = pl.track != nullptr;
        break;
    case Command::Resume:
        pl.gen = c.gen;
        pl.playing = pl.track != nullptr;
        break;
    case Command::Pause:
    case Command::Stop:
        pl.gen = c.gen;
        pl.playing = false;
        break;
    case Command::Seek:
        pl.pos = double(c.a);
        reconfigure(pl, true);
        break;
    case Command::Range:
        pl.gen = c.gen;
        pl.pos = double(c.a);
        pl.loopStart = c.a;
        pl.endFrame = c.b;
        pl.playing = pl.track != nullptr;
        reconfigure(pl, true);
        break;
    case Command::Gain:
        pl.targetGain = float(c.x);
        break;
    case Command::Speed:
        pl.mode = SpeedMode(c.index);
        pl.speed = c.x;
        reconfigure(pl, false);
        break;
    case Command::EqBand:
        pl.eq.setBand(int(c.a), c.band);
        break;
    case Command::Route:
        if (pl.slot == c.index) {
            pl.pendingSlot = c.index;
        } else if (!pl.playing || pl.slot < 0) {
            // Nothing is heard: move at once and fade in on the new output.
            pl.slot = pl.pendingSlot = c.index;
            pl.route = 1.0f;
        } else {
            pl.pendingSlot = c.index;  // fades out where it is, then moves
        }
        break;
    case Command::Loop:
        pl.loop = c.index != 0;
        break;
    case Command::Levels:
        pl.levels = c.index != 0;
        break;
    }
    m_pub[size_t(c.player)].ackSeq.store(c.seq, std::memory_order_release);
    publish(c.player);
}

void RtMixer::drainCommands() {
    Command c;
    while (m_commands.pop(c)) apply(c);
}

void RtMixer::publish(int p) {
    const Player& pl = m_players[size_t(p)];
    m_pub[size_t(p)].position.store(int64_t(std::floor(pl.pos + 1e-6)), std::memory_order_release);
    m_pub[size_t(p)].playing.store(pl.playing, std::memory_order_release);
    m_readFrames[size_t(p)].store(pl.src.readFrame, std::memory_order_relaxed);
}

void RtMixer::finish(int p) {
    Player& pl = m_players[size_t(p)];
    pl.playing = false;
    m_pub[size_t(p)].endedGen.store(pl.gen + 1, std::memory_order_release);
    Event e;
    e.type = Event::Done;
    e.player = p;
    e.gen = pl.gen;
    m_events.push(e);
}

// Renders up to `frames` of player p into its buffer and adds it to `out`.
void RtMixer::renderPlayer(int p, float* out, int frames) {
    Player& pl = m_players[size_t(p)];
    float* buf = pl.buf;
    int done = 0;
    while (done < frames && pl.playing) {
        const double left = double(pl.endFrame) - pl.pos;
        int64_t toEnd = left <= 0 ? 0 : int64_t(std::ceil(left / pl.step - 1e-9));
        if (toEnd <= 0) {
            if (pl.loop && pl.endFrame > pl.loopStart) {
                pl.pos = double(pl.loopStart);
                reconfigure(pl, true);
                continue;
            }
            finish(p);
            break;
        }
        const int n = int(std::min<int64_t>(frames - done, toEnd));
        pl.scaler->render(pl.src, buf + 2 * done, n);
        pl.pos += n * pl.step;
        done += n;
    }
    if (pl.src.missed) {
        pl.src.missed = false;
        if (m_missFn) m_missFn(m_missCtx);
    }
    if (done == 0) return;
    std::memset(buf + 2 * done, 0, sizeof(float) * 2 * size_t(frames - done));

    pl.eq.process(buf, done);

    // Volume with a short linear ramp; a settled gain of 1 leaves samples untouched.
    float peakL = pl.peakL, peakR = pl.peakR;
    const float rampStep = 1.0f / float(m_rampFrames);
    const float routeStep = 1.0f / float(m_routeFadeFrames);
    const bool moving = pl.pendingSlot != pl.slot;
    PlayerPublished& pub = m_pub[size_t(p)];
    uint64_t vis = pub.visualWrite.load(std::memory_order_relaxed);
    for (int i = 0; i < done; ++i) {
        if (pl.gain != pl.targetGain) {
            const float d = pl.targetGain - pl.gain;
            pl.gain = std::fabs(d) <= rampStep ? pl.targetGain : pl.gain + (d > 0 ? rampStep : -rampStep);
        }
        float l = buf[2 * i], r = buf[2 * i + 1];
        if (pl.gain != 1.0f) l *= pl.gain, r *= pl.gain;
        peakL = std::max(peakL, std::fabs(l));
        peakR = std::max(peakR, std::fabs(r));
        pub.visual[vis++ % kVisualFrames].store(0.5f * (l + r), std::memory_order_relaxed);
        const float routeTarget = moving ? 0.0f : 1.0f;
        if (pl.route != routeTarget)
            pl.route = std::fabs(routeTarget - pl.route) <= routeStep ? routeTarget
                                                                       : pl.route + (routeTarget > pl.route ? routeStep : -routeStep);
        if (pl.route != 1.0f) l *= pl.route, r *= pl.route;
        out[2 * i] += l;
        out[2 * i + 1] += r;
    }
    pub.visualWrite.store(vis, std::memory_order_release);
    pl.peakL = peakL, pl.peakR = peakR;
    if (moving && pl.route == 0.0f) pl.slot = pl.pendingSlot;  // faded out: continue on the new output

    pl.vuFrames += done;
    if (pl.vuFrames >= m_vuPeriod) {
        pl.vuFrames %= m_vuPeriod;
        if (pl.levels) {
            Event e;
            e.type = Event::Levels;
            e.player = p;
            e.gen = pl.gen;
            e.left = int(std::lround(std::min(1.0f, peakL) * 32767.0f));
            e.right = int(std::lround(std::min(1.0f, peakR) * 32767.0f));
            m_events.push(e);
        }
        pl.peakL = pl.peakR = 0;
    }
}

void RtMixer::renderSlot(int slot, float* out, int frames) {
    drainCommands();
    const uint32_t stamp = m_useClock.fetch_add(1, std::memory_order_relaxed) + 1;
    std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
    for (int off = 0; off < frames; off += kMaxBlock) {
        const int n = std::min(kMaxBlock, frames - off);
        float* dst = out + 2 * off;
        for (int p = 0; p < kPlayers; ++p) {
            Player& pl = m_players[size_t(p)];
            if (pl.slot != slot || !pl.playing || !pl.track) {
                if (pl.slot == slot && pl.pendingSlot != pl.slot) pl.slot = pl.pendingSlot;  // silent: move now
                continue;
            }
            pl.src.stamp = stamp;
            renderPlayer(p, dst, n);
        }
        for (int i = 0; i < 2 * n; ++i) dst[i] = softClip(dst[i]);
    }
    for (int p = 0; p < kPlayers; ++p)
        if (m_players[size_t(p)].slot == slot) publish(p);
}

}  // namespace velmora::rt
