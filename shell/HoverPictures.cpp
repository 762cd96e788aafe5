/*
 * Hangs press, hover and release pictures on the console's image buttons from one table.
 * installHoverPictures walks each rule for decks 0 and 1 and asks the caller for the button. It
 * connects the button's mouseDown, mouseUp and mouseMove signals to lambdas that run inside a trap
 * named after the button's handler. The hooks are moved into one shared object that every move
 * handler holds, so they live as long as any connection does.
 */
#include "shell/HoverPictures.h"

#include <memory>

#include "core/Trap.h"
#include "skin/console/ImageButton.h"

namespace velmora {

const std::vector<HoverRule>& hoverRules() {
    using G = HoverGate;
    using F = HoverFirst;
    // Built once, on the first call. The columns are button, picture set, the down, move and up
    // picture indexes (-1 for none), gate, first step and perDeck; imgStopButt, for example, shows
    // 5 on a press, 4 on a move and 4 on a release.
    static const std::vector<HoverRule> rules{
        {"cmdSearch", "cmdSearchIMG", 2, 1, 0, G::Always, F::Nothing, false},
        {"cmdAdd", "cmdAddIMG", 2, 1, 0, G::Always, F::Nothing, false},
        {"imgPlayButt", "imgButtImg", 2, 1, -1, G::NotLeftAloneIdle, F::RestControlButts, false},
        {"imgStopButt", "imgButtImg", 5, 4, 4, G::NotLeftAlone, F::RestControlButts, false},
        {"imgPauseButt", "imgButtImg", 8, 7, -1, G::NotLeftAloneUnpaused, F::RestControlButts, false},
        {"imgREWButt", "imgButtImg", 11, 10, -1, G::NotLeftAlone, F::RestControlButts, false},
        {"imgFFButt", "imgButtImg", 14, 13, -1, G::NotLeftAlone, F::RestControlButts, false},
        {"imgAutoFader", "imgFade", -1, 2, 4, G::NotLeftAlone, F::Nothing, true},
        {"imgBPMTap", "imgBPMTapImg", 1, -1, 0, G::Always, F::Nothing, false},
    };
    return rules;
}

namespace {
// The name the transport reset knows a button by: the rewind button is "imgRewButt" there.
QString resetName(const char* button) {
    const QString name = QString::fromLatin1(button);
    return name == QLatin1String("imgREWButt") ? QStringLiteral("imgRewButt") : name;
}

bool gateOpen(HoverGate gate, int buttons, PlayerStatus status) {
    if (gate == HoverGate::Always) return true;
    // A mouse-buttons value of 1 is the left button alone (Qt::LeftButton), which shuts every gate
    // except Always.
    if (buttons == 1) return false;
    switch (gate) {
    case HoverGate::NotLeftAloneIdle: return status != PlayerStatus::Playing && status != PlayerStatus::Paused;
    case HoverGate::NotLeftAloneUnpaused: return status != PlayerStatus::Paused;
    default: return true;
    }
}
}  // namespace

void installHoverPictures(const HoverButtonOf& buttonOf, HoverHooks hooks) {
    auto shared = std::make_shared<HoverHooks>(std::move(hooks));
    for (const HoverRule& rule : hoverRules()) {
        for (int d = 0; d < 2; ++d) {
            ImageButton* b = buttonOf(rule.button, d);
            if (!b) continue;
            const QString set = QString::fromLatin1(rule.set);
            // With perDeck, deck 1's pictures are one further on: imgAutoFader shows 3 on a move
            // and 5 on a release there, against 2 and 4 on deck 0.
            const int offset = rule.perDeck ? d : 0;
            const QString proc = QString::fromLatin1(rule.button == QLatin1String("imgREWButt") ? "imgRewButt" : rule.button);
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
            // A move handler is needed when there is a hover picture or a first step. The
            // transport reset runs before the gate is checked, even when the gate then withholds
            // the picture.
            if (rule.move >= 0 || rule.first != HoverFirst::Nothing)
                QObject::connect(b, &ImageButton::mouseMove, b, [b, set, rule, offset, d, proc, shared](int buttons) {
                    trapped(QStringLiteral("frmMain"), proc + QStringLiteral("_MouseMove"), [&] {
                        if (rule.first == HoverFirst::RestControlButts && shared->restControlButts)
                            shared->restControlButts(resetName(rule.button), d);
                        // The player's status is asked only by the two gates that use it. Without
                        // a playerStatus hook the deck counts as Empty, which opens both of those
                        // gates.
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
