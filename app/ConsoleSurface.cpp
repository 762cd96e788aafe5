/*
 * Provides the default control enabling for any console and builds the bare console window: a
 * frameless dark frmMain with one title label whose caption the title calls set and read.
 */
#include "app/ConsoleSurface.h"

#include <QLabel>
#include <QTimer>

namespace velmora {

// Walks every descendant widget of the window, skipping those the subclass keeps; with no window
// nothing changes.
void ConsoleSurface::EnableControls(bool enabled) {
    QWidget* w = window();
    if (!w) return;
    const QList<QWidget*> kept = ControlsKeepingTheirState();
    for (QWidget* child : w->findChildren<QWidget*>()) {
        if (kept.contains(child)) continue;
        child->setEnabled(enabled);
    }
}

BasicConsoleSurface::BasicConsoleSurface() : m_window(std::make_unique<QWidget>()) {
    m_window->setObjectName(QStringLiteral("frmMain"));
    m_window->setWindowTitle(QStringLiteral("Velmora"));
    m_window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_window->resize(1024, 740);
    m_window->setStyleSheet(QStringLiteral("QWidget#frmMain { background: rgb(20,20,20); }"));
    // Parented to the window, so destroying m_window also deletes this label.
    m_title = new QLabel(m_window.get());
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_title->setGeometry(8, 2, 800, 18);
    m_title->setStyleSheet(QStringLiteral("color: rgb(100,255,255);"));
}

void BasicConsoleSurface::SetTitleCaption(const QString& text) { m_title->setText(text); }
QString BasicConsoleSurface::TitleCaption() const { return m_title->text(); }

BasicConsoleSurface::~BasicConsoleSurface() = default;

}  // namespace velmora
