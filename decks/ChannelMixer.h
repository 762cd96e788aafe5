#pragma once
#include <QtGlobal>

namespace velmora {

struct DeckContext;

// The meter value (0..127) of a fader level 0..100, rounded half to even.
qint16 GetVolVU(qint16 percent);

// A deck's player volume as cross-fader level x channel-fader level / 100,
// rounded half to even.
int channelLevel(int crossFaderLevel, int channelFaderLevel);

// One glide step of the channel fader toward its target: 1 for a distance up to
// 10, 2 up to 20, 3 up to 30, else 5, never past the target.
int glideStep(int current, int target);

// Channel faders, the load glide and the cross-fader's effect on the decks.
class ChannelMixer {
public:
    explicit ChannelMixer(DeckContext& ctx) : m_ctx(ctx) {}

    void SetChannelVolume(int deck);
    void VFader1_VolumeChanged(int deck, qint16 newVal);
    void VFader1_MouseUp(int deck, qint16 currVal);
    void tmrVolAdjust_Timer(int deck);
    void DualHFader1_VolumeChanged(int deck, qint16 newVol);
    // Starts the glide toward the load volume (written as the fader's target).
    void startGlide(int deck, qint16 target);
    void showOnMeter(int deck, qint16 faderLevel);

private:
    DeckContext& m_ctx;
};

}  // namespace velmora
