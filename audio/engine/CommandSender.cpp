#include "audio/engine/CommandSender.h"

#include "core/ErrorLog.h"
#include "core/Trap.h"

namespace velmora {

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
