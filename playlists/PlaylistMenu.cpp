#include <QPointer>
#include <QScrollBar>

#include "controls/PaintedPanel.h"
#include "controls/LabelButton.h"
#include "core/AfterHandler.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "playlists/PlaylistModel.h"
#include "playlists/Playlists.h"
#include "shell/PopUpMenuWindow.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("frmPopUpMenus");
const QString kOptions = QStringLiteral("lblPLOpts");
constexpr MenuPanel kMenuPanel = MenuPanel::PLMenu;
constexpr MenuPanel kListPanel = MenuPanel::Playlists;
constexpr double kItemPoints = 8.25;
// The options' own width, set back when the list closes.
constexpr int kMenuWidth = 1815;

// The playlist options of one menu window and its list of saved playlists
// (PlaylistList: element 0 always "", names from 1), rebuilt each time the list
// panel opens. It lives and dies with its window.
class PlaylistMenu : public QObject {
public:
    PlaylistMenu(PopUpMenuWindow& window, Playlists& area) : QObject(&window), m_window(&window), m_area(&area) {
        const QString captions[] = {QStringLiteral("Hide Played"), QStringLiteral("Clear Playlist"),
                                    QStringLiteral("Load Playlist >"), QStringLiteral("Name Event/Playlist")};
        for (int i = 0; i < 4; ++i) {
            LabelButton* item = window.addItem(kMenuPanel, kOptions, i, captions[i], 120, 60 + 240 * i, kItemPoints);
            connect(item, &LabelButton::mouseMoved, this, [this, i] { optionHovered(i); });
            connect(item, &LabelButton::clicked, this, [this, i] { optionClicked(i); });
            m_options << item;
        }
        const int tops[] = {60, 240, 420, 600, 780};
        QVector<LabelButton*> rows;
        for (int r = 0; r < 5; ++r)
            rows << window.addItem(kListPanel, QStringLiteral("lblPlaylistName"), r, QStringLiteral("Hide Played"), 60,
                                   tops[r], kItemPoints, 1545, 210, ItemHover::HighlightUnlessBlank);
        QScrollBar* bar = window.addScrollBar(kListPanel, QStringLiteral("scrPlaylistIndex"), 2400, 120, 135, 915);
        new MenuList(
            window, kListPanel, rows, bar, [] { return SavedPlaylistNames(); },
            [area = m_area](const QString& name) {
                if (area) area->BuildPlaylist(name);
            },
            {.module = kModule, .readProc = QStringLiteral("GetPlaylists"), .fillProc = QStringLiteral("PopulatePlayList"),
             .openProc = QStringLiteral("GetPlaylistSet"), .end = ListEnd::Raise, .keepOnFailure = true,
             .rowName = QStringLiteral("playlist row")});
    }

    // Item 0 reads "Hide Played" while played entries are shown, else "Show Played".
    void SetPLOption(qint32 x, qint32 y) {
        m_options[0]->setText(m_area && m_area->playedShown() ? QStringLiteral("Hide Played")
                                                              : QStringLiteral("Show Played"));
        m_options[0]->adjustSize();
        m_window->openPanel(kMenuPanel, x, y);
    }

private:
    // The list always opens beside the options; X, Y are not used.
    void GetPlaylistSet() {
        trapped(kModule, QStringLiteral("GetPlaylistSet"), [&] { m_window->showListBeside(kMenuPanel, kListPanel); });
    }

    void optionHovered(int index) {
        trapped(kModule, QStringLiteral("lblPLOpts_MouseMove"), [&] {
            if (index == 2) {
                if (m_window->panel(kListPanel)->isHidden()) GetPlaylistSet();
            } else {
                m_window->hidePanelAndNarrow(kListPanel, kMenuWidth);
            }
        });
    }

    void optionClicked(int index) {
        trapped(kModule, QStringLiteral("lblPLOpts_Click"), [&] {
            // The menu goes first. The questions run once this click has returned,
            // so nothing touches the menu window after it is gone.
            if (m_window) {
                m_window->hide();
                m_window->close();
            }
            if (!m_area) return;
            switch (index) {
            case 0:
                m_area->TogglePlayedShown();
                break;
            case 1:
                afterHandler(m_area, [area = m_area.data()] { area->askClearPlaylist(); });
                break;
            case 3:
                afterHandler(m_area, [area = m_area.data()] { area->askPlaylistName(); });
                break;
            default:
                break;  // "Load Playlist >" only closes the menu
            }
        });
    }

    QPointer<PopUpMenuWindow> m_window;
    QPointer<Playlists> m_area;
    QVector<LabelButton*> m_options;
};

}  // namespace

void Playlists::SetPLOption(PopUpMenuWindow& menu, qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("SetPLOption"), [&] { (new PlaylistMenu(menu, *this))->SetPLOption(x, y); });
}

}  // namespace velmora
