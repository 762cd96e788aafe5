/*
 * Shows the catalogue check in a borderless modal window: a single-shot timer starts
 * CheckMP3FileExistense, which walks the catalogue in steps of 64 lines and yields to the event
 * loop between batches. Missing lines go into m_missing, and PopulateList paints them into the
 * grid at the scroll bar's offset. Three things are shared between the walk and the event handlers
 * that run during its yields: m_checkRunning, m_cancelRequested and a QPointer to the window.
 * reject and Cancel only raise m_cancelRequested while the walk runs, and the walk closes the
 * window once it has stopped.
 */
#include "catalogue/wizard/CatalogueCheckWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include "catalogue/CatalogueScan.h"
#include "catalogue/mp3files/CatalogueCheck.h"
#include "catalogue/wizard/CatalogueReadNotice.h"
#include "controls/NoticeBox.h"
#include "core/AfterHandler.h"
#include "catalogue/ui/ResultGrid.h"
#include "core/ModuleState.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "skin/console/ConsoleSkin.h"
#include "skin/console/SkinRoutines.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {

namespace {

const QString kModule = QStringLiteral("frmTestMP3");
constexpr int kWidthTwips = 9735;
constexpr int kHeightTwips = 3210;
const QString kNotFoundCaption = QStringLiteral("Catalogued tracks not found:");

void setTextColour(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

}  // namespace

CatalogueCheckWindow::CatalogueCheckWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmTestMP3"));
    setModal(true);
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    // This is the default question, a message box over this window; setQuestion replaces it, for
    // example so tests can answer.
    m_ask = [this](const QString& text, const QString& title) { return askWithMessageBox(this, text, title); };

    trapped(kModule, QStringLiteral("Form_Load"), [&] {
        auto* background = new PaintedPanel(this, Qt::black);
        background->setGeometry(rect());
        background->setMouseTracking(true);
        // Moving over the background clears both buttons' highlight, so a button never stays lit
        // after the pointer leaves it.
        connect(background, &PaintedPanel::mouseMoved, this, [this] { hover(-1); });
        m_backgroundPanel = background;

        QFont narrow = narrowFont(8.25);
        m_progress[0] = new QLabel(background);
        m_progress[0]->setObjectName(QStringLiteral("lblProgress_0"));
        m_progress[0]->setGeometry(twipsRect(120, 180, 9495, 195));
        m_progress[1] = new QLabel(kNotFoundCaption, background);
        m_progress[1]->setObjectName(QStringLiteral("lblProgress_1"));
        m_progress[1]->setGeometry(twipsRect(60, 600, 9555, 195));
        for (QLabel* l : m_progress) {
            l->setTextFormat(Qt::PlainText);
            l->setFont(narrow);
            setTextColour(l, Qt::white);
        }

        m_resultBox = new QWidget(background);
        m_resultBox->setObjectName(QStringLiteral("picSearchResults_4"));
        m_resultBox->setGeometry(twipsRect(60, 840, 9615, 1935));
        m_resultBox->setAutoFillBackground(true);
        QPalette boxPal = m_resultBox->palette();
        boxPal.setColor(QPalette::Window, Qt::black);
        m_resultBox->setPalette(boxPal);
        m_resultBox->setMouseTracking(true);
        // The event filter gets the result box's mouse moves as well as the buttons' events; for
        // the box, button is -1, which clears the highlight.
        m_resultBox->installEventFilter(this);
        for (int y : {230, 255}) {
            auto* line = new QWidget(m_resultBox);
            line->setGeometry(0, twipsToPixels(y), twipsToPixels(9720), 1);
            line->setAutoFillBackground(true);
            QPalette pal = line->palette();
            pal.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
            line->setPalette(pal);
        }
        m_grid = std::make_unique<ResultGrid>(m_resultBox);
        LoadResultLabels(*m_grid);
        // The row index runs to kRows inclusive, and cell() can return null, so only the cells
        // that exist get tracking.
        for (int c = 0; c < ResultGrid::ColumnCount; ++c)
            for (int r = 0; r <= ResultGrid::kRows; ++r)
                if (ResultCell* cell = m_grid->cell(c, r)) {
                    cell->setMouseTracking(true);
                    connect(cell, &ResultCell::mouseMoved, this, [this] { hover(-1); });
                }

        m_scroll = new QScrollBar(Qt::Vertical, m_resultBox);
        m_scroll->setObjectName(QStringLiteral("scrResIndex"));
        m_scroll->setGeometry(twipsRect(9415, 0, 135, 1870));
        m_scroll->setRange(0, 0);
        m_scroll->setPageStep(8);
        // Each scroll step repaints all rows from the new first index.
        connect(m_scroll, &QScrollBar::valueChanged, this, [this] { PopulateList(); });

        QFont buttonFont(QStringLiteral("Arial"));
        buttonFont.setPointSizeF(12);
        buttonFont.setBold(true);
        const struct {
            const char* caption;
            int left, width;
        } buttons[2] = {{"Delete from Catalog", 60, 2250}, {"Cancel", 4380, 795}};
        for (int i = 0; i < 2; ++i) {
            auto* b = new QLabel(QString::fromLatin1(buttons[i].caption), background);
            b->setObjectName(QStringLiteral("lblButton_%1").arg(i));
            b->setGeometry(twipsRect(buttons[i].left, 2880, buttons[i].width, 285));
            b->setFont(buttonFont);
            b->setTextFormat(Qt::PlainText);
            setTextColour(b, Qt::white);
            b->setCursor(ConsoleSkin::instance().handCursor());
            b->setMouseTracking(true);
            b->installEventFilter(this);
            m_buttons[i] = b;
        }
        // The delete button stays hidden until a finished walk has found at least one missing
        // line.
        m_buttons[0]->hide();

        ColorBackground(*background);
        m_missing.clear();
        m_cancelRequested = false;
        m_tmrStart.setInterval(250);
        m_tmrStart.setSingleShot(true);
        // The timer fires once the dialog's event loop runs, so the walk starts after the window
        // is shown, not inside the constructor.
        connect(&m_tmrStart, &QTimer::timeout, this, &CatalogueCheckWindow::CheckMP3FileExistense);
        m_tmrStart.start();
    });
}

CatalogueCheckWindow::~CatalogueCheckWindow() = default;

void CatalogueCheckWindow::CheckMP3FileExistense() {
    m_tmrStart.stop();
    // A second tick or call during a running walk is ignored, because the walk yields to the event
    // loop and could otherwise be re-entered.
    if (m_checkRunning) return;
    m_checkRunning = true;
    // The bar stays disabled while m_missing is still growing; it is enabled again only after a
    // completed walk.
    m_scroll->setEnabled(false);
    // processEvents can destroy this window, for example when its owner goes, so every return from
    // a yield first checks this guard before touching members.
    QPointer<CatalogueCheckWindow> self(this);
    bool walked = false;
    qint64 skipped = 0;
    trapped(kModule, QStringLiteral("CheckMP3FileExistense"), [&] {
        // Else the window would read as a catalogue with no missing file.
        QByteArray catalogue = readCatalogueOrTell(this, QStringLiteral("checkFailureBox"), QStringLiteral("check"));
        CatalogueCheckWalk walk(std::move(catalogue));
        QElapsedTimer sinceYield;
        sinceYield.start();
        while (true) {
            // A return here leaves walked false; the code after the trap then sees the cancel flag
            // and closes the window.
            if (m_cancelRequested || ProgramEnding()) return;
            // A few lines at a time, then the window gets its turn.
            const bool done = walk.step(64);
            // The list is repainted only when the count of missing lines changed, not on every
            // batch.
            if (walk.missing().size() != m_missing.size()) {
                m_missing = walk.missing();
                m_scroll->setMaximum(qMax(0, int(m_missing.size()) - ResultGrid::kRows));
                PopulateList();
            }
            if (done) {
                m_progress[0]->setText(checkProgressText(walk.lineNumber(), walk.currentPath()));
                break;
            }
            if (sinceYield.elapsed() >= m_yieldEveryMs) {
                m_progress[0]->setText(checkProgressText(walk.lineNumber(), walk.currentPath()));
                QCoreApplication::processEvents();
                if (!self) return;
                sinceYield.restart();
            }
        }
        skipped = walk.skipped();
        if (skipped > 0) {
            QStringList numbers;
            for (qint64 n : walk.firstSkippedLines()) numbers << QString::number(n);
            LogError(kModule, QStringLiteral("CheckMP3FileExistense"), ErrSubscriptOutOfRange,
                     QStringLiteral("%1 catalogue line(s) without a file path were skipped: line %2%3")
                         .arg(skipped)
                         .arg(numbers.join(QStringLiteral(", ")))
                         .arg(skipped > numbers.size() ? QStringLiteral(", ...") : QString()));
        }
        walked = true;
    });
    if (!self) return;
    // The flag must be cleared before reject below, or reject would only set the cancel flag again
    // and the window would never close.
    m_checkRunning = false;
    if (m_cancelRequested || ProgramEnding()) {
        // The walk has stopped; now the window goes.
        reject();
        return;
    }
    if (!walked) return;  // logged; the window stays with what it found
    m_scroll->setEnabled(true);
    if (!m_missing.isEmpty()) m_buttons[0]->show();
    // The summary is appended to the fixed caption, once per completed walk.
    m_progress[1]->setText(m_progress[1]->text() + checkSummaryText(m_missing.size(), skipped));
}

void CatalogueCheckWindow::reject() {
    if (m_checkRunning) {
        // The walk sees this flag at its next batch or yield and then calls reject itself.
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

void CatalogueCheckWindow::PopulateList() {
    trapped(kModule, QStringLiteral("PopulateList"), [&] {
        const int first = m_scroll->value();
        for (int r = 1; r <= ResultGrid::kRows; ++r) {
            // The row index is 1-based. With the bar at 3, row 1 shows m_missing[3]; rows past the
            // end of the list are cleared.
            const int k = first + r - 1;
            if (k >= m_missing.size()) {
                m_grid->clearRow(r);
                continue;
            }
            m_grid->fillRow(r, QString::fromUtf8(m_missing[k]));
        }
    });
}

void CatalogueCheckWindow::lblButton_Click(int index) {
    if (index == 0) {
        QString failure;
        trapped(kModule, QStringLiteral("lblButton_Click"), [&] {
            // Deleting is refused while the walk is running or when nothing is missing.
            if (m_checkRunning || m_missing.isEmpty()) return;
            int removed = 0;
            QString error;
            if (!deleteListedLines(catalogueFile(), m_missing, &removed, &error)) {
                failure = error.isEmpty() ? QStringLiteral("the catalogue could not be written") : error;
                // Raising makes the trap log the failure and skips accept, so the window stays
                // open; failure carries the message out of the lambda.
                velmora::raise(ErrPathFileAccess, error);
            }
            if (removed < m_missing.size())
                LogError(kModule, QStringLiteral("lblButton_Click"), ErrPathFileAccess,
                         QStringLiteral("%1 of %2 missing lines had changed since the check and were kept")
                             .arg(m_missing.size() - removed)
                             .arg(m_missing.size()));
            accept();
        });
        // Each refused click is told, in a box that opens once the click's
        // handler has returned; the list stays for another try.
        if (!failure.isEmpty())
            afterHandler(this, [this, failure] { tellDeleteFailure(failure); });
        return;
    }
    trapped(kModule, QStringLiteral("lblButton_MouseUp"), [&] {
        if (!m_checkRunning) {
            reject();
            return;
        }
        // The walk waits under this question; on Yes it stops and closes the window.
        if (m_ask(QStringLiteral("Are you sure you want to cancel?"), QStringLiteral("Velmora"))) {
            // The walk exits at its next check after this handler returns and then rejects the
            // window.
            m_cancelRequested = true;
        } else {
            raise();
            activateWindow();
        }
    });
}

void CatalogueCheckWindow::tellDeleteFailure(const QString& reason) {
    // The box of an earlier refusal gives way to this one.
    if (m_deleteNotice) m_deleteNotice->close();
    m_deleteNotice = showNotice(this, QStringLiteral("checkDeleteFailureBox"),
                                QStringLiteral("Nothing was deleted from the catalogue: %1").arg(reason));
}

bool CatalogueCheckWindow::eventFilter(QObject* watched, QEvent* e) {
    const int button = watched == m_buttons[0] ? 0 : watched == m_buttons[1] ? 1 : -1;
    if (e->type() == QEvent::MouseMove) {
        hover(button);
    } else if (button >= 0 && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        // A release outside the label, after pressing and dragging off it, is not a click.
        if (m_buttons[button]->rect().contains(me->position().toPoint())) {
            if (button == 0) lblButton_Click(0);
            else lblButton_Click(1);  // any mouse button
            // Returning true consumes the release, so the label does not also handle it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void CatalogueCheckWindow::hover(int button) {
    // A value of -1 matches no index, so both buttons turn white.
    for (int i = 0; i < 2; ++i) setTextColour(m_buttons[i], i == button ? colorFromBgr(0x0000FF) : Qt::white);
}

}  // namespace velmora
