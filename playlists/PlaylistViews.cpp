#include "playlists/PlaylistViews.h"

#include <QEvent>
#include <QScrollBar>

#include "controls/ImageButton.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/LineFormat.h"
#include "playlists/PlaylistModel.h"
#include "playlists/Playlists.h"
#include "shell/ConsolePanels.h"
#include "shell/PopUpMenuWindow.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("frmMain");

// Layout of a view inside its panel, twips.
constexpr int kRowPitch = 200;
constexpr int kRowHeight = 225;
constexpr int kSongLeft = 30, kSongWidth = 2415;
constexpr int kArtistLeft = 2520, kArtistWidth = 2895;
constexpr int kDividerLeft = -15, kDividerRight = 9715;
constexpr qint32 kDividerColor = 0x404040;
constexpr int kBarLeft = 4860, kBarTop = 0, kBarWidth = 135, kBarHeight = 790;
constexpr int kOpenerTop = 10, kOpenerWidth = 375;
const QString kOpenerSet = QStringLiteral("imgElipsSml");

// A field the record does not have shows as empty text: an entry whose id is no
// longer in the catalogue (empty detail) or a garbled line must not hide the
// entries after it. `missing` counts such records for one log line per redraw.
QString fieldOf(const QStringList& fields, int field, bool* missing) {
    if (field >= fields.size()) {
        *missing = true;
        return QString();
    }
    return fields.at(field);
}

}  // namespace

// ---- cell ------------------------------------------------------------------

PlaylistCell::PlaylistCell(const QString& arrayName, int row, QWidget* parent)
    : LabelButton(arrayName, row, QString(), parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    setFont(f);
    setForeColor(PlaylistViews::kUnplayedColor);
}

void PlaylistCell::setBold(bool on) {
    if (font().bold() == on) return;
    QFont f = font();
    f.setBold(on);
    setFont(f);
}

// ---- views -----------------------------------------------------------------

PlaylistViews::PlaylistViews(ConsolePanels& console, Playlists& area)
    : QObject(&console.consoleWidget()), m_console(console), m_area(area) {
    setObjectName(QStringLiteral("PlaylistViews"));
    buildView(0, QStringLiteral("picPlayList1"), 4480);
    buildView(1, QStringLiteral("picPlayList2"), 4490);
}

PlaylistViews::~PlaylistViews() {
    // Rows, bars and openers live on the console's panels; when the views go
    // before the console they take their widgets with them.
    for (const QPointer<QWidget>& w : m_created) delete w.data();
}

void PlaylistViews::buildView(int view, const QString& panelName, int openerLeft) {
    View& v = m_views[view];
    v.panel = m_console.playlistPanel(view);
    if (!v.panel) raise(ErrObjectNotSet, QStringLiteral("The console has no panel %1").arg(panelName));
    v.panel->setMouseTracking(true);
    v.panel->installEventFilter(this);

    // Row 0 is the hidden template; the start-up makes it visible with rows 1 to 4.
    Row template0 = makeRow(view, 0);
    template0.song->hide();
    template0.artist->hide();
    template0.divider->hide();
    v.rows.push_back(template0);

    v.bar = new QScrollBar(Qt::Vertical, v.panel);
    v.bar->setObjectName(QStringLiteral("scrPLIndex_%1").arg(view));
    v.bar->setGeometry(twipsRect(kBarLeft, kBarTop, kBarWidth, kBarHeight));
    v.bar->setRange(0, 0);
    v.bar->setSingleStep(1);
    v.bar->setPageStep(1);
    v.bar->raise();  // the artist cells run under the bar, which stays on top
    m_created.emplace_back(v.bar);
    connect(v.bar, &QScrollBar::valueChanged, this, [this, view] { onScrollChanged(view); });
    // Releasing the dragged thumb ends the drag like any other change: focus to the search box.
    connect(v.bar, &QScrollBar::sliderReleased, this, [this] { focusSearchBox(); });

    v.openerLeftTwips = openerLeft;
    v.opener = new ImageButton(v.panel, QStringLiteral("imgPLSetOpts_%1").arg(view), view);
    v.opener->move(twipsToPixels(openerLeft), twipsToPixels(kOpenerTop));
    v.opener->showPicture(kOpenerSet, 0);
    v.opener->raise();
    m_created.emplace_back(v.opener);
    connect(v.opener, &ImageButton::mouseMove, this, [this, view] {
        trapped(kModule, QStringLiteral("imgPLSetOpts_MouseMove"),
                [&] { m_views[view].opener->showPicture(kOpenerSet, 1); });
    });
    connect(v.opener, &ImageButton::mouseUp, this, [this, view] { openOptions(view); });
}

PlaylistViews::Row PlaylistViews::makeRow(int view, int row) {
    QWidget* panel = m_views[view].panel;
    Row r;
    const int top = kRowPitch * row;
    r.song = new PlaylistCell(QStringLiteral("lblSongNamePL%1").arg(view + 1), row, panel);
    r.song->setGeometry(twipsRect(kSongLeft, top, kSongWidth, kRowHeight));
    r.artist = new PlaylistCell(QStringLiteral("lblArtistNamePL%1").arg(view + 1), row, panel);
    r.artist->setGeometry(twipsRect(kArtistLeft, top, kArtistWidth, kRowHeight));
    r.divider = new QWidget(panel);
    r.divider->setObjectName(QStringLiteral("lneDividerPL%1_%2").arg(view + 1).arg(row));
    const QRect line = twipsRect(kDividerLeft, top, kDividerRight - kDividerLeft, 0);
    r.divider->setGeometry(line.x(), line.y(), line.width(), 1);
    r.divider->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = r.divider->palette();
    pal.setColor(QPalette::Window, colorFromBgr(kDividerColor));
    r.divider->setPalette(pal);
    r.divider->setAutoFillBackground(true);
    for (PlaylistCell* cell : {r.song, r.artist}) {
        connect(cell, &LabelButton::mouseMoved, this, [this, view, row] { onCellMoved(view, row); });
        connect(cell, &LabelButton::clicked, this, [this, view, row] { onCellClicked(view, row); });
    }
    // The lines lie under the cells; the scroll bar and the opener stay on top of all.
    r.divider->lower();
    m_created.insert(m_created.end(), {r.song, r.artist, r.divider});
    if (m_views[view].bar) m_views[view].bar->raise();
    if (m_views[view].opener) m_views[view].opener->raise();
    return r;
}

void PlaylistViews::loadRowLabels() {
    for (int view = 0; view < 2; ++view) {
        View& v = m_views[view];
        v.rows.front().song->show();
        v.rows.front().artist->show();
        v.rows.front().divider->show();
        for (int row = int(v.rows.size()); row < kRows; ++row) {
            Row r = makeRow(view, row);
            r.song->show();
            r.artist->show();
            r.divider->show();
            v.rows.push_back(r);
        }
    }
}

void PlaylistViews::applyResults(int view) {
    if (!validView(view)) raise(ErrSubscriptOutOfRange, QStringLiteral("No playlist view %1").arg(view));
    View& v = m_views[view];
    const int shownRows = qMin(kFilledRows, rowCount(view));
    for (int row = 0; row < shownRows; ++row) {
        for (PlaylistCell* cell : {v.rows[size_t(row)].song, v.rows[size_t(row)].artist}) {
            cell->setText(QString());
            cell->setTag(QString());
            cell->setToolTip(QString());  // an empty row keeps no tip of the entry it showed before
            cell->setForeColor(kUnplayedColor);
            cell->setBold(false);
        }
    }
    const bool showPlayed = m_area.playedShown();
    const int scrolled = v.bar->value();
    const PlaylistModel& model = m_area.model();
    const int n = model.PlaylistEntryCount();
    int skipped = 0;
    int row = 0;
    QStringList shortRecords;
    for (int i = 1; i <= n; ++i) {
        if (row >= shownRows) break;
        const PlayListEntry& entry = model.PlaylistEntryAt(i);
        if (!HasCatalogueLine(entry) || (!showPlayed && entry.Played)) {
            ++skipped;
            continue;
        }
        if (i - skipped <= scrolled) continue;
        const QStringList fields = splitRecord(entry.Detail);
        bool missing = false;
        const QString song = fieldOf(fields, FieldSongName, &missing);
        const QString artist = fieldOf(fields, FieldArtistName, &missing);
        const QString tip = QStringLiteral("Cat: ") + fieldOf(fields, FieldCategory, &missing) + QStringLiteral(" BPM: ") +
                            fieldOf(fields, FieldBPM, &missing);
        if (missing) shortRecords.append(QString::number(i));
        const qint32 colour = entry.Played ? kPlayedColor : kUnplayedColor;
        const Row& r = v.rows[size_t(row)];
        r.song->setText(song);
        r.artist->setText(artist);
        for (PlaylistCell* cell : {r.song, r.artist}) {
            cell->setTag(entry.Detail);
            cell->setToolTip(tip);
            cell->setForeColor(colour);
        }
        ++row;
    }
    if (!shortRecords.isEmpty()) {
        LogError(QStringLiteral("frmMain"), view == 0 ? QStringLiteral("ApplyPL1Results") : QStringLiteral("ApplyPL2Results"),
                 ErrSubscriptOutOfRange,
                 QStringLiteral("Playlist entries without a whole catalogue line shown with empty fields: %1")
                     .arg(shortRecords.join(QStringLiteral(", "))));
    }
}

void PlaylistViews::setScrollMaximum(int max) {
    // Both bars get the same maximum; a bar above it takes it, and that change redraws its view.
    m_views[0].bar->setMaximum(max);
    m_views[1].bar->setMaximum(m_views[0].bar->maximum());
}

void PlaylistViews::mouseOverLabel(int view, int index) {
    if (!validView(view)) return;
    const int rows = qMin(kFilledRows, rowCount(view));
    for (int row = 0; row < rows; ++row) {
        m_views[view].rows[size_t(row)].song->setBold(row == index);
        m_views[view].rows[size_t(row)].artist->setBold(row == index);
    }
}

QPoint PlaylistViews::optionsMenuPosition(int view) const {
    // The console's position in screen twips plus the opener's place on it. The
    // opener's designed Left is used, not its rounded pixel place, so the menu
    // lands exactly 50 (view 1) or 500 (view 2) twips from the opener's edge.
    const QPoint origin = m_console.consoleWidget().geometry().topLeft();
    const double left = double(origin.x()) * kTwipsPerPixel;
    const double top = double(origin.y()) * kTwipsPerPixel;
    const QWidget* panel = m_views[view].panel;
    const double panelLeft = double(panel->x()) * kTwipsPerPixel;
    const double panelTop = double(panel->y()) * kTwipsPerPixel;
    const double openerLeft = m_views[view].openerLeftTwips;
    const double x = view == 0 ? left + panelLeft + openerLeft + kOpenerWidth - 50 : left + panelLeft + openerLeft - 500;
    return QPoint(vbRound(x), vbRound(top + panelTop + 150));
}

void PlaylistViews::openOptions(int view) {
    trapped(kModule, QStringLiteral("imgPLSetOpts_MouseUp"), [&] {
        const QPoint at = optionsMenuPosition(view);
        // A fresh menu window for every press; it deletes itself when it closes.
        PopUpMenuWindow& menu = PopUpMenuWindow::openOver(m_console);
        m_lastMenu = &menu;
        m_area.SetPLOption(menu, at.x(), at.y());
    });
}

int PlaylistViews::rowCount(int view) const { return validView(view) ? int(m_views[view].rows.size()) : 0; }

PlaylistCell* PlaylistViews::songCell(int view, int row) const {
    return row >= 0 && row < rowCount(view) ? m_views[view].rows[size_t(row)].song : nullptr;
}
PlaylistCell* PlaylistViews::artistCell(int view, int row) const {
    return row >= 0 && row < rowCount(view) ? m_views[view].rows[size_t(row)].artist : nullptr;
}
QWidget* PlaylistViews::divider(int view, int row) const {
    return row >= 0 && row < rowCount(view) ? m_views[view].rows[size_t(row)].divider : nullptr;
}
QScrollBar* PlaylistViews::scrollBar(int view) const { return validView(view) ? m_views[view].bar : nullptr; }
ImageButton* PlaylistViews::opener(int view) const { return validView(view) ? m_views[view].opener : nullptr; }
QWidget* PlaylistViews::panel(int view) const { return validView(view) ? m_views[view].panel : nullptr; }

void PlaylistViews::onCellMoved(int view, int row) {
    if (view == 0)
        m_area.MouseOverPlayList1Label(row);
    else
        m_area.MouseOverPlayList2Label(row);
    trapped(kModule, QStringLiteral("lblSongNamePL_MouseMove"),
            [&] { m_views[view].opener->showPicture(kOpenerSet, 0); });
}

void PlaylistViews::onCellClicked(int view, int row) {
    trapped(kModule, view == 0 ? QStringLiteral("lblSongNamePL1_Click") : QStringLiteral("lblSongNamePL2_Click"), [&] {
        const PlaylistCell* cell = songCell(view, row);
        if (!cell || cell->tag().trimmed().isEmpty()) return;  // an empty row loads nothing
        m_area.loadRow(view, row);
    });
}

void PlaylistViews::onScrollChanged(int view) {
    if (view == 0)
        m_area.ApplyPL1Results();
    else
        m_area.ApplyPL2Results();
    // While the thumb is dragged the focus stays; any other change hands it to the search box.
    if (!m_views[view].bar->isSliderDown()) focusSearchBox();
}

void PlaylistViews::focusSearchBox() {
    trapped(kModule, QStringLiteral("scrPLIndex_Change"), [&] {
        if (m_area.hooks().FocusSearchBox) m_area.hooks().FocusSearchBox();
    });
}

bool PlaylistViews::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseMove) {
        if (watched == m_views[0].panel) m_area.MouseOverPlayList1Label(-1);
        if (watched == m_views[1].panel) m_area.MouseOverPlayList2Label(-1);
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace velmora
