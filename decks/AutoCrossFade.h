#pragma once
#include <QTimer>
#include <array>

namespace velmora {

struct DeckContext;

// The automatic cross-fade: slides both cross-fader knobs, one unit every 10 ms,
// to the end that gives the target deck full level. It runs as timer steps, so
// the console stays responsive and nothing re-enters it; one fade runs at a time.
class AutoCrossFade {
public:
    static constexpr int kStepMs = 10;

    explicit AutoCrossFade(DeckContext& ctx);

    void imgAutoFader_MouseUp(int deck);
    bool busy() const { return m_busy; }
    int target() const { return m_target; }
    // One step of the running fade (the timer's work).
    void step();
    // Ends a running fade without touching the console (its window is gone).
    void abandon();

private:
    void finish();

    DeckContext& m_ctx;
    QTimer m_timer;
    bool m_busy = false;
    int m_target = -1;
    std::array<bool, 2> m_fadeDone{false, false};
};

}  // namespace velmora
