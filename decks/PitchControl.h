#pragma once
#include <QtGlobal>

namespace velmora {

struct DeckContext;

// A deck's speed in percent: the pitch fader, the fine-step buttons (+0.1 and
// -0.1) with their auto-repeat, and the one way a new percentage reaches the
// player, the length display and the BPM label. The speed method is read at
// every change.
class PitchControl {
public:
    explicit PitchControl(DeckContext& ctx) : m_ctx(ctx) {}

    // The fader was dragged to `newVal` (also run by the pitch-reset glide).
    // Without a track only the knob moves.
    void Pitch_PitchChanged(int deck, float newVal);
    // One fine step up or down from the pitch last applied, held within what
    // the engine plays (-90 to +100 %).
    void NudgePitch(int deck, bool increase);

    // The speed buttons: a press starts the auto-repeat (first repeat after
    // 1000 ms, then every 250 ms), a release stops it, a click is one step.
    void imgSpeed_MouseDown(int deck, bool up);
    void imgSpeed_MouseUp(int deck);
    void imgSpeedPlus_Click(int deck);
    void imgSpeedMinus_Click(int deck);
    void imgSpeed_MouseMove(int deck, bool plus);
    // A move over the pitch fader's knob: the transport buttons' hover reset.
    void Pitch_MouseMove(int deck);
    void tmrSpeed_Timer(int deck);

    // Puts the deck at `percent` as a sync does: the knob jumps there, the
    // percentage becomes the one last applied, and the player gets it exactly;
    // a percentage beyond what the engine plays takes the nearer end.
    void applyPercent(int deck, float percent);

    static constexpr int kFirstRepeatMs = 1000;
    static constexpr int kRepeatMs = 250;

private:
    bool hasTrack(int deck) const;
    DeckContext& m_ctx;
};

}  // namespace velmora
