#include "decks/BpmSync.h"

#include "core/Trap.h"
#include "decks/DeckContext.h"
#include "decks/DeckDisplay.h"
#include "core/NumberText.h"
#include "decks/PitchControl.h"
#include "decks/TempoMath.h"

namespace velmora {

void BpmSync::imgBPMEquals_Click(int index) {
    trapped(QStringLiteral("frmMain"), QStringLiteral("imgBPMEquals_Click"), [&] {
        checkDeck(index);
        // A blank, zero or unreadable BPM on either deck leaves both as they are.
        const std::optional<SyncResult> match = syncFollower(index, m_ctx.deck(0).shownBpm, m_ctx.deck(1).shownBpm);
        if (!match) return;
        m_ctx.show(index).lblBPM()->setText(QStringLiteral("BPM: ") + match->shown);
        m_ctx.deck(index).shownBpm = readFiniteNumber(match->shown);
        // The exact percentage, with either speed method, so the beats stay
        // together; it is also the base of the next fine step.
        m_ctx.pitch->applyPercent(index, match->percent);
    });
}

}  // namespace velmora
