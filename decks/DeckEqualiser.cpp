#include "decks/DeckEqualiser.h"

#include "audio/AudioEngineInterface.h"
#include "controls/VEQFader.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "decks/DeckButtons.h"
#include "decks/DeckContext.h"
#include "playlists/PlaylistModel.h"
#include "shell/ConsoleWindow.h"
#include "shell/PopUpMenuWindow.h"
#include "skin/console/ImageButton.h"
#include "skin/console/LabelButton.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
const QString kMenuModule = QStringLiteral("frmPopUpMenus");

QString bandHandlerName(int deck) {
    return deck == 0 ? QStringLiteral("VEQFaderL_EQBandChanged") : QStringLiteral("VEQFaderR_EQBandChanged");
}
}  // namespace

VEQFader* DeckEqualiser::fader(int deck, int band) const {
    checkDeck(deck);
    VEQFader* f = deck == 0 ? m_ctx.window->eqFaderL(band) : m_ctx.window->eqFaderR(band);
    if (!f) raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range: EQ band %1").arg(band));
    return f;
}

eq::Gains DeckEqualiser::faderGains(int deck) const {
    eq::Gains g{};
    for (int band = 1; band <= eq::kBands; ++band) g[size_t(band - 1)] = eq::dbFromFader(fader(deck, band)->CurrGain());
    return g;
}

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

bool DeckEqualiser::storesTrackEQ() const {
    return m_ctx.playlist().PlaylistEntryCount() > 0 && gGlobalParams.AutoSaveEQChanges && gGlobalParams.PerTrackEQ;
}

void DeckEqualiser::storeAndSave(int deck, const eq::Gains& gains) {
    const QString index = gLoadedEntryIndex[size_t(deck)];
    QString newRecord;
    m_ctx.playlist().SetMP3Parameters(index, FieldEQSettings, eq::eqField(gains), newRecord);
    // An index that names no entry was logged by SetMP3Parameters: nothing to save.
    if (newRecord.isEmpty()) return;
    m_ctx.saveEntry(index, newRecord);
}

void DeckEqualiser::redrawPlaylists() {
    if (m_ctx.hooks.ApplyPL1Results) m_ctx.hooks.ApplyPL1Results();
    if (m_ctx.hooks.ApplyPL2Results) m_ctx.hooks.ApplyPL2Results();
}

void DeckEqualiser::EQBandChanged(int deck, int band) {
    trapped(kModule, bandHandlerName(deck), [&] {
        checkDeck(deck);
        if (gLoadedEntryIndex[size_t(deck)].isEmpty()) return;
        const eq::Gains gains = faderGains(deck);
        fader(deck, band);  // a band outside 1..10 fails here, before anything is sent
        m_ctx.dj().SetEQGain(deck, band, eq::engineGain(gains[size_t(band - 1)]));
        if (storesTrackEQ()) storeAndSave(deck, gains);
        redrawPlaylists();
    });
}

void DeckEqualiser::ApplyEQ(int deck) {
    trapped(kModule, QStringLiteral("ApplyEQ"), [&] {
        checkDeck(deck);
        const QString index = gLoadedEntryIndex[size_t(deck)];
        const eq::StoredGains stored = eq::readEqField(m_ctx.playlist().GetMP3Parameters(index, FieldEQSettings));
        if (!stored.problems.isEmpty())
            LogError(kModule, QStringLiteral("ApplyEQ"), ErrTypeMismatch,
                     QStringLiteral("Stored EQ of playlist entry %1: %2").arg(index, stored.problems.join(QStringLiteral("; "))));
        for (int band = 1; band <= eq::kBands; ++band) {
            const qint16 db = stored.db[size_t(band - 1)];
            fader(deck, band)->setCurrGain(eq::faderFromDb(db));
            m_ctx.dj().SetEQGain(deck, band, eq::engineGain(db));
        }
    });
}

void DeckEqualiser::applyOnLoad(int deck) {
    if (gGlobalParams.AutoLoadEQChanges && gGlobalParams.PerTrackEQ) {
        ApplyEQ(deck);
        return;
    }
    trapped(kModule, QStringLiteral("LoadMP3"), [&] {
        const eq::Gains gains = faderGains(deck);
        for (int band = 1; band <= eq::kBands; ++band)
            m_ctx.dj().SetEQGain(deck, band, eq::engineGain(gains[size_t(band - 1)]));
    });
}

void DeckEqualiser::imgEQFlat_Click(int deck) {
    trapped(kModule, QStringLiteral("imgEQFlat_Click"), [&] {
        checkDeck(deck);
        for (int band = 1; band <= eq::kBands; ++band) fader(deck, band)->setCurrGain(0);
        if (gLoadedEntryIndex[size_t(deck)].isEmpty()) return;
        for (int band = 1; band <= eq::kBands; ++band) m_ctx.dj().SetEQGain(deck, band, 0);
        if (storesTrackEQ()) storeAndSave(deck, eq::Gains{});
        redrawPlaylists();
    });
}

void DeckEqualiser::imgEQElip_MouseUp(int deck) {
    trapped(kModule, QStringLiteral("imgEQElip_MouseUp"), [&] {
        const QPoint at = buttonScreenTwips(m_ctx, "imgEQElip", deck);
        PopUpMenuWindow& menu = newPopUp(m_ctx);
        for (int i = 0; i < 3; ++i)
            if (LabelButton* item = menu.item(QStringLiteral("lblEQItem"), i))
                QObject::connect(item, &LabelButton::clicked, &menu, [this, m = &menu, i] { lblEQItem_Click(*m, i); });
        ShowEQOptions(menu, at.x() + 150, at.y() + 150);
    });
}

void DeckEqualiser::ShowEQOptions(PopUpMenuWindow& menu, qint32 x, qint32 y) {
    trapped(kMenuModule, QStringLiteral("ShowEQOptions"), [&] {
        const bool options[3] = {bool(gGlobalParams.PerTrackEQ), bool(gGlobalParams.AutoSaveEQChanges),
                                 bool(gGlobalParams.AutoLoadEQChanges)};
        for (int i = 0; i < 3; ++i)
            if (ImageButton* tick = menu.eqTick(i)) tick->setVisible(options[i]);
        for (int i : {1, 2})
            if (LabelButton* item = menu.item(QStringLiteral("lblEQItem"), i)) item->setEnabled(options[0]);
        menu.openPanel(QStringLiteral("picEQMenu"), x, y);
    });
}

void DeckEqualiser::lblEQItem_Click(PopUpMenuWindow& menu, int item) {
    trapped(kMenuModule, QStringLiteral("lblEQItem_Click"), [&] {
        ImageButton* tick = menu.eqTick(item);
        if (!tick) raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range: EQ option %1").arg(item));
        const bool on = tick->isHidden();
        tick->setVisible(on);
        const VbBool value = on ? kVbTrue : kVbFalse;
        if (item == 0) {
            gGlobalParams.PerTrackEQ = value;
            for (int i : {1, 2}) {
                if (LabelButton* other = menu.item(QStringLiteral("lblEQItem"), i)) other->setEnabled(on);
                if (ImageButton* t = menu.eqTick(i)) t->hide();
            }
        } else if (item == 1) {
            gGlobalParams.AutoSaveEQChanges = value;
        } else {
            gGlobalParams.AutoLoadEQChanges = value;
        }
    });
    menu.close();
}

void DeckEqualiser::imgEQFlat_MouseMove(int deck, int buttons) {
    showButtonHover(m_ctx, "imgEQFlat", deck, "imgFlat", buttons, QStringLiteral("imgEQFlat_MouseMove"));
}

void DeckEqualiser::imgEQElip_MouseMove(int deck, int buttons) {
    showButtonHover(m_ctx, "imgEQElip", deck, "imgEQElipses", buttons, QStringLiteral("imgEQElip_MouseMove"));
}

}  // namespace velmora
