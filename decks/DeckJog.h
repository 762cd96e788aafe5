#pragma once
#include <QString>

namespace velmora {

struct DeckContext;
struct JogStepMenu;

// Each deck's jog buttons, which move the position a short step back or
// forward, and the step panel, whose slider sets the one step both decks use
// (gGlobalParams.JogInterval, 0..500 ms).
class DeckJog {
public:
    explicit DeckJog(DeckContext& ctx) : m_ctx(ctx) {}

    void imgJogL_MouseUp(int deck);
    void imgJogR_MouseUp(int deck);
    void imgJogElip_MouseUp(int deck);
    // The step menu at X, Y (screen twips).
    void SetJogInterval(const JogStepMenu& menu, qint32 x, qint32 y);
    // The slider moved (while dragged and at its release).
    void VEQFader_EQBandChanged(const JogStepMenu& menu);

private:
    void jump(int deck, const QString& procName, qint32 (*target)(qint32 positionMs, int stepMs));

    DeckContext& m_ctx;
};

}  // namespace velmora
