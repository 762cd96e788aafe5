#include "audio/engine/PlayerPosition.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "audio/rt/RtMixer.h"

namespace velmora {

int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t heardFrame(const rt::PlayerPublished& pub, const PositionQuery& q) {
    if (int32_t(pub.ackSeq.load(std::memory_order_acquire) - q.jumpSeq) < 0) return q.jumpTarget;
    const int64_t rendered = std::clamp<int64_t>(pub.position.load(std::memory_order_acquire), 0, q.totalFrames);
    // What is heard trails what was rendered by the output's latency.
    if (!q.playing) return rendered;
    const rt::AudibleSnapshot heard = rt::readAudible(pub);
    if (!heard.valid) return rendered;
    // The audio thread applies a jump before it next publishes what is heard;
    // a reading from before the jump would put the position back where it was.
    if (int32_t(heard.ack - q.jumpSeq) < 0) return q.jumpTarget;
    double frame = heard.frame;
    if (q.realTime && heard.rate > 0) {
        const double age = double(monotonicNs() - heard.ns) * 1e-9;
        if (age < 0 || age > 0.5) return rendered;  // stale: the output is not being fed
        frame += heard.rate * age;
    }
    return std::clamp<int64_t>(int64_t(std::floor(frame + 1e-6)), 0, rendered);
}

}  // namespace velmora
