#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "controls/LabelButton.h"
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
const QString kRows = QStringLiteral("lblPlaylistName");
const QString kListPanel = QStringLiteral("picPlaylists");
const QString kListBar = QStringLiteral("scrPlaylistIndex");
constexpr int kListRows = 5;
constexpr int kListMinimumUpperBound = 5;

// The playlist actions of one menu window: its list of saved playlists
// (PlaylistList: element 0 always "", names from 1, padded with "" to element 5),
// rebuilt each time the list panel opens. It lives and dies with its window.
class PlaylistMenuActions : public QObject {
public:
    PlaylistMenuActions(PopUpMenuWindow& menu, Playlists& area) : QObject(&menu), m_menu(&menu), m_area(&area) {}

    void attach() {
        for (int i = 0; i < 4; ++i)
            if (LabelButton* item = m_menu->item(kOptions, i))
                connect(item, &LabelButton::clicked, this, [this, i] { optionClicked(i); });
        for (int r = 0; r < kListRows; ++r)
            if (LabelButton* row = m_menu->item(kRows, r))
                connect(row, &LabelButton::mouseReleased, this, [this, r] { rowReleased(r); });
        if (QScrollBar* bar = m_menu->scrollBar(kListBar)) {
            bar->setSingleStep(1);
            bar->setPageStep(1);
            connect(bar, &QScrollBar::valueChanged, this, [this] { PopulatePlayList(); });
        }
        if (QWidget* panel = m_menu->panel(kListPanel)) panel->installEventFilter(this);
    }

    void GetPlaylists() {
        trapped(kModule, QStringLiteral("GetPlaylists"), [&] {
            QStringList list{QString()};
            list << SavedPlaylistNames();
            while (list.size() - 1 < kListMinimumUpperBound) list << QString();
            m_list = list;
        });
    }

    void PopulatePlayList() {
        trapped(kModule, QStringLiteral("PopulatePlayList"), [&] {
            const int first = m_menu->scrollBar(kListBar)->value();
            for (int r = 0; r < kListRows; ++r) {
                LabelButton* row = m_menu->item(kRows, r);
                if (!row) continue;
                const int at = first + r;
                if (at < 0 || at >= m_list.size())
                    raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range: playlist row %1").arg(at));
                row->setText(m_list.at(at));
            }
        });
    }

private:
    // The list panel was just shown beside the options: fill it from the folder.
    void listOpened() {
        trapped(kModule, QStringLiteral("GetPlaylistSet"), [&] {
            GetPlaylists();
            QScrollBar* bar = m_menu->scrollBar(kListBar);
            const QSignalBlocker block(bar);
            bar->setMinimum(1);
            bar->setMaximum(qMax(1, int(m_list.size()) - 1 - 4));
        });
        PopulatePlayList();
    }

    void optionClicked(int index) {
        trapped(kModule, QStringLiteral("lblPLOpts_Click"), [&] {
            // The menu goes first. The questions run once this click has returned,
            // so nothing touches the menu window after it is gone.
            if (m_menu) {
                m_menu->hide();
                m_menu->close();
            }
            if (!m_area) return;
            switch (index) {
            case 0:
                m_area->TogglePlayedShown();
                break;
            case 1:
                QTimer::singleShot(0, m_area.data(), [area = m_area.data()] { area->askClearPlaylist(); });
                break;
            case 3:
                QTimer::singleShot(0, m_area.data(), [area = m_area.data()] { area->askPlaylistName(); });
                break;
            default:
                break;  // "Load Playlist >" only closes the menu
            }
        });
    }

    void rowReleased(int row) {
        QString name;
        if (LabelButton* label = m_menu ? m_menu->item(kRows, row) : nullptr) name = label->text();
        if (m_area) m_area->BuildPlaylist(name);
        if (m_menu) m_menu->close();
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ShowToParent && m_menu && watched == m_menu->panel(kListPanel)) listOpened();
        return QObject::eventFilter(watched, e);
    }

    QPointer<PopUpMenuWindow> m_menu;
    QPointer<Playlists> m_area;
    QStringList m_list{QString(), QString(), QString(), QString(), QString(), QString()};
};

}  // namespace

void Playlists::attachPlaylistMenu(PopUpMenuWindow& menu) {
    trapped(kModule, QStringLiteral("attachPlaylistMenu"), [&] {
        static const char* const kAttached = "velmoraPlaylistActions";
        if (menu.property(kAttached).toBool()) return;
        menu.setProperty(kAttached, true);
        (new PlaylistMenuActions(menu, *this))->attach();
    });
}

void Playlists::SetPLOption(PopUpMenuWindow& menu, qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("SetPLOption"), [&] {
        attachPlaylistMenu(menu);
        LabelButton* first = menu.item(kOptions, 0);
        if (!first) raise(ErrObjectNotSet, QStringLiteral("The menu window has no playlist options"));
        first->setText(gGlobalParams.ShowPlayed != kVbFalse ? QStringLiteral("Hide Played")
                                                            : QStringLiteral("Show Played"));
        first->adjustSize();
        menu.openPanel(QStringLiteral("picPLMenu"), x, y);
    });
}

}  // namespace velmora
