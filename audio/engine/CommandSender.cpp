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

uint32_t CommandSender::push(const rt::Command& c) {
    flush();
    // Behind anything still waiting, so the audio thread keeps the order.
    if (!m_waiting.empty() || !m_mixer.send(c)) {
        if (m_waiting.empty())
            LogError(QStringLiteral("AudioEngine"), QStringLiteral("Send"), ErrAudio,
                     QStringLiteral("Audio command queue full; commands wait for the audio thread"));
        m_waiting.push_back(c);
    }
    if (afterPush) afterPush();
    return c.seq;
}

bool CommandSender::flush() {
    bool moved = false;
    while (!m_waiting.empty() && m_mixer.send(m_waiting.front())) {
        m_waiting.pop_front();
        moved = true;
    }
    return moved;
}

uint32_t CommandSender::transport(rt::Command::Type type, int player, uint32_t gen) {
    rt::Command c = make(type, player);
    c.gen = gen;
    return push(c);
}

uint32_t CommandSender::setTrack(int player, uint32_t gen, DecodedTrack* track) {
    rt::Command c = make(rt::Command::SetTrack, player);
    c.gen = gen;
    c.args = rt::TrackArgs{track};
    return push(c);
}

uint32_t CommandSender::range(int player, uint32_t gen, int64_t from, int64_t to) {
    rt::Command c = make(rt::Command::Range, player);
    c.gen = gen;
    c.args = rt::RangeArgs{from, to};
    return push(c);
}

uint32_t CommandSender::seek(int player, int64_t frame) {
    rt::Command c = make(rt::Command::Seek, player);
    c.args = rt::SeekArgs{frame};
    return push(c);
}

uint32_t CommandSender::gain(int player, double gain) {
    rt::Command c = make(rt::Command::Gain, player);
    c.args = rt::GainArgs{gain};
    return push(c);
}

uint32_t CommandSender::speed(int player, double factor, rt::SpeedMode mode) {
    rt::Command c = make(rt::Command::Speed, player);
    c.args = rt::SpeedArgs{mode, factor};
    return push(c);
}

uint32_t CommandSender::eqBand(int player, int band, const rt::BandCoefficients& coefficients) {
    rt::Command c = make(rt::Command::EqBand, player);
    c.args = rt::EqBandArgs{band, coefficients};
    return push(c);
}

uint32_t CommandSender::route(int player, int slot) {
    rt::Command c = make(rt::Command::Route, player);
    c.args = rt::RouteArgs{slot};
    return push(c);
}

uint32_t CommandSender::withSwitch(rt::Command::Type type, int player, bool on) {
    rt::Command c = make(type, player);
    c.args = rt::SwitchArgs{on};
    return push(c);
}

}  // namespace velmora
