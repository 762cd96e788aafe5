#include "decks/DeckCues.h"

#include <QScrollBar>

#include "audio/AudioEngineInterface.h"
#include "core/ModuleState.h"
#include "core/Trap.h"
#include "decks/DeckButtons.h"
#include "decks/DeckClock.h"
#include "decks/DeckContext.h"
#include "core/NumberText.h"
#include "playlists/PlaylistModel.h"
#include "shell/ConsoleWindow.h"
#include "shell/PopUpMenuWindow.h"
#include "skin/console/LabelButton.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
const QString kMenuModule = QStringLiteral("frmPopUpMenus");
constexpr int kRows = 4;
constexpr qint32 kSaveColour = 0x0000FF;
constexpr qint32 kRetrieveColour = 0xFFFFFF;
}  // namespace

cues::Slots loadedCues(const PlaylistModel& playlist, int deck, const QString& module, const QString& procName) {
    const QString index = gLoadedEntryIndex[size_t(deck)];
    const cues::Field f = cues::readCueField(playlist.GetMP3Parameters(index, FieldCuePoints));
    if (!f.problems.isEmpty())
        LogError(module, procName, ErrTypeMismatch,
                 QStringLiteral("Cue points of playlist entry %1: %2").arg(index, f.problems.join(QStringLiteral("; "))));
    return f.ms;
}

void DeckCues::step(int deck, const QString& procName, int (*next)(int)) {
    trapped(kModule, procName, [&] {
        DeckState& st = m_ctx.deck(deck);
        if (gLoadedEntryIndex[size_t(deck)].trimmed().isEmpty()) return;
        const cues::Slots points = loadedCues(m_ctx.playlist(), deck, kModule, procName);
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
        if (gLoadedEntryIndex[size_t(deck)].isEmpty()) return;
        const QPoint at = buttonScreenTwips(m_ctx, "imgCueElip", deck);
        m_menu = new CueMenu(m_ctx, newPopUp(m_ctx));
        m_menu->GetCuePoints(deck, at.x() - 1750, at.y() - 500,
                             cues::cueField(loadedCues(m_ctx.playlist(), deck, kModule, QStringLiteral("imgCueElip_MouseUp"))));
    });
}

CueMenu::CueMenu(DeckContext& ctx, PopUpMenuWindow& window) : QObject(&window), m_ctx(ctx), m_window(window) {
    if (QScrollBar* bar = m_window.scrollBar(QStringLiteral("scrCuesIndex"))) {
        bar->setRange(0, cues::kSlots - kRows);
        connect(bar, &QScrollBar::valueChanged, this, [this] { scrCuesIndex_Change(); });
    }
    for (int i = 0; i < 2; ++i)
        if (LabelButton* item = m_window.item(QStringLiteral("lblCuePoints"), i))
            connect(item, &LabelButton::mouseMoved, this, [this, i](int) { lblCuePoints_MouseMove(i); });
    for (int row = 0; row < kRows; ++row)
        if (LabelButton* item = m_window.item(QStringLiteral("lblCueParam"), row))
            connect(item, &LabelButton::mouseReleased, this, [this, row](int) { lblCueParam_MouseUp(row); });
}

void CueMenu::GetCuePoints(int deck, qint32 x, qint32 y, const QString& cuePoints) {
    trapped(kMenuModule, QStringLiteral("GetCuePoints"), [&] {
        if (!cuePoints.trimmed().isEmpty()) {
            m_slots = cues::readCueField(cuePoints).ms;
            m_deck = deck;
        }
        const int top = m_window.scrollBar(QStringLiteral("scrCuesIndex"))->value();
        for (int row = 0; row < kRows; ++row)
            m_window.item(QStringLiteral("lblCueParam"), row)->setText(QString::number(m_slots[size_t(row + top)]));
        // With the list open the window stays where it is and widens to both panels.
        if (!m_window.panel(QStringLiteral("picCues"))->isHidden()) {
            m_window.showListBeside(QStringLiteral("picCueMenu"), QStringLiteral("picCues"));
            return;
        }
        m_window.openPanel(QStringLiteral("picCueMenu"), x, y);
    });
}

void CueMenu::lblCuePoints_MouseMove(int index) {
    trapped(kMenuModule, QStringLiteral("lblCuePoints_MouseMove"), [&] {
        const bool save = index == 0;
        m_window.setCueSaveMode(save);
        for (int row = 0; row < kRows; ++row)
            m_window.item(QStringLiteral("lblCueParam"), row)->setForeColor(save ? kSaveColour : kRetrieveColour);
        m_window.panel(QStringLiteral("picCues"))->show();
        GetCuePoints(0, 0, 0, QString());
    });
}

void CueMenu::scrCuesIndex_Change() { GetCuePoints(0, 0, 0, QString()); }

void CueMenu::lblCueParam_MouseUp(int row) {
    trapped(kMenuModule, QStringLiteral("lblCueParam_MouseUp"), [&] {
        AudioEngineInterface& dj = m_ctx.dj();
        if (m_window.cueSaveMode()) {
            const int slot = row + m_window.scrollBar(QStringLiteral("scrCuesIndex"))->value();
            cues::Slots points = m_slots;
            points[size_t(slot)] = cues::savedCue(dj.GetPosition(m_deck));
            const QString index = gLoadedEntryIndex[size_t(m_deck)];
            QString newRecord;
            m_ctx.playlist().SetMP3Parameters(index, FieldCuePoints, cues::cueField(points), newRecord);
            if (!newRecord.isEmpty()) {
                m_slots = points;
                m_ctx.saveEntry(index, newRecord);
            }
        } else {
            const qint32 cue = toInteger32(m_window.item(QStringLiteral("lblCueParam"), row)->text());
            if (cue > 0) {
                dj.SetPosition(m_deck, cue);
                m_ctx.clock->tmrTimeRefresh_Timer(m_deck);
            }
        }
    });
    m_window.close();
}

}  // namespace velmora
