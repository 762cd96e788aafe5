#include "app/ConsoleSurface.h"

#include <QLabel>
#include <QTimer>

namespace velmora {

QLabel* ConsoleSurface::titleLabel() const {
    auto* self = const_cast<ConsoleSurface*>(this);
    QWidget* w = self->window();
    return w ? w->findChild<QLabel*>(QStringLiteral("lblTitle")) : nullptr;
}

void ConsoleSurface::SetTitleCaption(const QString& text) {
    if (QLabel* l = titleLabel()) l->setText(text);
}

QString ConsoleSurface::TitleCaption() const {
    const QLabel* l = titleLabel();
    return l ? l->text() : QString();
}

namespace {
// The position and length captions of both decks keep their state. The window
// names an element of a control array "<array>_<index>", so "lblTime_1" is
// element 1 of lblTime.
bool keepsItsEnabledState(const QString& objectName) {
    QString array = objectName;
    const int cut = array.lastIndexOf(QLatin1Char('_'));
    if (cut > 0) {
        bool numeric = false;
        array.mid(cut + 1).toInt(&numeric);
        if (numeric) array.truncate(cut);
    }
    return array == QLatin1String("lblTime") || array == QLatin1String("lblTimeRem");
}
}  // namespace

void ConsoleSurface::EnableControls(bool enabled) {
    QWidget* w = window();
    if (!w) return;
    for (QWidget* child : w->findChildren<QWidget*>()) {
        if (keepsItsEnabledState(child->objectName())) continue;
        child->setEnabled(enabled);
    }
}

BasicConsoleSurface::BasicConsoleSurface() : m_window(std::make_unique<QWidget>()) {
    m_window->setObjectName(QStringLiteral("frmMain"));
    m_window->setWindowTitle(QStringLiteral("Velmora"));
    m_window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_window->resize(1024, 740);
    m_window->setStyleSheet(QStringLiteral("QWidget#frmMain { background: rgb(20,20,20); }"));
    auto* title = new QLabel(m_window.get());
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setGeometry(8, 2, 800, 18);
    title->setStyleSheet(QStringLiteral("color: rgb(100,255,255);"));
}

BasicConsoleSurface::~BasicConsoleSurface() = default;

}  // namespace velmora
