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
        DeckState& follower = m_ctx.deck(index);
        const std::optional<double> base =
            baseBpm(readBpm(m_ctx.loadedField(index, FieldBPM)), follower.shownBpm, follower.pitch);
        const std::optional<SyncResult> match = syncFollower(index, base, m_ctx.deck(1 - index).shownBpm);
        if (!match) return;
        m_ctx.show(index).lblBPM()->setText(QStringLiteral("BPM: ") + match->shown);
        m_ctx.deck(index).shownBpm = readFiniteNumber(match->shown);
        // The exact percentage, with either speed method, so the beats stay
        // together; it is also the base of the next fine step. It replaces the
        // pitch the deck had, so a second press changes nothing.
        m_ctx.pitch->applyPercent(index, match->percent);
    });
}

}  // namespace velmora
