#pragma once

namespace velmora {

struct DeckContext;

// Each deck's view box on the EQ panel: the button below it switches the deck
// between the spectrum and the oscilloscope, and ResetEQ blanks both boxes when
// a deck stops playing.
class DeckViews {
public:
    explicit DeckViews(DeckContext& ctx) : m_ctx(ctx) {}

    void imgEQDisp_Click(int deck);
    void imgEQDisp_MouseMove(int deck, int buttons);
    // Blanks both view boxes (pause, stop and end of either deck).
    void ResetEQ();

private:
    DeckContext& m_ctx;
};

}  // namespace velmora
