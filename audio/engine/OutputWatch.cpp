/*
 * Reads each output's counts from the backend's health and the mixer's silent blocks, compares
 * them with the counts last logged, and writes one line naming every open output that changed. The
 * logged counts move on only when a line is written, so changes held back by the once-a-second
 * limit still show in the next line.
 */
#include "audio/engine/OutputWatch.h"

#include <QStringList>

#include "audio/rt/RtMixer.h"
#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/Trap.h"

namespace velmora {

OutputCounts OutputWatch::counts(int slot) const {
    // An out-of-range slot reads as all zeros.
    if (slot < 0 || slot >= kSlots) return {};
    const OutputHealth h = m_backend.health(slot);
    return {h.underflows, m_mixer.silentBlocks(slot), h.latencyMs, h.stallMs};
}

void OutputWatch::poll(const std::array<QString, kSlots>& names) {
    QStringList parts;
    std::array<OutputCounts, kSlots> now{};
    for (int s = 0; s < kSlots; ++s) {
        now[size_t(s)] = counts(s);
        const OutputCounts& was = m_logged[size_t(s)];
        const OutputCounts& is = now[size_t(s)];
        // Closed slots are still read into `now`, so their counts are stored once a line is
        // written.
        if (names[size_t(s)].isEmpty()) continue;
        QStringList causes;
        if (is.underflows != was.underflows)
            causes << QStringLiteral("the sound server ran out of audio (%1 underflows so far), latency now %2 ms")
                          .arg(is.underflows)
                          .arg(is.latencyMs);
        if (is.silentBlocks != was.silentBlocks)
            causes << QStringLiteral("decoded audio was not ready (%1 blocks of silence so far)").arg(is.silentBlocks);
        if (!causes.isEmpty()) parts << names[size_t(s)] + QStringLiteral(": ") + causes.join(QStringLiteral("; "));
    }
    if (parts.isEmpty()) return;
    const QDateTime t = currentDateTime();
    // Returns before `m_logged` moves on, so these changes are still pending next poll.
    if (m_lastLine.isValid() && m_lastLine.msecsTo(t) < 1000) return;  // said in the next line
    m_lastLine = t;
    m_logged = now;
    LogError(QStringLiteral("AudioEngine"), QStringLiteral("Outputs"), ErrAudio,
             QStringLiteral("Dropout on ") + parts.join(QStringLiteral(" | ")));
}

}  // namespace velmora
