/*
 * Drives each deck's equaliser. Faders are found per deck and band through the context's controls,
 * their gains are read as dB and sent to the deck's player through the audio engine, and with the
 * per-track options on they are also written into the loaded track's EQ field. Fader moves, the
 * flat button and a load all end in one engine call per band, while ApplyEQ runs the other way,
 * from the stored field onto the faders and the engine. The options menu toggles three global
 * flags that decide whether gains are stored on change and restored on load.
 */
#include "decks/DeckEqualiser.h"

#include "audio/AudioEngineInterface.h"
#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "controls/VEQFader.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "decks/DeckButtons.h"
#include "decks/DeckContext.h"
#include "decks/DeckMenus.h"
#include "playlists/PlaylistModel.h"
#include "shell/PopUpMenuWindow.h"

namespace velmora {
namespace {
// Trapped errors are logged under these module names; the menu handlers use the second.
const QString kModule = QStringLiteral("frmMain");
const QString kMenuModule = QStringLiteral("frmPopUpMenus");

// Deck 0 reports under the left fader's handler name, and any other deck under the right fader's.
QString bandHandlerName(int deck) {
    return deck == 0 ? QStringLiteral("VEQFaderL_EQBandChanged") : QStringLiteral("VEQFaderR_EQBandChanged");
}
}  // namespace

// Checks the deck first, then accepts only bands 1..eq::kBands. A band out of range and a control
// the context lacks both raise ErrSubscriptOutOfRange, so a caller never gets null back.
VEQFader* DeckEqualiser::fader(int deck, int band) const {
    checkDeck(deck);
    VEQFader* f = band >= 1 && band <= eq::kBands ? m_ctx.controls.eqFader(deck, band) : nullptr;
    if (!f) raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range: EQ band %1").arg(band));
    return f;
}

// Band n lands at index n-1, so g[0] holds band 1. Each fader's CurrGain goes through
// eq::dbFromFader, and a missing fader raises before anything is returned.
eq::Gains DeckEqualiser::faderGains(int deck) const {
    eq::Gains g{};
    for (int band = 1; band <= eq::kBands; ++band) g[size_t(band - 1)] = eq::dbFromFader(fader(deck, band)->CurrGain());
    return g;
}

// Each tooltip is built once per band and shared by both decks. gEQBands is indexed by the band
// number itself (1..kBands), while the gain arrays are 0-based.
void DeckEqualiser::SetEQSliders() {
    trapped(QStringLiteral("StartCloseProcs"), QStringLiteral("SetEQSliders"), [&] {
        for (int band = 1; band <= eq::kBands; ++band) {
            const QString tip = eq::bandToolTip(gEQBands[size_t(band)].Frequency);
            for (int deck = 0; deck < kDeckCount; ++deck) {
                fader(deck, band)->setCurrGain(0);
                fader(deck, band)->SetToolTipText(tip);
            }
        }
    });
}

// The deck's track keeps its EQ whether or not the playlist still lists it.
bool DeckEqualiser::storesTrackEQ() const { return gGlobalParams.AutoSaveEQChanges && gGlobalParams.PerTrackEQ; }

// The track's EQ is stored and saved together, when the options keep it per
// track; the playlist views are redrawn after the save, and whatever the options.
void DeckEqualiser::keepTrackEQ(int deck, const eq::Gains& gains) {
    // The field text comes from eq::eqField over all ten gains and is saved at once
    // (SaveEdit::Yes).
    if (storesTrackEQ()) m_ctx.editLoadedTrack(deck, FieldEQSettings, eq::eqField(gains), SaveEdit::Yes);
    m_ctx.redrawPlaylists();
}

void DeckEqualiser::EQBandChanged(int deck, int band) {
    trapped(kModule, bandHandlerName(deck), [&] {
        checkDeck(deck);
        // With no track loaded the handler returns before touching the engine or storage; the
        // fader simply stays where it was dragged.
        if (!m_ctx.holdsTrack(deck)) return;
        // All gains are read, not just the moved band, because the stored field holds the whole
        // set.
        const eq::Gains gains = faderGains(deck);
        fader(deck, band);  // a band outside 1..10 fails here, before anything is sent
        // Only the moved band is sent; for example, band 3 takes gains[2].
        m_ctx.dj().SetEQGain(deck, band, eq::engineGain(gains[size_t(band - 1)]));
        keepTrackEQ(deck, gains);
    });
}

void DeckEqualiser::ApplyEQ(int deck) {
    trapped(kModule, QStringLiteral("ApplyEQ"), [&] {
        checkDeck(deck);
        // readEqField returns per-band dB values together with a list of problems. The problems
        // are only logged with the track ID, and the values are applied anyway.
        const eq::StoredGains stored = eq::readEqField(m_ctx.loadedField(deck, FieldEQSettings));
        if (!stored.problems.isEmpty())
            LogError(kModule, QStringLiteral("ApplyEQ"), ErrTypeMismatch,
                     QStringLiteral("Stored EQ of track %1: %2")
                         .arg(m_ctx.loadedField(deck, FieldTrackID), stored.problems.join(QStringLiteral("; "))));
        for (int band = 1; band <= eq::kBands; ++band) {
            const qint16 db = stored.db[size_t(band - 1)];
            // The fader and the engine get the same dB value, each converted to its own scale, so
            // they stay in step; nothing is stored back.
            fader(deck, band)->setCurrGain(eq::faderFromDb(db));
            m_ctx.dj().SetEQGain(deck, band, eq::engineGain(db));
        }
    });
}

// Stored gains are used only when both AutoLoadEQChanges and PerTrackEQ are set. Otherwise the
// faders' current positions carry over to the new track.
void DeckEqualiser::applyOnLoad(int deck) {
    if (gGlobalParams.AutoLoadEQChanges && gGlobalParams.PerTrackEQ) {
        ApplyEQ(deck);
        return;
    }
    // Logged as LoadMP3 because it runs inside a load; the deck is checked by fader() when
    // faderGains reads the first band.
    trapped(kModule, QStringLiteral("LoadMP3"), [&] {
        const eq::Gains gains = faderGains(deck);
        for (int band = 1; band <= eq::kBands; ++band)
            m_ctx.dj().SetEQGain(deck, band, eq::engineGain(gains[size_t(band - 1)]));
    });
}

// The faders are flattened even on an empty deck; the engine and storage are touched only when a
// track is loaded.
void DeckEqualiser::imgEQFlat_Click(int deck) {
    trapped(kModule, QStringLiteral("imgEQFlat_Click"), [&] {
        checkDeck(deck);
        for (int band = 1; band <= eq::kBands; ++band) fader(deck, band)->setCurrGain(0);
        if (!m_ctx.holdsTrack(deck)) return;
        for (int band = 1; band <= eq::kBands; ++band) m_ctx.dj().SetEQGain(deck, band, 0);
        // eq::Gains{} value-initialises every band to 0, matching the faders just reset.
        keepTrackEQ(deck, eq::Gains{});
    });
}

void DeckEqualiser::imgEQElip_MouseUp(int deck) {
    trapped(kModule, QStringLiteral("imgEQElip_MouseUp"), [&] {
        const QPoint at = buttonScreenTwips(m_ctx, &DeckControlSet::eqElip, deck);
        // Each item's click handler captures a copy of the menu and its own index, so it still
        // works after this function returns.
        const EQOptionsMenu menu = buildEQOptionsMenu(newPopUp(m_ctx));
        for (int i = 0; i < 3; ++i)
            QObject::connect(menu.items[size_t(i)], &LabelButton::clicked, menu.window,
                             [this, menu, i] { lblEQItem_Click(menu, i); });
        // The menu opens 150 twips right of and below the button's screen position.
        ShowEQOptions(menu, at.x() + 150, at.y() + 150);
    });
}

void DeckEqualiser::ShowEQOptions(const EQOptionsMenu& menu, qint32 x, qint32 y) {
    trapped(kMenuModule, QStringLiteral("ShowEQOptions"), [&] {
        // The ticks follow the order PerTrackEQ, AutoSaveEQChanges, AutoLoadEQChanges, matching
        // the items built by buildEQOptionsMenu.
        const bool options[3] = {bool(gGlobalParams.PerTrackEQ), bool(gGlobalParams.AutoSaveEQChanges),
                                 bool(gGlobalParams.AutoLoadEQChanges)};
        for (int i = 0; i < 3; ++i) menu.ticks[size_t(i)]->setVisible(options[i]);
        // The two auto options are enabled only while per-track EQ is on.
        for (int i : {1, 2}) menu.items[size_t(i)]->setEnabled(options[0]);
        menu.window->openPanel(MenuPanel::EQMenu, x, y);
    });
}

void DeckEqualiser::lblEQItem_Click(const EQOptionsMenu& menu, int item) {
    trapped(kMenuModule, QStringLiteral("lblEQItem_Click"), [&] {
        if (item < 0 || item > 2)
            raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range: EQ option %1").arg(item));
        ImageButton* tick = menu.ticks[size_t(item)];
        // A hidden tick means the option was off, so a click turns it on and a visible tick turns
        // it off.
        const bool on = tick->isHidden();
        tick->setVisible(on);
        const VbBool value = on ? kVbTrue : kVbFalse;
        // Besides its own flag, item 0 enables or disables items 1 and 2 and hides both of their
        // ticks.
        if (item == 0) {
            gGlobalParams.PerTrackEQ = value;
            for (int i : {1, 2}) {
                menu.items[size_t(i)]->setEnabled(on);
                menu.ticks[size_t(i)]->hide();
            }
        } else if (item == 1) {
            gGlobalParams.AutoSaveEQChanges = value;
        } else {
            gGlobalParams.AutoLoadEQChanges = value;
        }
    });
    // The close sits outside the trap, so the window closes even when the item index raises.
    menu.window->close();
}

void DeckEqualiser::imgEQFlat_MouseMove(int deck, int buttons) {
    showButtonHover(m_ctx, &DeckControlSet::eqFlat, deck, "imgFlat", buttons, QStringLiteral("imgEQFlat_MouseMove"));
}

void DeckEqualiser::imgEQElip_MouseMove(int deck, int buttons) {
    showButtonHover(m_ctx, &DeckControlSet::eqElip, deck, "imgEQElipses", buttons, QStringLiteral("imgEQElip_MouseMove"));
}

}  // namespace velmora
