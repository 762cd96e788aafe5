/*
 * Hangs hover, press and release pictures on the decks' transport, auto-fade and tap buttons from
 * one static table. installDeckHoverPictures walks that table for both decks and connects each
 * button's mouse signals to lambdas that show a picture index from the rule's picture set. Before
 * choosing the hover picture, a move handler may call the restControlButts hook and, for two
 * gates, ask the playerStatus hook. The hooks are moved into one shared_ptr that every move lambda
 * holds, so they outlive the install call.
 */
#include "decks/DeckHoverPictures.h"

#include <memory>

#include "controls/ImageButton.h"
#include "core/Trap.h"

namespace velmora {

// The function-local static is built on the first call and returned by reference afterwards.
const std::vector<HoverRule>& deckHoverRules() {
    using G = HoverGate;
    using F = HoverFirst;
    using C = DeckControlSet;
    static const std::vector<HoverRule> rules{
        {&C::play, "imgPlayButt", "imgButtImg", 2, 1, -1, G::NotLeftAloneIdle, F::RestControlButts, false},
        {&C::stop, "imgStopButt", "imgButtImg", 5, 4, 4, G::NotLeftAlone, F::RestControlButts, false},
        {&C::pause, "imgPauseButt", "imgButtImg", 8, 7, -1, G::NotLeftAloneUnpaused, F::RestControlButts, false},
        {&C::rewind, "imgREWButt", "imgButtImg", 11, 10, -1, G::NotLeftAlone, F::RestControlButts, false},
        {&C::fastForward, "imgFFButt", "imgButtImg", 14, 13, -1, G::NotLeftAlone, F::RestControlButts, false},
        {&C::autoFader, "imgAutoFader", "imgFade", -1, 2, 4, G::NotLeftAlone, F::Nothing, true},
        // The tap's pressed picture comes from the tap itself, which refuses a deck with no track.
        {&C::bpmTap, "imgBPMTap", "imgBPMTapImg", -1, -1, 0, G::Always, F::Nothing, false},
    };
    return rules;
}

namespace {
// Always ignores the buttons. Every other gate refuses when buttons is exactly 1; NotLeftAlone
// then falls through to the default and opens.
bool gateOpen(HoverGate gate, int buttons, PlayerStatus status) {
    if (gate == HoverGate::Always) return true;
    if (buttons == 1) return false;
    switch (gate) {
    case HoverGate::NotLeftAloneIdle: return status != PlayerStatus::Playing && status != PlayerStatus::Paused;
    case HoverGate::NotLeftAloneUnpaused: return status != PlayerStatus::Paused;
    default: return true;
    }
}
}  // namespace

void installDeckHoverPictures(const DeckControls& controls, HoverHooks hooks) {
    auto shared = std::make_shared<HoverHooks>(std::move(hooks));
    for (const HoverRule& rule : deckHoverRules()) {
        for (int d = 0; d < 2; ++d) {
            // The member pointer picks the same control from each deck's set; a button the deck
            // lacks is skipped.
            ImageButton* b = controls.deck[size_t(d)].*rule.control;
            if (!b) continue;
            const QString set = QString::fromLatin1(rule.set);
            // With perDeck, the deck index offsets the picture: autoFader's move index 2 shows
            // picture 2 on deck 0 and 3 on deck 1.
            const int offset = rule.perDeck ? d : 0;
            // The rewind button's handlers are named "imgRewButt_..." in the error log.
            const QString proc = QString::fromLatin1(rule.control == &DeckControlSet::rewind ? "imgRewButt" : rule.button);
            // The lambdas copy the button, the rule and the names. With the button as context
            // object, Qt drops each connection when the button is destroyed.
            if (rule.down >= 0)
                QObject::connect(b, &ImageButton::mouseDown, b, [b, set, rule, offset, proc] {
                    trapped(QStringLiteral("frmMain"), proc + QStringLiteral("_MouseDown"),
                            [&] { b->showPicture(set, rule.down + offset); });
                });
            if (rule.up >= 0)
                QObject::connect(b, &ImageButton::mouseUp, b, [b, set, rule, offset, proc] {
                    trapped(QStringLiteral("frmMain"), proc + QStringLiteral("_MouseUp"),
                            [&] { b->showPicture(set, rule.up + offset); });
                });
            // A move handler is installed when there is a hover picture or a reset to run first.
            if (rule.move >= 0 || rule.first != HoverFirst::Nothing)
                QObject::connect(b, &ImageButton::mouseMove, b, [b, set, rule, offset, d, proc, shared](int buttons) {
                    trapped(QStringLiteral("frmMain"), proc + QStringLiteral("_MouseMove"), [&] {
                        if (rule.first == HoverFirst::RestControlButts && shared->restControlButts)
                            shared->restControlButts(rule.control, d);
                        // Status is queried only for the two status gates. A missing hook yields
                        // Empty, which passes both, since it is neither Playing nor Paused.
                        const PlayerStatus status = rule.gate == HoverGate::NotLeftAloneIdle ||
                                                            rule.gate == HoverGate::NotLeftAloneUnpaused
                                                        ? (shared->playerStatus ? shared->playerStatus(d) : PlayerStatus::Empty)
                                                        : PlayerStatus::Empty;
                        if (rule.move >= 0 && gateOpen(rule.gate, buttons, status)) b->showPicture(set, rule.move + offset);
                    });
                });
        }
    }
}

}  // namespace velmora
