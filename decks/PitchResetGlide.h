#pragma once

namespace velmora {

struct DeckContext;

// The pitch-reset button: a first click arms it for 5 s; a stretch then marked
// on the progress meter glides the pitch to 0 from the stretch's start to its
// end; a second click cancels any glide and sets the pitch to 0 at once. Each
// deck glides on its own.
class PitchResetGlide {
public:
    explicit PitchResetGlide(DeckContext& ctx) : m_ctx(ctx) {}

    void imgDefBPM_Click(int deck);
    void tmrResetDefBPM_Timer(int deck);
    void tmrDefBPM_Timer(int deck);
    // The progress meter's press holds an armed button armed.
    void StopResetDefBPMTimer(int deck);
    // The progress meter's release marked [startMs, endMs]: the glide takes it
    // on its next first tick.
    void StartDefBPMGlide(int deck, float startMs, float endMs);

    static constexpr int kDisarmMs = 5000;

private:
    void showButton(int deck, bool armed);
    void finish(int deck);
    DeckContext& m_ctx;
};

}  // namespace velmora
