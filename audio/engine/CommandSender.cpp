#include "audio/engine/CommandSender.h"

#include "core/ErrorLog.h"
#include "core/Trap.h"

namespace velmora {

namespace {
// Whether `later` makes `earlier` needless: a gain, speed or equaliser band of
// the same player (and band) only sets a value, so the last one sent is all
// the audio thread needs.
bool replaces(const rt::Command& later, const rt::Command& earlier) {
    if (later.type != earlier.type || later.player != earlier.player) return false;
    switch (later.type) {
    case rt::Command::Gain:
    case rt::Command::Speed: return true;
    case rt::Command::EqBand: {
        const auto* a = std::get_if<rt::EqBandArgs>(&later.args);
        const auto* b = std::get_if<rt::EqBandArgs>(&earlier.args);
        return a && b && a->band == b->band;
    }
    default: return false;
    }
}
}  // namespace

uint32_t CommandSender::send(rt::Command::Type type, int player, const rt::CommandArgs& args, uint32_t gen) {
    rt::Command c;
    c.type = type;
    c.player = player;
    c.seq = ++m_seq;
    c.gen = gen;
    c.args = args;
    return push(c);
}

uint32_t CommandSender::push(const rt::Command& c) {
    flush();
    // Behind anything still waiting, so the audio thread keeps the order.
    if (!m_waiting.empty() || !m_mixer.send(c)) {
        if (m_waiting.empty())
            LogError(QStringLiteral("AudioEngine"), QStringLiteral("Send"), ErrAudio,
                     QStringLiteral("Audio command queue full; commands wait for the audio thread"));
        // Values a fader sends by the hundred wait once each, however long
        // the audio thread stalls: the newest goes behind the others, in order.
        std::erase_if(m_waiting, [&](const rt::Command& w) { return replaces(c, w); });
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

}  // namespace velmora
