#pragma once
#include <array>

class QScrollBar;

namespace velmora {

class ImageButton;
class LabelButton;
class PopUpMenuWindow;
class VEQFader;

// The decks' menus, built on a fresh menu window; each holds what its actions reach.

// The EQ options: "Track Specific EQ ", "Auto Save EQ for Track", "Auto Load EQ
// for Track", each with a tick beside it.
struct EQOptionsMenu {
    PopUpMenuWindow* window = nullptr;
    std::array<LabelButton*, 3> items{};
    std::array<ImageButton*, 3> ticks{};
};
EQOptionsMenu buildEQOptionsMenu(PopUpMenuWindow& window);

// The jog step: a slider and the step in milliseconds under it.
struct JogStepMenu {
    PopUpMenuWindow* window = nullptr;
    VEQFader* slider = nullptr;
    LabelButton* value = nullptr;
};
JogStepMenu buildJogStepMenu(PopUpMenuWindow& window);

// The cue menu: "Save Cue Point >" and "Retrieve Cue Point >", and beside them
// four rows of cue points with a scroll bar. The rows colour themselves (red or
// white around the hovered row), not by the menu's own hover.
struct CueMenuItems {
    std::array<LabelButton*, 2> points{};
    std::array<LabelButton*, 4> rows{};
    QScrollBar* bar = nullptr;
};
CueMenuItems buildCueMenu(PopUpMenuWindow& window);

}  // namespace velmora
