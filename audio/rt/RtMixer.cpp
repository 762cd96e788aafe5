#include "audio/rt/RtMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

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
      m_fadeFrames(std::clamp(mixRate * 3 / 1000, 1, kMaxFade)), m_fadeDelay(m_fadeFrames / 4), m_vuPeriod(mixRate / 40) {
    for (int p = 0; p < kPlayers; ++p) {
        m_players[size_t(p)].src.hazard = &m_hazards[size_t(p)];
        m_players[size_t(p)].stretch.setMixRate(mixRate);
    }
    // A raised cosine starts and ends with no slope, so a full-scale tone
    // fading in or out never steps further between samples than the tone does.
    for (int k = 0; k <= m_fadeFrames; ++k)
        m_fade[size_t(k)] = float(0.5 - 0.5 * std::cos(std::numbers::pi * double(k) / double(m_fadeFrames)));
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
    // A stretching player stays with the stretcher when its tempo comes back to
    // 0 %, until the next jump: restarting it mid-play (or handing over to the
    // plain copy) would click each time a fader or glide passes 0 %.
    const bool stretching = pl.scaler == &pl.stretch && !jumped;
    if (pl.mode == SpeedMode::Tempo && (pl.speed != 1.0 || stretching)) want = &pl.stretch;
    else if (pl.speed != 1.0 || fileToMix != 1.0) want = &pl.resample;
    pl.step = fileToMix * pl.speed;
    // Configured before a restart: how far back a scaler reads can depend on
    // the file's rate.
    want->configure(fileToMix, pl.speed);
    if (want != pl.scaler || jumped) {
        pl.scaler = want;
        restartScaler(pl);
    }
}

// The scaler starts afresh at the player's position.
void RtMixer::restartScaler(Player& pl) {
    const double start = std::floor(pl.pos + 1e-9);
    pl.scaler->reset(std::max(0.0, pl.pos - start));
    pl.src.readFrame = int64_t(start) - pl.scaler->history();
}

// Before an edge: renders what the player would go on playing for one ramp
// (its voice and what is left of an earlier tail), fading out, into its tail.
// The position does not move; the scaler is left ahead of it and must restart
// before the voice plays again. `pastEnd`: at a loop's end the voice goes on
// past the end frame. True when anything was sounding.
bool RtMixer::captureTail(Player& pl, bool pastEnd) {
    if (!sounding(pl)) return false;
    const int f = m_fadeFrames;
    float* s = m_scratch;
    std::memset(s, 0, sizeof(float) * 2 * size_t(f));
    if (pl.playing && pl.track) {
        const double left = double(pl.endFrame) - pl.pos;
        const int64_t toEnd = left <= 0 ? 0 : int64_t(std::ceil(left / pl.step - 1e-9));
        const int v = pastEnd ? f : int(std::min<int64_t>(f, toEnd));
        if (v > 0) {
            pl.scaler->render(pl.src, s, v);
            shapeVoice(pl, s, v, toEnd, !pastEnd);
        }
    }
    mixTail(pl, s, f);
    for (int k = 0; k < f; ++k) {
        const float g = m_fade[size_t(f - 1 - k)];
        pl.tail[2 * k] = s[2 * k] * g;
        pl.tail[2 * k + 1] = s[2 * k + 1] * g;
    }
    pl.tailLen = f;
    pl.tailPos = 0;
    return true;
}

// The voice (re)starts at the player's position with a fade-in; after a jump
// it waits a little into the old sound's fade, so the two together never step
// further than either alone.
void RtMixer::startVoice(Player& pl, bool afterSound) {
    restartScaler(pl);
    pl.fadeK = afterSound ? -m_fadeDelay : 0;
}

// Applies the voice's fade-in and, when `endFade`, the fade before its end
// frame (`toEnd` mix frames away from the first of these `n`).
void RtMixer::shapeVoice(Player& pl, float* dst, int n, int64_t toEnd, bool endFade) {
    const int f = m_fadeFrames;
    const bool ending = endFade && toEnd - n < f;
    if (pl.fadeK >= f && !ending) return;  // the usual case: nothing to shape
    for (int i = 0; i < n; ++i) {
        float g = 1.0f;
        if (pl.fadeK < f) g = m_fade[size_t(std::max(0, pl.fadeK++))];
        if (ending && toEnd - i <= f) g *= m_fade[size_t(std::max<int64_t>(0, toEnd - i - 1))];
        dst[2 * i] *= g;
        dst[2 * i + 1] *= g;
    }
}

// Adds what is left of the player's tail to `dst`; answers the frames added.
int RtMixer::mixTail(Player& pl, float* dst, int n) {
    const int t = std::min(n, pl.tailLen - pl.tailPos);
    if (t <= 0) return 0;
    const float* src = pl.tail + 2 * pl.tailPos;
    for (int i = 0; i < 2 * t; ++i) dst[i] += src[i];
    pl.tailPos += t;
    return t;
}

namespace {
// The command's values of type T. A sender never pairs a type with other values;
// should one, the defaults stand in, as the audio thread must not throw.
template <class T>
const T& argsOf(const Command& c) {
    static constexpr T kNone{};
    const T* args = std::get_if<T>(&c.args);
    return args ? *args : kNone;
}
}  // namespace

void RtMixer::apply(const Command& c) {
    if (c.player < 0 || c.player >= kPlayers) return;
    Player& pl = m_players[size_t(c.player)];
    switch (c.type) {
    case Command::SetTrack: {
        DecodedTrack* track = argsOf<TrackArgs>(c).track;
        captureTail(pl, false);  // a load over a playing deck fades the old track out
        forgetSegments(pl);
        pl.track = track;
        pl.src.track = track;
        pl.playing = false;
        pl.gen = c.gen;
        pl.pos = 0;
        pl.endFrame = track ? track->totalFrames() : 0;
        pl.loopStart = 0;
        reconfigure(pl, true);
        m_pub[size_t(c.player)].trackSeq.store(c.seq, std::memory_order_release);
        break;
    }
    case Command::Play:
    case Command::Resume: {
        pl.gen = c.gen;
        if (c.type == Command::Play) {
            pl.endFrame = pl.track ? pl.track->totalFrames() : 0;
            pl.loopStart = 0;
        }
        const bool was = pl.playing;
        pl.playing = pl.track != nullptr;
        if (pl.playing && !was) startVoice(pl, sounding(pl));
        break;
    }
    case Command::Pause:
    case Command::Stop:
        pl.gen = c.gen;
        if (pl.playing) captureTail(pl, false);
        pl.playing = false;
        break;
    case Command::Seek: {
        const bool heard = pl.playing && captureTail(pl, false);
        forgetSegments(pl);
        pl.pos = double(argsOf<SeekArgs>(c).frame);
        reconfigure(pl, true);
        if (heard) startVoice(pl, true);
        break;
    }
    case Command::Range: {
        const bool heard = captureTail(pl, false);
        forgetSegments(pl);
        const RangeArgs& range = argsOf<RangeArgs>(c);
        pl.gen = c.gen;
        pl.pos = double(range.from);
        pl.loopStart = range.from;
        pl.endFrame = range.to;
        pl.playing = pl.track != nullptr;
        reconfigure(pl, true);
        startVoice(pl, heard);
        break;
    }
    case Command::Gain:
        pl.targetGain = float(argsOf<GainArgs>(c).gain);
        break;
    case Command::Speed:
        pl.mode = argsOf<SpeedArgs>(c).mode;
        pl.speed = argsOf<SpeedArgs>(c).factor;
        reconfigure(pl, false);
        break;
    case Command::EqBand:
        pl.eq.setBand(argsOf<EqBandArgs>(c).band, argsOf<EqBandArgs>(c).coefficients);
        break;
    case Command::Route: {
        const int slot = argsOf<RouteArgs>(c).slot;
        if (pl.slot == slot) {
            pl.pendingSlot = slot;
        } else if (!sounding(pl) || pl.slot < 0) {
            // Nothing is heard: move at once and fade in on the new output.
            pl.slot = pl.pendingSlot = slot;
            pl.route = 1.0f;
        } else {
            pl.pendingSlot = slot;  // fades out where it is, then moves
        }
        break;
    }
    case Command::Loop:
        pl.loop = argsOf<SwitchArgs>(c).on;
        break;
    case Command::Levels:
        pl.levels = argsOf<SwitchArgs>(c).on;
        break;
    }
    m_pub[size_t(c.player)].ackSeq.store(c.seq, std::memory_order_release);
    publish(c.player);
}

bool RtMixer::drainCommands() {
    const RealTimeScope scope;
    Command c;
    int tails = 0;
    for (int n = 0; n < kMaxCommandsPerPass && tails < kMaxTailsPerPass && m_commands.pop(c); ++n) {
        const bool tail = c.type == Command::SetTrack || c.type == Command::Seek || c.type == Command::Range ||
                          c.type == Command::Pause || c.type == Command::Stop;
        tails += tail ? 1 : 0;
        apply(c);
    }
    return !m_commands.empty();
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
    Event e;
    e.type = Event::Done;
    e.player = p;
    e.gen = pl.gen;
    m_events.push(e);
    // After the event: whoever sees the play ended also finds its event waiting.
    m_pub[size_t(p)].endedGen.store(pl.gen + 1, std::memory_order_release);
}

// Renders up to `frames` of player p into its buffer and adds it to `out`.
void RtMixer::renderPlayer(int p, float* out, int frames) {
    Player& pl = m_players[size_t(p)];
    float* buf = pl.buf;
    int done = 0;
    const bool looping = pl.loop && pl.endFrame > pl.loopStart;
    while (done < frames && pl.playing) {
        const double left = double(pl.endFrame) - pl.pos;
        int64_t toEnd = left <= 0 ? 0 : int64_t(std::ceil(left / pl.step - 1e-9));
        if (toEnd <= 0) {
            if (looping) {
                // Back to the loop's start: what follows its end fades out
                // under the start fading in. A loop shorter than two ramps
                // is a buzz whatever is done; it is cut plainly.
                const bool fade = double(pl.endFrame - pl.loopStart) >= 2.0 * m_fadeFrames * pl.step;
                if (fade) captureTail(pl, true);
                pl.pos = double(pl.loopStart);
                reconfigure(pl, true);
                if (fade) startVoice(pl, true);
                continue;
            }
            finish(p);
            break;
        }
        const int n = int(std::min<int64_t>(frames - done, toEnd));
        pl.scaler->render(pl.src, buf + 2 * done, n);
        shapeVoice(pl, buf + 2 * done, n, toEnd, !looping);
        mixTail(pl, buf + 2 * done, n);
        addSegment(pl, m_slotWritten[size_t(pl.slot)] + done, n, pl.pos, pl.step);
        pl.pos += n * pl.step;
        done += n;
    }
    if (pl.src.missed) {
        pl.src.missed = false;
        m_missedInBlock = true;
        if (m_missFn) m_missFn(m_missCtx);
    }
    // The tail of a voice that stopped or ended goes on alone.
    if (pl.tailPos < pl.tailLen && done < frames) {
        std::memset(buf + 2 * done, 0, sizeof(float) * 2 * size_t(frames - done));
        done += mixTail(pl, buf + 2 * done, frames - done);
    }
    if (done == 0) return;
    std::memset(buf + 2 * done, 0, sizeof(float) * 2 * size_t(frames - done));

    pl.eq.process(buf, done);

    // Volume with a short linear ramp; a settled gain of 1 leaves samples
    // untouched. Settled gains take plain loops the compiler vectorises.
    const float rampStep = 1.0f / float(m_rampFrames);
    int i = 0;
    for (; i < done && pl.gain != pl.targetGain; ++i) {
        const float d = pl.targetGain - pl.gain;
        pl.gain = std::fabs(d) <= rampStep ? pl.targetGain : pl.gain + (d > 0 ? rampStep : -rampStep);
        buf[2 * i] *= pl.gain;
        buf[2 * i + 1] *= pl.gain;
    }
    if (pl.gain != 1.0f)
        for (const float g = pl.gain; i < done; ++i) buf[2 * i] *= g, buf[2 * i + 1] *= g;

    // Levels and the views' feed: after both volumes, before the route fade.
    float peakL = pl.peakL, peakR = pl.peakR;
    for (i = 0; i < done; ++i) {
        peakL = std::max(peakL, std::fabs(buf[2 * i]));
        peakR = std::max(peakR, std::fabs(buf[2 * i + 1]));
    }
    pl.peakL = peakL, pl.peakR = peakR;
    PlayerPublished& pub = m_pub[size_t(p)];
    uint64_t vis = pub.visualWrite.load(std::memory_order_relaxed);
    for (i = 0; i < done; ++i, ++vis)
        pub.visual[vis % kVisualFrames].store(0.5f * (buf[2 * i] + buf[2 * i + 1]), std::memory_order_relaxed);
    pub.visualWrite.store(vis, std::memory_order_release);

    // Into the device mix, through the route fade while the player changes outputs.
    const float routeStep = 1.0f / float(m_routeFadeFrames);
    const bool moving = pl.pendingSlot != pl.slot;
    const float routeTarget = moving ? 0.0f : 1.0f;
    for (i = 0; i < done && pl.route != routeTarget; ++i) {
        pl.route = std::fabs(routeTarget - pl.route) <= routeStep ? routeTarget
                                                                  : pl.route + (routeTarget > pl.route ? routeStep : -routeStep);
        out[2 * i] += buf[2 * i] * pl.route;
        out[2 * i + 1] += buf[2 * i + 1] * pl.route;
    }
    if (pl.route == 1.0f) {
        for (; i < done; ++i) out[2 * i] += buf[2 * i], out[2 * i + 1] += buf[2 * i + 1];
    } else if (pl.route != 0.0f) {
        for (const float r = pl.route; i < done; ++i) out[2 * i] += buf[2 * i] * r, out[2 * i + 1] += buf[2 * i + 1] * r;
    }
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

void RtMixer::forgetSegments(Player& pl) {
    pl.segFirst = pl.segCount = 0;
}

// Extends the newest segment when this one continues it (same speed, no
// jump), so the ring holds one segment per change, not one per block.
void RtMixer::addSegment(Player& pl, int64_t mixFrame, int64_t frames, double trackFrame, double step) {
    if (pl.segSlot != pl.slot) {  // moved to another output: its mix frames count anew
        forgetSegments(pl);
        pl.segSlot = pl.slot;
    }
    if (pl.segCount > 0) {
        Segment& last = pl.segments[size_t((pl.segFirst + pl.segCount - 1) % kSegments)];
        if (last.mixFrame + last.frames == mixFrame && last.step == step &&
            std::fabs(last.trackFrame + double(last.frames) * last.step - trackFrame) < 1e-6) {
            last.frames += frames;
            return;
        }
    }
    if (pl.segCount == kSegments) pl.segFirst = (pl.segFirst + 1) % kSegments, --pl.segCount;  // the oldest goes
    pl.segments[size_t((pl.segFirst + pl.segCount) % kSegments)] = {mixFrame, frames, trackFrame, step};
    ++pl.segCount;
}

void RtMixer::publishAudible(int slot, int64_t latencyFrames, int64_t nowNs) {
    const RealTimeScope scope;
    if (slot < 0 || slot >= kSlots) return;
    const int64_t heard = m_slotWritten[size_t(slot)] - std::max<int64_t>(0, latencyFrames);
    for (int p = 0; p < kPlayers; ++p) {
        Player& pl = m_players[size_t(p)];
        if (pl.slot != slot || !pl.track) continue;
        double frame = pl.pos, rate = 0;
        if (pl.segSlot == slot && pl.segCount > 0) {
            // The newest segment that started at or before the frame being heard.
            int k = pl.segCount - 1;
            const Segment* seg = nullptr;
            for (; k >= 0; --k) {
                const Segment& s = pl.segments[size_t((pl.segFirst + k) % kSegments)];
                if (s.mixFrame <= heard) {
                    seg = &s;
                    break;
                }
            }
            if (!seg) {
                // Everything this player wrote since its last jump is still to
                // come: what is heard is its jump target, holding.
                frame = pl.segments[size_t(pl.segFirst)].trackFrame;
            } else if (heard < seg->mixFrame + seg->frames) {
                frame = seg->trackFrame + double(heard - seg->mixFrame) * seg->step;
                rate = pl.playing ? seg->step * m_rate : 0;
            } else {
                frame = seg->trackFrame + double(seg->frames) * seg->step;  // after its last frame: holds
            }
        }
        PlayerPublished& pub = m_pub[size_t(p)];
        const uint32_t seq = pub.audibleSeq.load(std::memory_order_relaxed);
        pub.audibleSeq.store(seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        pub.audibleNs.store(nowNs, std::memory_order_relaxed);
        pub.audibleFrame.store(frame, std::memory_order_relaxed);
        pub.audibleRate.store(rate, std::memory_order_relaxed);
        pub.audibleValid.store(true, std::memory_order_relaxed);
        pub.audibleAck.store(pub.ackSeq.load(std::memory_order_relaxed), std::memory_order_relaxed);
        pub.audibleSeq.store(seq + 2, std::memory_order_release);
    }
}

AudibleSnapshot readAudible(const PlayerPublished& pub) {
    AudibleSnapshot a;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint32_t before = pub.audibleSeq.load(std::memory_order_acquire);
        if (before & 1u) continue;
        a.valid = pub.audibleValid.load(std::memory_order_relaxed);
        a.ns = pub.audibleNs.load(std::memory_order_relaxed);
        a.frame = pub.audibleFrame.load(std::memory_order_relaxed);
        a.rate = pub.audibleRate.load(std::memory_order_relaxed);
        a.ack = pub.audibleAck.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (pub.audibleSeq.load(std::memory_order_relaxed) == before) return a;
    }
    return AudibleSnapshot{};  // kept busy by the writer: answer "unknown"
}

void RtMixer::renderSlot(int slot, float* out, int frames) {
    const RealTimeScope scope;
    drainCommands();
    const uint32_t stamp = m_useClock.fetch_add(1, std::memory_order_relaxed) + 1;
    std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
    m_missedInBlock = false;
    for (int off = 0; off < frames; off += kMaxBlock) {
        const int n = std::min(kMaxBlock, frames - off);
        float* dst = out + 2 * off;
        for (int p = 0; p < kPlayers; ++p) {
            Player& pl = m_players[size_t(p)];
            if (pl.slot != slot || !sounding(pl)) {
                if (pl.slot == slot && pl.pendingSlot != pl.slot) pl.slot = pl.pendingSlot;  // silent: move now
                continue;
            }
            pl.src.stamp = stamp;
            renderPlayer(p, dst, n);
        }
        for (int i = 0; i < 2 * n; ++i) dst[i] = softClip(dst[i]);
        m_slotWritten[size_t(slot)] += n;
    }
    if (m_missedInBlock) m_silentBlocks[size_t(slot)].fetch_add(1, std::memory_order_relaxed);
    for (int p = 0; p < kPlayers; ++p)
        if (m_players[size_t(p)].slot == slot) publish(p);
}

}  // namespace velmora::rt
