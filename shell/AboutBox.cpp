/*
 * Provides the About dialog and two helpers run from the pop-up menus: starting a
 * system-information program and opening the local help page. The dialog has a fixed size, and its
 * labels and buttons are placed in twips over a gradient panel created first and lowered behind
 * them. Each showEvent centres the dialog on its owner and repaints the background and the two
 * separator lines. The System Info button defers StartSysInfo through afterHandler, so its modal
 * notice opens after the click handler has returned.
 */
#include "shell/AboutBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include "core/AfterHandler.h"
#include "core/ErrorLog.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "shell/PlaceTwips.h"
#include "core/files/DataFolder.h"
#include "skin/console/SkinRoutines.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {

namespace {

// The translucent background lets the gradient panel behind show through the label.
QLabel* whiteLabel(QWidget* parent, const QString& name, const QString& text, double points, bool bold) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

void showNotice(const QString& text) {
    // Fallback notice: a modal box over the active window, titled with the application name.
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}
}  // namespace

QString versionText() {
    // Example: version numbers 2, 0 and 5 give "Version 2.0.5".
    return QStringLiteral("Version %1.%2.%3").arg(VELMORA_VERSION_MAJOR).arg(VELMORA_VERSION_MINOR).arg(VELMORA_VERSION_PATCH);
}

const QStringList& systemInfoPrograms() {
    // Desktop system-information viewers first, then the desktops' system monitors.
    static const QStringList programs{QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"),
                                      QStringLiteral("kinfocenter"), QStringLiteral("gnome-system-monitor"),
                                      QStringLiteral("mate-system-monitor"), QStringLiteral("xfce4-taskmanager")};
    return programs;
}

QString StartSysInfo(const std::function<void(const QString&)>& notice) {
    QString started;
    // Every failure, the start included, ends in the same notice and is not logged.
    try {
        // The list order is the priority; the search ends at the first program found on the path.
        for (const QString& name : systemInfoPrograms()) {
            const QString path = QStandardPaths::findExecutable(name);
            if (path.isEmpty()) continue;
            // The loop breaks even when the start fails, so a found program that does not start
            // leaves the result empty and no later program is tried.
            if (QProcess::startDetached(path, {})) started = path;
            break;
        }
    } catch (...) {
        // An exception counts as a failed start, so the notice below is still shown.
        started.clear();
    }
    // An empty notice callback falls back to the local message box.
    if (started.isEmpty()) (notice ? notice : showNotice)(kSysInfoUnavailable);
    return started;
}

bool OpenHelpPage() {
    bool opened = false;
    trapped(QStringLiteral("frmPopUpMenus"), QStringLiteral("lblHelp_Click"), [&] {
        const QString page = helpFolder() + QStringLiteral("/default.htm");
        if (!QFileInfo(page).isFile()) {
            LogError(QStringLiteral("frmPopUpMenus"), QStringLiteral("lblHelp_Click"), ErrFileNotFound,
                     QStringLiteral("No help page at %1").arg(page));
            return;
        }
        // openUrl returns false when no program handles the local file; the result is still false
        // after any trapped failure.
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(page));
        if (!opened)
            LogError(QStringLiteral("frmPopUpMenus"), QStringLiteral("lblHelp_Click"), ErrFileNotFound,
                     QStringLiteral("No program opens the help page %1").arg(page));
    });
    return opened;
}

AboutBox::AboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Trenholt Velmora"));
    // The dialog deletes itself on close, so the click lambda below copies m_notice instead of
    // reading it through this later.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    // The 5730 by 2205 twip design size, fixed in pixels.
    setFixedSize(twipsToPixels(5730), twipsToPixels(2205));
    trapped(QStringLiteral("frmAbout"), QStringLiteral("Form_Load"), [&] {
        // The grey gradient lies on a panel behind every control.
        m_back = new PaintedPanel(this);
        m_back->setGeometry(rect());
        // Lowered so the labels and buttons created after it stay on top.
        m_back->lower();

        placeTwips(whiteLabel(this, QStringLiteral("lblTitle"), QStringLiteral("Trenholt Velmora"), 12, true), 570, 120,
                   3885, 480);
        m_version = whiteLabel(this, QStringLiteral("lblVersion"), versionText(), 9.75, true);
        placeTwips(m_version, 570, 660, 3885, 225);
        m_disclaimer = whiteLabel(
            this, QStringLiteral("lblDisclaimer"),
            QStringLiteral("Free software under the GNU General Public License, version 3 or any later version. "
                           "It comes with ABSOLUTELY NO WARRANTY, to the extent permitted by law."),
            8.25, false);
        m_disclaimer->setWordWrap(true);
        placeTwips(m_disclaimer, 195, 1140, 3870, 1125);

        m_ok = new QPushButton(QStringLiteral("OK"), this);
        m_ok->setObjectName(QStringLiteral("cmdOK"));
        placeTwips(m_ok, 4185, 1245, 1260, 345);
        // Enter presses OK.
        m_ok->setDefault(true);
        m_sysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
        m_sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
        placeTwips(m_sysInfo, 4200, 1695, 1245, 345);
        // The buttons' captions in a small dialog font: at the desktop's larger
        // default, "System Info..." would not fit its button.
        for (QPushButton* b : {m_ok, m_sysInfo}) {
            QFont f(QStringLiteral("MS Sans Serif"));
            f.setPointSizeF(8.25);
            b->setFont(f);
        }
        connect(m_ok, &QPushButton::clicked, this, [this] { close(); });
        // Its notice, a modal box, waits for the click to return; it takes its own
        // copy of the notice, as the About box may close while the notice shows.
        connect(m_sysInfo, &QPushButton::clicked, this,
                [this] { afterHandler(this, [notice = m_notice] { StartSysInfo(notice); }); });
    });
}

void AboutBox::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Example: an owner centred at (800, 450) and a dialog whose rect centre is (190, 73) give a
    // top-left of (610, 377).
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    // The gradient is repainted at each show, before the lines are drawn over it.
    ColorBackground(*m_back);
    // The two separator lines under the version, white over grey.
    m_back->canvas().line(30, 1080, 5594, 1080, colorFromBgr(0x808080));
    // Drawn second on the same row, so from 45 to 5594 twips the white lies over the grey line.
    m_back->canvas().line(45, 1080, 5594, 1080, Qt::white);
    // Without this the panel would keep showing its previous canvas.
    m_back->canvasChanged();
}

}  // namespace velmora
