/*
 * Draws the start-up splash: the skin's picture scaled over the whole window, or a dark card with
 * the program's name when there is no picture, with the status label laid over either.
 */
#include "app/SplashWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "core/Units.h"

namespace velmora {

SplashWindow::SplashWindow(const QPixmap& picture)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::Tool), m_picture(picture) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(twipsToPixels(5400), twipsToPixels(4320));
    m_lblProc = new QLabel(this);
    m_lblProc->setObjectName(QStringLiteral("lblProc"));
    // In twips, like the window's size: the label's foot ends at 3720 + 255 = 3975 of the window's
    // 4320.
    m_lblProc->setGeometry(twipsRect(180, 3720, 5115, 255));
    m_lblProc->setAttribute(Qt::WA_TranslucentBackground);
    m_lblProc->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred in the screen's available area; with no primary screen, the window keeps its
        // default place.
        move(area.center() - rect().center());
    }
}

void SplashWindow::setStatus(const QString& text) { m_lblProc->setText(text); }
QString SplashWindow::status() const { return m_lblProc->text(); }

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_picture.isNull()) {
        p.drawPixmap(rect(), m_picture);
        return;
    }
    // Without the skin's picture: a plain dark card with the program's name.
    p.fillRect(rect(), QColor(20, 20, 20));
    p.setPen(QColor(100, 255, 255));
    QFont f = font();
    f.setPointSize(28);
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect().adjusted(0, 0, 0, -80), Qt::AlignCenter, QStringLiteral("Velmora"));
}

}  // namespace velmora
