#include "audio/engine/CommandSender.h"

#include "core/ErrorLog.h"
#include "core/Trap.h"

namespace velmora {

rt::Command CommandSender::make(rt::Command::Type type, int player) {
    rt::Command c;
    c.type = type;
    c.player = player;
    c.seq = ++m_seq;
    return c;
}

uint32_t CommandSender::push(const rt::Command& c, const char* proc, const char* text) {
    if (!m_mixer.send(c))
        LogError(QStringLiteral("AudioEngine"), QString::fromLatin1(proc), ErrAudio, QString::fromLatin1(text));
    if (afterPush) afterPush();
    return c.seq;
}

uint32_t CommandSender::transport(rt::Command::Type type, int player, uint32_t gen) {
    rt::Command c = make(type, player);
    c.gen = gen;
    return push(c);
}

uint32_t CommandSender::setTrack(int player, uint32_t gen, DecodedTrack* track) {
    rt::Command c = make(rt::Command::SetTrack, player);
    c.gen = gen;
    c.track = track;
    return push(c, "LoadSound", "Audio command queue full");
}

uint32_t CommandSender::range(int player, uint32_t gen, int64_t from, int64_t to) {
    rt::Command c = make(rt::Command::Range, player);
    c.gen = gen;
    c.a = from;
    c.b = to;
    return push(c);
}

uint32_t CommandSender::seek(int player, int64_t frame) {
    rt::Command c = make(rt::Command::Seek, player);
    c.a = frame;
    return push(c);
}

uint32_t CommandSender::gain(int player, double gain) {
    rt::Command c = make(rt::Command::Gain, player);
    c.x = gain;
    return push(c);
}

uint32_t CommandSender::speed(int player, double factor, rt::SpeedMode mode) {
    rt::Command c = make(rt::Command::Speed, player);
    c.x = factor;
    c.index = int(mode);
    return push(c);
}

uint32_t CommandSender::eqBand(int player, int band, const rt::BandCoefficients& coefficients) {
    rt::Command c = make(rt::Command::EqBand, player);
    c.a = band;
    c.band = coefficients;
    return push(c, "SetEQGain", "Audio command queue full; command dropped");
}

uint32_t CommandSender::withIndex(rt::Command::Type type, int player, int index) {
    rt::Command c = make(type, player);
    c.index = index;
    return push(c);
}

}  // namespace velmora
