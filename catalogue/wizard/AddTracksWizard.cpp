/*
 * Runs a frameless, modal three-page wizard that scans drives for new audio files and appends the
 * chosen ones to the catalogue. The pages share one rectangle, and showPage makes exactly one
 * visible. On the scan page, FindFiles reports folders and files into m_found, and the scan page
 * lists them from its scroll position. On the selection page, the same m_found tracks are shown a
 * fixed number of rows at a time, and edits in those rows write back to the FoundTrack records.
 * The shared flags m_scanning, m_adding, m_cancelScan and m_closing keep scans and add runs from
 * overlapping and stop them when the window closes. A QPointer to the dialog is checked after each
 * long step, because the dialog may be gone by then.
 */
#include "catalogue/wizard/AddTracksWizard.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "catalogue/CatalogClass.h"
#include "catalogue/CatalogueScan.h"
#include "catalogue/wizard/CatalogueReadNotice.h"
#include "catalogue/mp3files/FileFinder.h"
#include "catalogue/ui/ResultGrid.h"
#include "controls/CheckLabel.h"
#include "core/ErrorLog.h"
#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/DataFolder.h"
#include "skin/console/ConsoleSkin.h"
#include "skin/console/SkinRoutines.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {

namespace {

// The module name under which every trapped handler here logs its failures.
const QString kModule = QStringLiteral("frmAddNewTracks");
// The window size is kept in twips and converted to pixels in the constructor.
constexpr int kWidthTwips = 7350;
constexpr int kHeightTwips = 4890;
// Every page panel takes this same rectangle, so the pages stack and only visibility tells them
// apart.
const QRect kPagePlace = twipsRect(120, 480, 7095, 4275);
// These captions also act as state: lblScan_Click decides what a key does by comparing its current
// text with them, so changing one string changes the dispatch.
const QString kBeginScan = QStringLiteral("Begin Scan");
const QString kScanning = QStringLiteral("Scanning");
const QString kNext = QStringLiteral("Next >>");
const QString kCancelScan = QStringLiteral("Cancel Scan");
const QString kDone = QStringLiteral("Done");
// Put before the song box text of a track that has been added; the add run checks for it with
// startsWith so that it is never put there twice.
const QString kAddedMark = QStringLiteral("ADDED: ");

QFont arial(double points, bool bold) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The wizard's picture: a wand with a star, painted in code.
QPixmap wizardPicture(QSize size) {
    // Draws the line of the wand, then a ten-point star at c. The points alternate between radius
    // r and 0.45·r, step 36° apart and start at the top (−90°).
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    p.drawLine(QPointF(size.width() * 0.2, size.height() * 0.85), QPointF(size.width() * 0.6, size.height() * 0.4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 200, 0));
    const QPointF c(size.width() * 0.66, size.height() * 0.32);
    const double r = size.width() * 0.26;
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // For example, i = 0 gives the outer point straight above c, and i = 1 gives an inner
        // point at −54°.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = (i % 2) ? r * 0.45 : r;
        star << QPointF(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
    }
    p.drawPolygon(star);
    return pm;
}

// Disabled boxes keep the same dark base and only turn their text grey, so the rows of added
// tracks stay readable.
void styleBox(QWidget* box, const QFont& font) {
    box->setFont(font);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, QColor(0x40, 0x40, 0x40));
    pal.setColor(QPalette::Text, Qt::white);
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(0x40, 0x40, 0x40));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0xA0, 0xA0, 0xA0));
    pal.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
    pal.setColor(QPalette::ButtonText, Qt::white);
    box->setPalette(pal);
}

}  // namespace

// Returns true only when the user answers Yes; any other way of closing the box gives false.
bool askWithMessageBox(QWidget* owner, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
}

// m_drag is constructed with the dialog and moves the frameless window when it is dragged (see the
// mouse handlers below).
AddTracksWizard::AddTracksWizard(const GenreNames& genres, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_genres(genres), m_drag(this) {
    setObjectName(QStringLiteral("frmAddNewTracks"));
    setModal(true);
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    setMouseTracking(true);
    setAutoFillBackground(true);
    // The confirmation hook used before an add run; by default it asks with a Yes/No message box
    // owned by this dialog.
    m_ask = [this](const QString& text, const QString& title) { return askWithMessageBox(this, text, title); };

    // Everything is built under one trap: a failure here is logged under Form_Load, and the dialog
    // is left as far as it got.
    trapped(kModule, QStringLiteral("Form_Load"), [&] {
        buildChrome();
        buildStartPage();
        buildScanPage();
        buildSelectionPage();
        // The backgrounds are coloured only after all pages exist, because the found group is a
        // child of the scan page.
        for (PaintedPanel* panel : m_pages) ColorBackground(*panel);
        ColorBackground(*m_foundGroup);
        ApplySelIcon(this, ConsoleSkin::instance().handCursor(), m_plainLabels);
        // The finder is a child of the dialog; its two signals are the only way scan results reach
        // the scan page.
        m_finder = new FindFiles(this);
        connect(m_finder, &FindFiles::ChangeFolder, this, &AddTracksWizard::FindTrks_ChangeFolder);
        connect(m_finder, &FindFiles::FileFound, this, &AddTracksWizard::FindTrks_FileFound);
        // The categories are loaded once, after the selection rows exist, into every row's list.
        PopulateCats();
        // The wizard always opens on the start page, with no label lit.
        showPage(StartPage);
        HighlightLabel(nullptr);
    });
}

AddTracksWizard::~AddTracksWizard() = default;

// Labels made with button false are collected in m_plainLabels, which the constructor passes to
// ApplySelIcon with the hand cursor. HighlightLabel still colours every LabelButton, whether it is
// a key or not.
LabelButton* AddTracksWizard::addLabel(QWidget* parent, const QString& array, int index, const QString& caption,
                                       const QRect& geometry, const QFont& font, bool button) {
    auto* label = new LabelButton(array, index, caption, parent);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setMouseTracking(true);
    if (!button) m_plainLabels << label;
    return label;
}

void AddTracksWizard::buildChrome() {
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgWizard"));
    picture->setGeometry(twipsRect(0, 0, 420, 435));
    picture->setPixmap(wizardPicture(picture->size()));
    m_plainLabels << picture;

    // Picture 2 is shown on a press. Picture 1 is shown on a move unless the button mask is
    // exactly 1, so the pressed picture stays while held. Picture 0 is shown again on a click and
    // in ResetHighlights.
    auto chrome = [this](const QString& name, const QString& set, int left, const QString& tip) {
        auto* b = new ImageButton(this, name);
        b->setStretch(true);
        b->setGeometry(twipsRect(left, 60, 195, 195));
        b->showPicture(set, 0);
        b->setToolTip(tip);
        connect(b, &ImageButton::mouseDown, this, [b, set] { b->showPicture(set, 2); });
        connect(b, &ImageButton::mouseMove, this, [b, set](int buttons) {
            if (buttons != 1) b->showPicture(set, 1);
        });
        return b;
    };
    m_minimize = chrome(QStringLiteral("imgMinimize"), QStringLiteral("imgMin"), 6540, QStringLiteral("Minimize"));
    m_close = chrome(QStringLiteral("imgCloseForm"), QStringLiteral("imgClose"), 6900, QStringLiteral("Close"));
    // The picture is set back to normal before the window hides, so it does not come back showing
    // the pressed state.
    connect(m_minimize, &ImageButton::clicked, this, [this] {
        m_minimize->showPicture(QStringLiteral("imgMin"), 0);
        showMinimized();
    });
    connect(m_close, &ImageButton::clicked, this, [this] {
        m_close->showPicture(QStringLiteral("imgClose"), 0);
        reject();
    });

    // The index p matches the Page values, because showPage and the build functions index m_pages
    // by them. A move over a bare panel resets the chrome pictures and the label colours, which is
    // how a highlight drops once the pointer leaves its label.
    for (int p = 0; p < 3; ++p) {
        auto* panel = new PaintedPanel(this, QColor(0x14, 0x14, 0x14));
        panel->setObjectName(QStringList{"picStart", "picScanDrives", "picSelectedTracks"}[p]);
        panel->setGeometry(kPagePlace);
        panel->setMouseTracking(true);
        connect(panel, &PaintedPanel::mouseMoved, this, [this, p] {
            ResetHighlights();
            if (p == ScanPage) HighlightLabel(nullptr);
        });
        m_pages[size_t(p)] = panel;
    }
}

void AddTracksWizard::buildStartPage() {
    QWidget* page = m_pages[StartPage];
    const QFont font = arial(12, true);
    // Start-page keys have indexes 0 and 3; lblAddBy_Click treats 0 as "go to the scan page" and
    // any other index as cancel.
    m_addBy[0] = addLabel(page, QStringLiteral("lblAddBy"), 0, QStringLiteral("Add Tracks By Scanning Discs"),
                          twipsRect(1800, 1500, 3555, 285), font, true);
    m_addBy[1] = addLabel(page, QStringLiteral("lblAddBy"), 3, QStringLiteral("Cancel"), twipsRect(3000, 2220, 825, 285),
                          font, true);
    for (LabelButton* b : m_addBy) {
        connect(b, &LabelButton::clicked, this, [this, b] { lblAddBy_Click(b->index()); });
        connect(b, &LabelButton::mouseMoved, this, [this, b] { HighlightLabel(b); });
    }
}

void AddTracksWizard::buildScanPage() {
    QWidget* page = m_pages[ScanPage];
    const int tops[3] = {180, 480, 780};
    const int labelTops[3] = {240, 540, 840};
    const int labelWidths[3] = {1935, 1935, 2355};
    const QString captions[3] = {QStringLiteral("Include Hard Discs"), QStringLiteral("Include CD ROMs"),
                                 QStringLiteral("Include Network Drives")};
    const QString names[3] = {QStringLiteral("chlHDisks"), QStringLiteral("chlCDROM"), QStringLiteral("chlLAN")};
    // Three drive-type boxes with their captions; ScanDrives reads their Selected state to decide
    // which drive types to scan.
    for (int i = 0; i < 3; ++i) {
        auto* box = new CheckLabel(page);
        box->setObjectName(names[i]);
        box->setGeometry(twipsRect(420, tops[i], 285, 315));
        m_driveBoxes[size_t(i)] = box;
        addLabel(page, QStringLiteral("lblInclude"), i, captions[i], twipsRect(840, labelTops[i], labelWidths[i], 255),
                 arial(9.75, true), false);
    }
    const QFont buttonFont = arial(12, true);
    // Key 0 cycles through Begin Scan, Scanning and Next; key 1 shows Done or Cancel Scan.
    // lblScan_Click reads these texts back.
    m_scan[0] = addLabel(page, QStringLiteral("lblScan"), 0, kBeginScan, twipsRect(4140, 300, 1335, 285), buttonFont, true);
    m_scan[1] = addLabel(page, QStringLiteral("lblScan"), 1, kDone, twipsRect(4080, 780, 1455, 285), buttonFont, true);
    for (LabelButton* b : m_scan) {
        connect(b, &LabelButton::clicked, this, [this, b] { lblScan_Click(b->index()); });
        connect(b, &LabelButton::mouseMoved, this, [this, b] { HighlightLabel(b); });
    }

    m_foundGroup = new PaintedPanel(page, QColor(0x14, 0x14, 0x14));
    m_foundGroup->setObjectName(QStringLiteral("picDoundMP3Group"));
    m_foundGroup->setGeometry(twipsRect(240, 1140, 6495, 3015));
    m_foundGroup->setMouseTracking(true);
    const QFont narrow = narrowFont(8.25);
    m_currScan = addLabel(m_foundGroup, QStringLiteral("lblCurrScan"), 0, QString(), twipsRect(180, 0, 6285, 225), narrow,
                          false);
    // The found rows are spaced 300 twips apart and stay hidden until PopulateFoundList gives them
    // a track.
    for (int r = 0; r < kFoundRows; ++r) {
        m_foundRows[size_t(r)] = addLabel(m_foundGroup, QStringLiteral("lblMP3Found"), r, QString(),
                                          twipsRect(120, 300 + 300 * r, 6285, 225), narrow, false);
        m_foundRows[size_t(r)]->hide();
    }
    m_scrFound = new QScrollBar(Qt::Vertical, page);
    m_scrFound->setObjectName(QStringLiteral("scrFound"));
    m_scrFound->setGeometry(twipsRect(6780, 1440, 195, 2655));
    // The range stays 0..0 until FindTrks_FileFound raises the maximum as tracks are listed.
    m_scrFound->setRange(0, 0);
    connect(m_scrFound, &QScrollBar::valueChanged, this, [this] { PopulateFoundList(); });
}

void AddTracksWizard::buildSelectionPage() {
    QWidget* page = m_pages[SelectionPage];
    const QFont narrow = narrowFont(8.25);
    addLabel(page, QStringLiteral("lblUseTag"), 3, QStringLiteral("Add"), twipsRect(15, 120, 405, 300), narrow, false);
    addLabel(page, QStringLiteral("lblUseTag"), 1, QStringLiteral("Track"), twipsRect(-45, 300, 465, 300), narrow, false);
    addLabel(page, QStringLiteral("lblUseTag"), 0, QStringLiteral("Use"), twipsRect(435, 120, 390, 300), narrow, false);
    addLabel(page, QStringLiteral("lblUseTag"), 2, QStringLiteral("Tag"), twipsRect(390, 300, 390, 300), narrow, false);
    addLabel(page, QStringLiteral("lblSongName"), 0, QStringLiteral("Song Name"), twipsRect(840, 240, 1815, 225), narrow,
             false);
    addLabel(page, QStringLiteral("lblArtistName"), 0, QStringLiteral("Artist Name"), twipsRect(2820, 240, 1815, 225),
             narrow, false);
    addLabel(page, QStringLiteral("Label1"), 1, QStringLiteral("Category"), twipsRect(4800, 240, 1815, 225), narrow, false);

    const QFont comboFont = arial(6.75, false);
    // k is 1-based. Row k shows track number scroll value + k, which is element value + k − 1 of
    // m_found.tracks(). For example, with value 5, row 1 shows element 5, the sixth track.
    for (int k = 1; k <= kSelectionRows; ++k) {
        SelectionRow& row = m_rows[size_t(k - 1)];
        const int top = 540 + 300 * (k - 1);
        row.include = new CheckLabel(page);
        row.include->setObjectName(QStringLiteral("chlInclude_%1").arg(k));
        row.include->setGeometry(twipsRect(60, top, 315, 315));
        row.useTag = new CheckLabel(page);
        row.useTag->setObjectName(QStringLiteral("chlUseTag_%1").arg(k));
        row.useTag->setGeometry(twipsRect(420, top, 315, 315));
        row.song = new QLineEdit(page);
        row.song->setObjectName(QStringLiteral("txtSongName_%1").arg(k));
        row.song->setGeometry(twipsRect(810, top + 30, 1875, 270));
        row.song->setFrame(false);
        styleBox(row.song, narrow);
        row.artist = new QLineEdit(page);
        row.artist->setObjectName(QStringLiteral("txtArtistName_%1").arg(k));
        row.artist->setGeometry(twipsRect(2760, top + 30, 1915, 270));
        row.artist->setFrame(false);
        styleBox(row.artist, narrow);
        row.category = new QComboBox(page);
        row.category->setObjectName(QStringLiteral("cboCat_%1").arg(k));
        // The combo is editable but never inserts and has no completer, so typed text stays only
        // in the box and arrives through editTextChanged.
        row.category->setEditable(true);
        row.category->setInsertPolicy(QComboBox::NoInsert);
        row.category->setCompleter(nullptr);
        row.category->setGeometry(twipsRect(4740, top + 30, 2055, 300));
        styleBox(row.category, comboFont);

        connect(row.include, &CheckLabel::SelectChange, this,
                [this, k](const QString&, const QString&, bool selected) { chlInclude_SelectChange(k, selected); });
        connect(row.useTag, &CheckLabel::SelectChange, this,
                [this, k](const QString&, const QString&, bool selected) { chlUseTag_SelectChange(k, selected); });
        // A typed title or artist is stored trimmed; the box keeps the text as typed.
        connect(row.song, &QLineEdit::textEdited, this, [this, k](const QString& text) {
            trapped(kModule, QStringLiteral("txtSongName_KeyUp"), [&] {
                if (FoundTrack* t = recordOfRow(k, QStringLiteral("txtSongName_KeyUp"))) setOwnSong(*t, text);
            });
        });
        connect(row.artist, &QLineEdit::textEdited, this, [this, k](const QString& text) {
            trapped(kModule, QStringLiteral("txtArtistName_KeyUp"), [&] {
                if (FoundTrack* t = recordOfRow(k, QStringLiteral("txtArtistName_KeyUp"))) setOwnArtist(*t, text);
            });
        });
        // Typed or picked; the page fill sets the box with this signal blocked.
        connect(row.category, &QComboBox::editTextChanged, this, [this, k](const QString& text) {
            trapped(kModule, QStringLiteral("cboCat_Change"), [&] {
                // A row past the end of the list is ignored here, while the text boxes go through
                // recordOfRow, which raises and logs.
                const int r = m_scrSelected->value() + k;
                if (r <= m_found.count()) setOwnCategory(m_found.tracks()[size_t(r - 1)], text);
            });
        });
    }
    m_scrSelected = new QScrollBar(Qt::Vertical, page);
    m_scrSelected->setObjectName(QStringLiteral("scrSelected"));
    m_scrSelected->setGeometry(twipsRect(6840, 600, 195, 2955));
    m_scrSelected->setRange(0, 0);
    // The range is set when Next opens this page, from the count found at that moment.
    connect(m_scrSelected, &QScrollBar::valueChanged, this, [this] { PopulateSelectedTracks(); });

    m_processing = addLabel(page, QStringLiteral("lblProcessing"), 0, QString(), twipsRect(360, 3780, 3135, 255), narrow,
                            false);
    // The closing count of a run, below the last progress line.
    m_runSummary = addLabel(page, QStringLiteral("lblProcessing"), 1, QString(), twipsRect(360, 4020, 6480, 240), narrow,
                            false);
    const QFont buttonFont = arial(12, true);
    m_selectionSum[0] = addLabel(page, QStringLiteral("lblSelectionSum"), 0, QStringLiteral("Add Tracks"),
                                 twipsRect(3600, 3780, 1335, 285), buttonFont, true);
    m_selectionSum[1] = addLabel(page, QStringLiteral("lblSelectionSum"), 1, QStringLiteral("Cancel"),
                                 twipsRect(5355, 3780, 825, 285), buttonFont, true);
    for (LabelButton* b : m_selectionSum) {
        connect(b, &LabelButton::clicked, this, [this, b] { lblSelectionSum_Click(b->index()); });
        connect(b, &LabelButton::mouseMoved, this, [this, b] { HighlightLabel(b); });
    }
}

// m_page records the page in effect; exactly one of the three panels is left visible.
void AddTracksWizard::showPage(Page p) {
    m_page = p;
    for (int i = 0; i < 3; ++i) m_pages[size_t(i)]->setVisible(i == p);
}

// Walks every LabelButton in the dialog, including disabled ones. Passing nullptr sets them all to
// the normal menu colour.
void AddTracksWizard::HighlightLabel(const LabelButton* hovered) {
    for (LabelButton* label : findChildren<LabelButton*>()) {
        label->setForeColor(label == hovered ? gGlobalColors.MenuHighlightCol : gGlobalColors.MenuForeCol);
    }
}

void AddTracksWizard::ResetHighlights() {
    trapped(kModule, QStringLiteral("ResetHighlights"), [&] {
        m_minimize->showPicture(QStringLiteral("imgMin"), 0);
        m_close->showPicture(QStringLiteral("imgClose"), 0);
        HighlightLabel(nullptr);
    });
}

// The press position is kept for the window drag, and the event then goes on to QDialog as usual.
void AddTracksWizard::mousePressEvent(QMouseEvent* e) {
    m_drag.press(e->globalPosition().toPoint());
    QDialog::mousePressEvent(e);
}

void AddTracksWizard::mouseMoveEvent(QMouseEvent* e) {
    trapped(kModule, QStringLiteral("Form_MouseMove"), [&] {
        ResetHighlights();
        // A move over the dialog itself clears highlights first, then lets m_drag move the window
        // while a button is held.
        m_drag.move(buttonMask(e->buttons()), e->globalPosition().toPoint());
    });
}

void AddTracksWizard::mouseReleaseEvent(QMouseEvent* e) {
    m_drag.release();
    QDialog::mouseReleaseEvent(e);
}

// The window colour is reset on every resize; with autoFillBackground, Qt paints the dialog with
// it.
void AddTracksWizard::resizeEvent(QResizeEvent* e) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x14, 0x14, 0x14));
    setPalette(pal);
    QDialog::resizeEvent(e);
}

void AddTracksWizard::reject() {
    // A running scan or add run notices this at its next step and unwinds; the
    // window object lives until it has (its owner deletes it after exec returns).
    m_closing = true;
    // m_cancelScan is also set, so a running scan stops as well as an add run.
    m_cancelScan = true;
    QDialog::reject();
}

void AddTracksWizard::lblAddBy_Click(int index) {
    if (index == 0) showPage(ScanPage);
    else reject();
}

// The keys dispatch on their current caption, not on a separate state. During a scan, key 0 reads
// "Scanning", which matches no branch, so a click on it does nothing.
void AddTracksWizard::lblScan_Click(int index) {
    trapped(kModule, QStringLiteral("lblScan_Click"), [&] {
        const QString caption = m_scan[size_t(index)]->text();
        if (index == 0) {
            if (caption == kBeginScan) {
                if (m_scanning) return;
                // self becomes null if the dialog is destroyed while ScanDrives runs; after that,
                // nothing below touches members.
                QPointer<AddTracksWizard> self(this);
                HighlightLabel(nullptr);
                // The key is disabled so that it cannot be clicked again during the scan; the
                // branch below enables it again.
                m_scan[0]->setEnabled(false);
                const bool scanned = ScanDrives();
                if (!self || m_closing) return;
                if (ProgramEnding()) {
                    reject();
                    return;
                }
                const int n = m_found.count();
                // A scan that failed (its notice says why) found nothing to report.
                m_currScan->setText(scanned ? scanResultText(n, m_found.passedOver()) : QString());
                // With nothing found, the key reads Begin Scan again so the user can rescan, for
                // example with other drive types ticked.
                m_scan[0]->setText(n == 0 ? kBeginScan : kNext);
                m_scan[1]->setText(kDone);
                m_scan[0]->setEnabled(true);
            } else if (caption == kNext) {
                showPage(SelectionPage);
                // The selection scroll range is computed from the count at this point; a later
                // scan goes back through this branch.
                m_scrSelected->setRange(0, selectionScrollMax(m_found.count()));
                PopulateSelectedTracks();
            }
            return;
        }
        // Cancel only raises the flag, which the scan loop passes on; key 0 is enabled again, but
        // it still reads Scanning until ScanDrives sets its final caption.
        if (caption == kCancelScan) {
            m_cancelScan = true;
            m_scan[0]->setEnabled(true);
            m_scan[1]->setText(kDone);
        } else if (caption == kDone) {
            reject();
        }
    });
}

// Returns the result of trapped, which lblScan_Click takes as "the scan ran". A scan already in
// progress returns true without doing anything.
bool AddTracksWizard::ScanDrives() {
    const QString proc = QStringLiteral("ScanDrives");
    if (m_scanning || m_scan[0]->text() == kScanning) return true;
    m_scanning = true;
    QPointer<AddTracksWizard> self(this);
    const bool scanned = trapped(kModule, proc, [&] {
        // Read first: a catalogue that cannot be read would make every file on
        // the discs look new, and the empty list would read as "nothing found".
        const QByteArray catalogue =
            readCatalogueOrTell(this, QStringLiteral("scanFailureBox"), QStringLiteral("scan"), true);
        // Starting with no catalogued paths empties the list, so the found rows from an earlier
        // scan are cleared before the keys change. The start below then gives the paths of this
        // catalogue.
        m_found.start(CataloguedPaths());
        m_scrFound->setRange(0, 0);
        PopulateFoundList();
        m_scan[0]->setText(kScanning);
        m_scan[0]->setEnabled(false);
        m_scan[1]->setText(kCancelScan);
        // A cancel pressed while no scan ran belongs to no scan.
        m_cancelScan = false;
        m_found.start(CataloguedPaths(catalogue));
        // The drives come from the mount table. The lambda decides for each drive type whether it
        // is scanned, from the three boxes on the page.
        const QByteArray table = readMountTable();
        const QList<Drive> drives = drivesFromMountTable(table, blockDeviceFacts);
        scanDrives(*m_finder, drives, mountPointsOf(table),
                   [this](DriveType type) {
                       if (type == DriveType::CdRom) return chlCDROM()->Selected();
                       if (type == DriveType::Fixed) return chlHDisks()->Selected();
                       if (type == DriveType::Network) return chlLAN()->Selected();
                       return true;  // removable drives, RAM discs and the rest are always taken
                   },
                   m_cancelScan);
        // The dialog may be gone when the scan returns, and then no member may be touched.
        if (!self) return;
        m_scan[0]->setText(m_found.count() == 0 ? kBeginScan : kNext);
    });
    // m_scanning is cleared only while the dialog still exists; otherwise the object is already
    // gone.
    if (self) m_scanning = false;
    return scanned;
}

void AddTracksWizard::FindTrks_ChangeFolder(const QString& folder) {
    m_currScan->setText(QStringLiteral("Scanning: ") + folder);
}

// Only a Listed outcome changes the page. A PassedOver file is logged with its text, and any other
// outcome is dropped without a word.
void AddTracksWizard::FindTrks_FileFound(const QString& path, const QString& size, const QString& created,
                                         const QString& modified, const FoundFile& file) {
    trapped(kModule, QStringLiteral("FindTrks_FileFound"), [&] {
        const FoundTrackList::Outcome outcome = m_found.fileFound(path, size, created, modified, file, m_genres);
        if (outcome == FoundTrackList::Outcome::PassedOver)
            LogError(kModule, QStringLiteral("FindTrks_FileFound"), ErrInvalidArgument,
                     QStringLiteral("Not offered for adding, because the catalogue cannot hold its name as it is: %1")
                         .arg(m_found.lastPassedOverText()));
        if (outcome != FoundTrackList::Outcome::Listed) return;
        const int n = m_found.count();
        m_scrFound->setMaximum(foundScrollMax(n));
        // Rows are repainted only while the list still fits in the visible rows; after that, new
        // hits only extend the scroll range, so the rows the user is reading do not move.
        if (n <= kFoundRows) PopulateFoundList();
    });
}

void AddTracksWizard::PopulateFoundList() {
    trapped(kModule, QStringLiteral("PopulateFoundList"), [&] {
        const int n = m_found.count();
        for (int r = 0; r < kFoundRows; ++r) {
            LabelButton* row = m_foundRows[size_t(r)];
            // k is the 1-based track number for row r. For example, with scroll value 3, row 0
            // shows track 4, which is element 3.
            const int k = m_scrFound->value() + r + 1;
            if (k > n) {
                row->hide();
                row->clear();
                row->setToolTip(QString());
                continue;
            }
            const FoundTrack& t = m_found.tracks()[size_t(k - 1)];
            row->setText(foundRowCaption(t));
            row->setToolTip(t.fullPath());
            row->show();
        }
    });
}

void AddTracksWizard::PopulateCats() {
    trapped(kModule, QStringLiteral("PopulateCats"), [&] {
        CatalogClass cat;
        const QStringList categories = cat.GetCategories();
        for (SelectionRow& row : m_rows) {
            // The signal is blocked because adding items to an empty editable combo sets its edit
            // text, which would otherwise reach cboCat_Change and write a category into a track.
            const QSignalBlocker block(row.category);
            row.category->addItems(categories);
        }
    });
}

void AddTracksWizard::PopulateSelectedTracks() {
    trapped(kModule, QStringLiteral("PopulateSelectedTracks"), [&] {
        const int n = m_found.count();
        for (int k = 1; k <= kSelectionRows; ++k) {
            SelectionRow& row = m_rows[size_t(k - 1)];
            // Filling the boxes is not an edit: the records change only through
            // the model below, never through these boxes' signals.
            const QSignalBlocker b1(row.song), b2(row.artist), b3(row.category);
            const int r = m_scrSelected->value() + k;
            // Rows past the end of the list are cleared and unticked rather than hidden.
            if (r > n) {
                row.include->setSelected(false);
                row.useTag->setSelected(false);
                row.song->clear();
                row.artist->clear();
                row.category->setEditText(QString());
                continue;
            }
            FoundTrack& t = m_found.tracks()[size_t(r - 1)];
            const SelectionRowView v = fillSelectionRow(t);
            row.include->setSelected(v.include);
            row.useTag->setSelected(v.useTag);
            row.song->setText(t.Added ? kAddedMark + v.title : v.title);
            row.artist->setText(v.artist);
            row.category->setEditText(v.category);
            // The start of the text shows, where the "ADDED: " mark stands.
            row.song->setCursorPosition(0);
            row.artist->setCursorPosition(0);
            // A row can be edited only when the model allows it, no add run is going on and the
            // track is not yet added.
            const bool editable = v.enabled && !m_adding && !t.Added;
            row.song->setEnabled(editable);
            row.artist->setEnabled(editable);
            row.category->setEnabled(editable);
        }
    });
}

// Raises ErrSubscriptOutOfRange, which the caller's trap catches and logs, when row k shows no
// track; otherwise it returns that track's record.
FoundTrack* AddTracksWizard::recordOfRow(int k, const QString& proc) {
    const int r = m_scrSelected->value() + k;
    if (r < 1 || r > m_found.count())
        velmora::raise(ErrSubscriptOutOfRange, QStringLiteral("%1: row %2 shows no file").arg(proc).arg(k));
    return &m_found.tracks()[size_t(r - 1)];
}

void AddTracksWizard::chlInclude_SelectChange(int k, bool selected) {
    trapped(kModule, QStringLiteral("chlInclude_SelectChange"), [&] {
        setIncluded(*recordOfRow(k, QStringLiteral("chlInclude_SelectChange")), selected);
        // The page is filled again because the tick can change what the row shows and whether it
        // can be edited.
        PopulateSelectedTracks();
    });
}

void AddTracksWizard::chlUseTag_SelectChange(int k, bool selected) {
    trapped(kModule, QStringLiteral("chlUseTag_SelectChange"), [&] {
        const SelectionRow& row = m_rows[size_t(k - 1)];
        // The row's current texts are passed along, so the track can take what the boxes show when
        // the tag is switched.
        setUseTag(*recordOfRow(k, QStringLiteral("chlUseTag_SelectChange")), selected, row.song->text(),
                  row.artist->text(), row.category->currentText());
        PopulateSelectedTracks();
    });
}

void AddTracksWizard::lblSelectionSum_Click(int index) {
    trapped(kModule, QStringLiteral("lblSelectionSum_Click"), [&] {
        // Cancel works at any time, even during a run: reject sets m_closing, which ends the run
        // at its next yield.
        if (index == 1) {
            reject();
            return;
        }
        // A second click while a run is going, or once the key is disabled, is ignored before
        // asking the user.
        if (m_adding || !m_selectionSum[0]->isEnabled()) return;
        if (!m_ask(QStringLiteral("Are you sure you want to add all the selected tracks?"),
                   QStringLiteral("Please Confirm")))
            return;
        runAdd();
    });
}

void AddTracksWizard::runAdd() {
    // One run at a time: the button stays disabled until the run has ended.
    m_adding = true;
    m_selectionSum[0]->setEnabled(false);
    QPointer<AddTracksWizard> self(this);
    CatalogClass cat;
    AddRunResult result;
    // The run yields to the event loop every few milliseconds rather than after
    // every record, and takes the catalogue lock once for the records between
    // two yields (never across one, where the save server may want it).
    QElapsedTimer sinceYield;
    sinceYield.start();
    trapped(kModule, QStringLiteral("lblSelectionSum_Click"), [&] {
        result = velmora::runAdd(
            m_found.tracks(),
            [&cat](const AddValues& v) {
                // The first append after each yield takes the catalogue lock; if taking it fails,
                // the record is reported as not added (the failure is already logged).
                if (!cat.HoldsLock() && !cat.BeginAppends()) return false;  // logged
                return cat.AddMP3DoDB(v.filePath, v.song, v.artist, v.category, QString());
            },
            [this, &self, &cat, &sinceYield](int i, int n) {
                const int value = m_scrSelected->value();
                const FoundTrack& t = m_found.tracks()[size_t(i - 1)];
                // The mark goes only on rows that are visible: track i is shown when value < i ≤
                // value + kSelectionRows, in row i − value − 1. For example, with value 10, track
                // 12 is row index 1.
                if (t.Added && i > value && i <= value + kSelectionRows) {
                    QLineEdit* box = m_rows[size_t(i - value - 1)].song;
                    if (!box->text().startsWith(kAddedMark)) {
                        box->setText(kAddedMark + box->text());
                        box->setCursorPosition(0);  // the mark, not the end of a long title
                    }
                }
                // The first append reads the whole catalogue for its highest id;
                // the slice counts from its end, so that read does not cost a
                // yield and a second taking of the lock at once.
                if (i == 1) sinceYield.restart();
                // The last record always falls through, so the final progress line is written and
                // the lock is released before the run ends.
                if (i < n && sinceYield.elapsed() < m_addYieldIntervalMs) return true;
                m_processing->setText(addProgressText(i, n));
                // The lock is released before processEvents, so nothing holds it while other
                // events run.
                cat.EndAppends();
                QCoreApplication::processEvents();
                sinceYield.restart();
                // The window closing or the program ending stops the run here,
                // between two whole lines.
                return self && !m_closing && !ProgramEnding();
            });
    });
    // If the window is closing or gone, nothing is written and m_adding is not reset, because the
    // window will not be used again.
    if (!self || m_closing) return;
    if (ProgramEnding()) {
        reject();
        return;
    }
    m_runSummary->setText(addSummaryText(result));
    finishRun();
    // m_adding is cleared only after finishRun has disabled the page, so the rows cannot become
    // editable again.
    m_adding = false;
}

void AddTracksWizard::finishRun() {
    m_selectionSum[1]->setText(kDone);
    // Only "Done", the close and the minimise buttons are left to the user.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<PaintedPanel*>(w) || w == m_selectionSum[1] || w == m_close || w == m_minimize) continue;
        w->setEnabled(false);
    }
    // The pointer left "Add Tracks" lit; disabled, it gets no move that would put it back.
    HighlightLabel(nullptr);
}

}  // namespace velmora
