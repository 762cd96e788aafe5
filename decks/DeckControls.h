#pragma once
#include <QWidget>
#include <array>

#include "decks/EqValues.h"

namespace velmora {

class DualHFader;
class HFader;
class ImageButton;
class VEQFader;
class VFader;
class VUMeter;


// One deck's controls on the console: its transport, routing, jog and cue rows,
// pitch row, auto-fade key, channel fader with its volume meter, pitch fader and
// its half of the equaliser (fader bank and three keys).
struct DeckControlSet {
    ImageButton* play = nullptr;
    ImageButton* stop = nullptr;
    ImageButton* pause = nullptr;
    ImageButton* rewind = nullptr;
    ImageButton* fastForward = nullptr;

    ImageButton* outputLED1 = nullptr;   // the PA lamp
    ImageButton* outputLED2 = nullptr;   // the monitor lamp
    ImageButton* playBackPA = nullptr;
    ImageButton* playBackMon = nullptr;

    ImageButton* jogL = nullptr;
    ImageButton* jogR = nullptr;
    ImageButton* jogElip = nullptr;
    ImageButton* cueL = nullptr;
    ImageButton* cueR = nullptr;
    ImageButton* cueElip = nullptr;

    ImageButton* autoFader = nullptr;
    ImageButton* volVUElipses = nullptr;

    ImageButton* speedMinus = nullptr;
    ImageButton* speedPlus = nullptr;
    ImageButton* defBPM = nullptr;
    ImageButton* bpmEquals = nullptr;
    ImageButton* bpmTap = nullptr;

    ImageButton* eqFlat = nullptr;
    ImageButton* eqElip = nullptr;
    ImageButton* eqDisp = nullptr;
    QWidget* bpmTapBar = nullptr;   // the tap-tempo bar under the tap key, hidden at rest

    VFader* volume = nullptr;        // the channel fader
    HFader* pitch = nullptr;
    QWidget* volumeBox = nullptr;    // the black box the volume meter stands in
    VUMeter* volumeMeter = nullptr;
    std::array<VEQFader*, eq::kBands> eqBank{};  // bands 1..10 at 0..9
};

// The decks' and the mixer's controls: each deck's set, the master and monitor
// volume knobs and the cross-fader, with the captions beside them.
struct DeckControls {
    std::array<DeckControlSet, 2> deck;
    HFader* masterVolume = nullptr;
    HFader* monitorVolume = nullptr;
    DualHFader* crossFader = nullptr;

    // One deck's equaliser fader, band 1..10.
    VEQFader* eqFader(int d, int band) const { return deck[size_t(d)].eqBank[size_t(band - 1)]; }
};

// Builds the decks' controls at their design places: the faders, knobs, meters,
// buttons and captions on the console's surface, the EQ fader banks and keys on
// the equaliser panel. Made in the order they stack: the tap bars and the
// meters' boxes, the faders, the buttons, then the captions (below the
// cross-fader).
DeckControls buildDeckControls(QWidget& surface, QWidget& eqPanel);

}  // namespace velmora
