#pragma once
#include <QtGlobal>

namespace velmora {

// One deck's pitch-reset glide: from the pitch it had when the glide began to 0
// over a stretch of the track [start, end] in ms, one step per 100 ms tick once
// playback has reached the start. Each step takes the starting pitch divided by
// the number of ticks in the stretch, so any track, fast or slow, reaches pitch
// 0 at the stretch's end.
class PitchGlide {
public:
    static constexpr int kTickMs = 100;

    enum class Action {
        Wait,    // playback has not reached the start yet
        Step,    // the pitch moves to `value`
        Finish,  // the glide is over: pitch 0
    };
    struct Tick {
        Action action = Action::Wait;
        float value = 0;  // the pitch after this tick
    };

    // Whether the glide has taken its range (the first tick has run).
    bool begun() const { return m_begun; }
    bool started() const { return m_started; }
    float value() const { return m_value; }

    // The first tick's set-up: the pitch to glide from and the stretch.
    void begin(float pitch, qint32 startMs, qint32 endMs);
    // One tick at the deck's play position (ms).
    Tick tick(qint32 positionMs);
    // Back to no glide: the next tick is a first tick again.
    void clear() { *this = PitchGlide(); }

private:
    bool m_begun = false;
    bool m_started = false;
    qint32 m_start = 0;
    double m_ticks = 0;  // the stretch's length in ticks
    float m_from = 0;
    float m_value = 0;
    int m_steps = 0;
};

}  // namespace velmora
