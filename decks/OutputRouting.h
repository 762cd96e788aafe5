#pragma once
#include <QtGlobal>

namespace velmora {

struct DeckContext;

// The volume (0..100) of a master or monitor knob value: (value + 90) / 142 in
// single precision, times 100, rounded half to even and held to 0..100.
qint16 knobVolume(float newVal);

// Master and monitor volume, and each deck's switch between its PA output and the
// monitor output.
class OutputRouting {
public:
    static constexpr int kRefusalFlashMs = 50;
    static constexpr float kKnobStop = 49.0f;

    explicit OutputRouting(DeckContext& ctx) : m_ctx(ctx) {}

    void MstrVol_PitchChanged(float newVal);
    void MonVol_PitchChanged(float newVal);
    void imgPlayBackMon_Click(int deck);
    void imgPlayBackPA_MouseUp(int deck);
    // True while the deck is routed to its PA output.
    bool onPA(int deck) const;
    // The monitor volume (0..100) the monitor knob set last, or the stored one
    // until it moves: what a player switched to the monitor output plays at.
    qint16 monitorVolume() const;

private:
    DeckContext& m_ctx;
};

}  // namespace velmora
