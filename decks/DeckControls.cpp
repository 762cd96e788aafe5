/*
 * Builds every deck control on the console surface and the EQ panel from positions in twips. Each
 * widget is named with a base name, an underscore and the deck or index, and each has a parent
 * that owns it. buildDeckControls runs four steps in order. Boxes come first, because each deck's
 * volume meter is made inside its volume box. Faders come next, because the captions are stacked
 * under the cross-fader. Buttons follow, and captions come last. The filled-in DeckControls is
 * returned by value.
 */
#include "decks/DeckControls.h"

#include <QLabel>
#include <QPalette>

#include "audio/AudioEngineInterface.h"
#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/VEQFader.h"
#include "controls/VFader.h"
#include "controls/VUMeter.h"
#include "core/Units.h"
#include "controls/ImageButton.h"

namespace velmora {
namespace {

// Deck 2's pitch row lies this far right of deck 1's.
constexpr int kPitchRowOffset = 5220;
// On the EQ panel, per deck: the fader bank (deck 1 ends at 2475, deck 2 starts
// at 8880), then the deck's three EQ buttons.
constexpr int kEQButtonsLeft[2] = {2535, 8445};
// Each band's fader lies 240 twips right of the previous one. For example, deck 1's band 3 starts
// at 120 + 2 × 240 = 600.
constexpr int kEQBankLeft[2] = {120, 8880};

// Every placement in this file goes through twipsRect, so the layout numbers are twips, not
// pixels.
void place(QWidget* w, int left, int top, int width, int height) { w->setGeometry(twipsRect(left, top, width, height)); }

// The widget is named "name_deck", for example "imgPlayButt_1". It gets the deck index, and its
// position is converted from twips before the picture is set.
ImageButton* button(QWidget& parent, const char* name, int deck, int left, int top, const QString& set, int picture) {
    auto* b = new ImageButton(&parent, QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(deck), deck);
    b->move(twipsToPixels(left), twipsToPixels(top));
    b->showPicture(set, picture);
    return b;
}

QLabel* caption(QWidget& surface, const char* name, int index, const QString& text, int left, int top, const QFont& font,
                const QColor& colour) {
    // The label is built with its text so that adjustSize below fits the label to that text in
    // this font.
    auto* l = new QLabel(text, &surface);
    l->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    // A translucent background lets the surface show around the letters.
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->adjustSize();
    l->move(twipsToPixels(left), twipsToPixels(top));
    // Mouse events pass through the label to the controls beneath it.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QWidget* box(QWidget& surface, const char* name, int deck, int left, int top, int width, int height, const QColor& back) {
    auto* w = new QWidget(&surface);
    // The box fills its own background in the given colour. Mouse tracking gives it move events
    // even with no button held.
    w->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(deck));
    place(w, left, top, width, height);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, back);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    w->setMouseTracking(true);
    return w;
}

void buildBoxes(QWidget& surface, DeckControls& c) {
    for (int d = 0; d < 2; ++d) {
        DeckControlSet& s = c.deck[size_t(d)];
        // Deck 2's tap bar lies at 3990 + 5220 = 9210 twips, with width 0 at first.
        s.bpmTapBar = box(surface, "picBPMTap", d, 3990 + d * kPitchRowOffset, 6520, 0, 50, Qt::white);
        s.bpmTapBar->hide();  // the tap bar rests hidden with no width
        // The volume boxes stand at 510 and 11040 twips from the left, just inside each deck's
        // channel fader.
        s.volumeBox = box(surface, "picVolume", d, d == 0 ? 510 : 11040, 4320, 165, 3195, Qt::black);
    }
}

void buildFaders(QWidget& surface, QWidget& eqPanel, DeckControls& c) {
    // The master and monitor faders share a column, 660 twips apart.
    c.masterVolume = new HFader(&surface);
    c.masterVolume->setObjectName(QStringLiteral("MstrVol"));
    place(c.masterVolume, 180, 1080, 1635, 285);
    c.monitorVolume = new HFader(&surface);
    c.monitorVolume->setObjectName(QStringLiteral("MonVol"));
    place(c.monitorVolume, 180, 1740, 1635, 285);

    for (int d = 0; d < 2; ++d) {
        DeckControlSet& s = c.deck[size_t(d)];
        s.pitch = new HFader(&surface);
        s.pitch->setObjectName(QStringLiteral("Pitch_%1").arg(d));
        // The track's ends are the pitches the engine plays at most, so the knob
        // stands where its pitch is all the way to either end.
        s.pitch->setValueRange(kMinSpeedPercent, kMaxSpeedPercent);
        // Deck 2's pitch fader sits 5 twips lower than deck 1's.
        place(s.pitch, d == 0 ? 660 : 5880, d == 0 ? 6570 : 6575, 5175, 285);

        s.volume = new VFader(&surface);
        s.volume->setObjectName(QStringLiteral("VFader1_%1").arg(d));
        place(s.volume, d == 0 ? 60 : 11250, 4140, 495, 3735);

        // The meter is a child of the volume box at its origin, so the box must already exist from
        // buildBoxes.
        s.volumeMeter = new VUMeter(s.volumeBox);
        s.volumeMeter->setObjectName(QStringLiteral("VUVol_%1").arg(d));
        place(s.volumeMeter, 0, 0, 150, 3150);
    }

    c.crossFader = new DualHFader(&surface);
    c.crossFader->setObjectName(QStringLiteral("DualHFader1"));
    place(c.crossFader, 3475, 6850, 4815, 900);

    // Faders are made band by band, each band on both decks. Names use L or R and the band from 1,
    // for example "VEQFader R2", and the slot is band − 1.
    for (int band = 1; band <= eq::kBands; ++band)
        for (int d = 0; d < 2; ++d) {
            auto* f = new VEQFader(&eqPanel);
            f->setObjectName(QStringLiteral("VEQFader%1_%2").arg(d == 0 ? QLatin1Char('L') : QLatin1Char('R')).arg(band));
            place(f, kEQBankLeft[d] + 240 * (band - 1), 60, 195, 1215);
            c.deck[size_t(d)].eqBank[size_t(band - 1)] = f;
        }
}

void buildButtons(QWidget& surface, QWidget& eqPanel, DeckControls& c) {
    // Each deck's flat, EQ options and view switch buttons on the EQ panel, the
    // view switch level with the bottom of the view box.
    for (int d = 0; d < 2; ++d) {
        DeckControlSet& s = c.deck[size_t(d)];
        // The three EQ buttons share a column on the EQ panel, at tops 60, 330 and 1100 twips.
        s.eqFlat = button(eqPanel, "imgEQFlat", d, kEQButtonsLeft[d], 60, QStringLiteral("imgFlat"), 0);
        s.eqElip = button(eqPanel, "imgEQElip", d, kEQButtonsLeft[d], 330, QStringLiteral("imgEQElipses"), 0);
        s.eqDisp = button(eqPanel, "imgEQDisp", d, kEQButtonsLeft[d], 1100, QStringLiteral("imgOsc"), 0);
    }

    const QString transport = QStringLiteral("imgButtImg");
    for (int d = 0; d < 2; ++d) {
        DeckControlSet& s = c.deck[size_t(d)];
        // The transport row steps 450 twips per button. The five buttons take pictures 0, 3, 6, 9
        // and 12 of the one imgButtImg set.
        const int t0 = d == 0 ? 960 : 8520;
        s.play = button(surface, "imgPlayButt", d, t0, 6960, transport, 0);
        s.stop = button(surface, "imgStopButt", d, t0 + 450, 6960, transport, 3);
        s.pause = button(surface, "imgPauseButt", d, t0 + 900, 6960, transport, 6);
        s.rewind = button(surface, "imgREWButt", d, t0 + 1350, 6960, transport, 9);
        s.fastForward = button(surface, "imgFFButt", d, t0 + 1800, 6960, transport, 12);

        // Routing: the deck starts on its PA output.
        s.outputLED1 = button(surface, "imgOutputLED1", d, t0, 7380, QStringLiteral("imgOutputLEDIMG"), 1);
        // LED1 starts on picture 1 and the PA button on picture 2, while LED2 and the monitor
        // button start on 0.
        s.outputLED2 = button(surface, "imgOutputLED2", d, t0 + 450, 7380, QStringLiteral("imgOutputLEDIMG"), 0);
        s.playBackPA = button(surface, "imgPlayBackPA", d, t0, 7530, QStringLiteral("imgOutputPA"), 2);
        s.playBackMon = button(surface, "imgPlayBackMon", d, t0 + 450, 7530, QStringLiteral("imgOutputMon"), 0);

        const int j0 = d == 0 ? 1980 : 9540;
        // Deck 2's cue row is 5 twips lower than deck 1's, while both jog rows sit at 7500.
        const int cueTop = d == 0 ? 7675 : 7680;
        s.jogL = button(surface, "imgJogL", d, j0, 7500, QStringLiteral("imgJogLIMG"), 0);
        s.jogR = button(surface, "imgJogR", d, j0 + 370, 7500, QStringLiteral("imgJogRIMG"), 0);
        s.jogElip = button(surface, "imgJogElip", d, j0 + 745, 7500, QStringLiteral("imgCueElipIMG"), 0);
        s.cueL = button(surface, "imgCueL", d, j0, cueTop, QStringLiteral("imgCueLIMG"), 0);
        s.cueR = button(surface, "imgCueR", d, j0 + 370, cueTop, QStringLiteral("imgCueRIMG"), 0);
        s.cueElip = button(surface, "imgCueElip", d, j0 + 745, cueTop, QStringLiteral("imgCueElipIMG"), 0);

        // The auto-fade button's starting picture index is its deck, 0 or 1.
        s.autoFader = button(surface, "imgAutoFader", d, d == 0 ? 3660 : 7140, 7680, QStringLiteral("imgFade"), d);
        s.volVUElipses = button(surface, "imgVolVUElipses", d, d == 0 ? 480 : 11010, 7560, QStringLiteral("imgElipSml"), 0);

        // The pitch row above the pitch fader.
        const int dx = d * kPitchRowOffset;
        s.speedMinus = button(surface, "imgSpeedMinus", d, 1995 + dx, 6310, QStringLiteral("imgSpeedMinusIMG"), 0);
        s.speedPlus = button(surface, "imgSpeedPlus", d, 2280 + dx, 6310, QStringLiteral("imgSpeedPlusIMG"), 0);
        s.defBPM = button(surface, "imgDefBPM", d, 2625 + dx, 6310, QStringLiteral("imgDefBPMIMG"), 0);
        // Each deck's sync button has its own picture set.
        s.bpmEquals = button(surface, "imgBPMEquals", d, 3465 + dx, 6310,
                             d == 0 ? QStringLiteral("imgAequalsB") : QStringLiteral("imgBequalsA"), 0);
        s.bpmTap = button(surface, "imgBPMTap", d, 3990 + dx, 6310, QStringLiteral("imgBPMTapImg"), 0);
    }
}

void buildCaptions(QWidget& surface, const DeckControls& c) {
    // Both volume captions use Arial 8.25 in grey, 0xC0C0C0 read as BGR.
    QFont vols(QStringLiteral("Arial"));
    vols.setPointSizeF(8.25);
    caption(surface, "lblVols", 0, QStringLiteral("Master Volume"), 480, 840, vols, colorFromBgr(0xC0C0C0));
    caption(surface, "lblVols", 1, QStringLiteral("Monitor Volume"), 480, 1500, vols, colorFromBgr(0xC0C0C0));

    // Deck letters and the cross-fader caption: white bold text over a black copy
    // 15 twips further right and down, the shadow made first so it lies below.
    QFont big(QStringLiteral("MS Sans Serif"));
    big.setPointSizeF(9.75);
    big.setBold(true);
    // small keeps big's family and bold and changes only the size.
    QFont small = big;
    small.setPointSizeF(8.25);
    struct Caption {
        const char* name;
        int index, shadow;
        const char* text;
        int left, top;
        const QFont* font;
    };
    // Each row gives the white label's index and its shadow's index. The shadows get 3, 2, 3, 2
    // and 1, so the objects are lblDeckA_0 to lblDeckA_3, lblDeckB_0 to lblDeckB_3, and lblXFade_0
    // and lblXFade_1.
    const Caption captions[] = {{"lblDeckA", 0, 3, "A", 3180, 6960, &big},   {"lblDeckA", 1, 2, "A", 8120, 6960, &big},
                                {"lblDeckB", 0, 3, "B", 3180, 7350, &big},   {"lblDeckB", 1, 2, "B", 8120, 7350, &big},
                                {"lblXFade", 0, 1, "X - Fade", 5475, 7650, &small}};
    // Captions lie below the controls they share room with: a cross-fader knob
    // standing at its end covers the end's letter instead of wearing it.
    for (const Caption& k : captions) {
        // The shadow is created first, then the white copy. Both are pushed under the cross-fader,
        // which must already exist from buildFaders.
        caption(surface, k.name, k.shadow, QString::fromLatin1(k.text), k.left + 15, k.top + 15, *k.font, Qt::black)
            ->stackUnder(c.crossFader);
        caption(surface, k.name, k.index, QString::fromLatin1(k.text), k.left, k.top, *k.font, Qt::white)
            ->stackUnder(c.crossFader);
    }
}

}  // namespace

DeckControls buildDeckControls(QWidget& surface, QWidget& eqPanel) {
    // c starts empty, and each step fills its own members.
    DeckControls c;
    buildBoxes(surface, c);
    buildFaders(surface, eqPanel, c);
    buildButtons(surface, eqPanel, c);
    // Captions come last because they are stacked under the cross-fader made in buildFaders.
    buildCaptions(surface, c);
    return c;
}

}  // namespace velmora
