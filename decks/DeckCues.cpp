/*
 * Handles each deck's cue buttons and the cue pop-up menu. Cue points come from the loaded track's
 * cue field, and a faulty field is logged but still yields its slots. The step buttons move the
 * deck's cue index and seek the engine. The ellipsis button builds a fresh CueMenu on a new pop-up
 * window, guarded by a QPointer, and opens it with the track's field. Inside the menu, hovering
 * "Save" or "Retrieve" picks the mode and shows the list of rows. The scroll bar pages those rows
 * over the slots, and clicking a row either writes the engine's current position into that slot or
 * seeks to it.
 */
#include "decks/DeckCues.h"

#include <QScrollBar>

#include "audio/AudioEngineInterface.h"
#include "controls/LabelButton.h"
#include "core/Trap.h"
#include "decks/DeckButtons.h"
#include "decks/DeckClock.h"
#include "decks/DeckContext.h"
#include "decks/DeckMenus.h"
#include "core/NumberText.h"
#include "playlists/PlaylistModel.h"
#include "shell/PopUpMenuWindow.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
const QString kMenuModule = QStringLiteral("frmPopUpMenus");
constexpr int kRows = 4;
constexpr qint32 kSaveColour = 0x0000FF;
constexpr qint32 kRetrieveColour = 0xFFFFFF;
}  // namespace

// The problems only get logged; whatever slots the reader filled are still returned, so a partly
// bad field still gives usable cues.
cues::Slots loadedCues(DeckContext& ctx, int deck, const QString& module, const QString& procName) {
    const cues::Field f = cues::readCueField(ctx.loadedField(deck, FieldCuePoints));
    if (!f.problems.isEmpty())
        LogError(module, procName, ErrTypeMismatch,
                 QStringLiteral("Cue points of track %1: %2").arg(ctx.loadedField(deck, FieldTrackID), f.problems.join(QStringLiteral("; "))));
    return f.ms;
}

// `next` maps the deck's current cue index to the new one, previousSlot for the left key and
// nextSlot for the right. With no track loaded, nothing changes.
void DeckCues::step(int deck, const QString& procName, int (*next)(int)) {
    trapped(kModule, procName, [&] {
        DeckState& st = m_ctx.deck(deck);
        if (!m_ctx.holdsTrack(deck)) return;
        const cues::Slots points = loadedCues(m_ctx, deck, kModule, procName);
        st.cueIndex = next(st.cueIndex);
        const qint32 cue = points[size_t(st.cueIndex)];
        // A slot holding 0 is unset: it becomes the current slot but is not jumped to.
        if (cue != 0) m_ctx.dj().SetPosition(deck, cue);
    });
}

void DeckCues::imgCueL_MouseUp(int deck) { step(deck, QStringLiteral("imgCueL_MouseUp"), &cues::previousSlot); }
void DeckCues::imgCueR_MouseUp(int deck) { step(deck, QStringLiteral("imgCueR_MouseUp"), &cues::nextSlot); }

void DeckCues::imgCueElip_MouseUp(int deck) {
    trapped(kModule, QStringLiteral("imgCueElip_MouseUp"), [&] {
        checkDeck(deck);
        if (!m_ctx.holdsTrack(deck)) return;
        const QPoint at = buttonScreenTwips(m_ctx, &DeckControlSet::cueElip, deck);
        // Every opening gets a new CueMenu on a new window, so slots and mode start from their
        // defaults. m_menu only tracks the latest one.
        m_menu = new CueMenu(m_ctx, newPopUp(m_ctx));
        // The menu opens 1750 twips left of and 500 twips above the ellipsis button's screen
        // point.
        m_menu->GetCuePoints(deck, at.x() - 1750, at.y() - 500,
                             cues::cueField(loadedCues(m_ctx, deck, kModule, QStringLiteral("imgCueElip_MouseUp"))));
    });
}

CueMenu::CueMenu(DeckContext& ctx, PopUpMenuWindow& window)
    : QObject(&window), m_ctx(ctx), m_window(window), m_items(buildCueMenu(window)) {
    // The bar's top value is the first slot shown, so row + value never passes the last slot
    // index.
    m_items.bar->setRange(0, cues::kSlots - kRows);
    connect(m_items.bar, &QScrollBar::valueChanged, this, [this] { scrCuesIndex_Change(); });
    // Label 0 is "Save Cue Point >" and label 1 is "Retrieve Cue Point >"; the index passed on
    // sets the mode.
    for (int i = 0; i < 2; ++i)
        connect(m_items.points[size_t(i)], &LabelButton::mouseMoved, this, [this, i](int) { lblCuePoints_MouseMove(i); });
    for (int row = 0; row < kRows; ++row) {
        LabelButton* item = m_items.rows[size_t(row)];
        // The hovered row turns the highlight colour, the others red while saving, white while retrieving.
        connect(item, &LabelButton::mouseMoved, this, [this, item](int) {
            m_window.HighlightControlSaving(*item, m_items.rows, m_saveMode ? 0 : kRetrieveColour);
        });
        connect(item, &LabelButton::mouseReleased, this, [this, row](int) { lblCueParam_MouseUp(row); });
    }
    // The menu's background sets the window to the menu's own width; the rows stay shown outside it.
    connect(m_window.panel(MenuPanel::CueMenu), &PaintedPanel::mouseMoved, this,
            [this](int) { m_window.narrowToPanel(MenuPanel::CueMenu); });
}

void CueMenu::GetCuePoints(int deck, qint32 x, qint32 y, const QString& cuePoints) {
    trapped(kMenuModule, QStringLiteral("GetCuePoints"), [&] {
        // An empty field is a refresh call: m_slots and m_deck keep what the last real opening
        // loaded, so the zero deck and place passed by the refresh calls are ignored.
        if (!cuePoints.trimmed().isEmpty()) {
            m_slots = cues::readCueField(cuePoints).ms;
            m_deck = deck;
        }
        // The rows show slots top..top+3; with the bar at 2 they show slots 2, 3, 4 and 5.
        const int top = m_items.bar->value();
        for (int row = 0; row < kRows; ++row) m_items.rows[size_t(row)]->setText(QString::number(m_slots[size_t(row + top)]));
        // With the list open the window stays where it is and widens to both panels.
        if (!m_window.panel(MenuPanel::Cues)->isHidden()) {
            m_window.showListBeside(MenuPanel::CueMenu, MenuPanel::Cues);
            return;
        }
        m_window.openPanel(MenuPanel::CueMenu, x, y);
    });
}

void CueMenu::lblCuePoints_MouseMove(int index) {
    trapped(kMenuModule, QStringLiteral("lblCuePoints_MouseMove"), [&] {
        m_window.HighlightControl(*m_items.points[size_t(index)], 0);
        // Hovering one mode item is what decides what a later row click does.
        m_saveMode = index == 0;
        // The item of the mode in force is highlighted at every move, not only when the
        // window's hover colouring comes round, so a click never saves under "Retrieve".
        for (size_t i = 0; i < m_items.points.size(); ++i)
            m_items.points[i]->setForeColor(int(i) == index ? m_window.colors().highlight : m_window.colors().fore);
        for (LabelButton* row : m_items.rows) row->setForeColor(m_saveMode ? kSaveColour : kRetrieveColour);
        m_window.panel(MenuPanel::Cues)->show();
        // Showing the Cues panel first makes this refresh take the widening branch.
        GetCuePoints(0, 0, 0, QString());
    });
}

void CueMenu::scrCuesIndex_Change() { GetCuePoints(0, 0, 0, QString()); }

void CueMenu::lblCueParam_MouseUp(int row) {
    trapped(kMenuModule, QStringLiteral("lblCueParam_MouseUp"), [&] {
        AudioEngineInterface& dj = m_ctx.dj();
        if (m_saveMode) {
            // The clicked row maps to a slot through the bar's offset, the same mapping
            // GetCuePoints used to fill the rows.
            const int slot = row + m_items.bar->value();
            cues::Slots points = m_slots;
            points[size_t(slot)] = cues::savedCue(dj.GetPosition(m_deck));
            // A copy is edited, so m_slots takes the new points only when the callback given to
            // editLoadedTrack runs.
            m_ctx.editLoadedTrack(m_deck, FieldCuePoints, cues::cueField(points), SaveEdit::Yes, [&] { m_slots = points; });
        } else {
            // Retrieve reads the row's shown text, which GetCuePoints filled from m_slots.
            const qint32 cue = toInteger32(m_items.rows[size_t(row)]->text());
            // A slot of 0 is unset and is not jumped to. After a seek, the clock refresh shows the
            // new position right away.
            if (cue > 0) {
                dj.SetPosition(m_deck, cue);
                m_ctx.clock->tmrTimeRefresh_Timer(m_deck);
            }
        }
    });
    // The window closes after either branch, outside the trapped block.
    m_window.close();
}

}  // namespace velmora
