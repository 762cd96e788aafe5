/*
 * The skinned check box's behaviour: it sizes itself in twips, paints a filled, bevelled box and,
 * while selected, the tick picture over it. A press of a button on the box and the later release
 * of that same button toggle the selection and emit SelectChange. Stored properties go through a
 * map that leaves out default values. Work that may fail runs inside trapped, under the module
 * name "CheckLabel".
 */
#include "controls/CheckLabel.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/Trap.h"
#include "core/Units.h"
#include "skin/marks/MarkArt.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("CheckLabel");
constexpr qint32 kBoxGrey = 0x404040;
constexpr qint32 kBoxProcessed = 0x00FF00;
}  // namespace

CheckLabel::CheckLabel(QWidget* parent) : QWidget(parent) {
    // The box lies from 50 to 275 twips across and down, inside this 285 by 315 twips control.
    resize(twipsToPixels(285), twipsToPixels(315));
    trapped(kModule, QStringLiteral("UserControl_Initialize"), [&] { m_boxColour = colorFromBgr(kBoxGrey); });
}

QRect CheckLabel::boxRect() { return twipsRect(50, 50, 225, 225); }
QRect CheckLabel::tickRect() { return twipsRect(70, 70, 180, 165); }

void CheckLabel::setSelected(bool NewValue) {
    // An unchanged value returns early and schedules no repaint.
    if (m_selected == NewValue) return;
    m_selected = NewValue;
    update();
}

void CheckLabel::setHandle(const QVariant& vNewValue) {
    // A value that cannot convert raises ErrTypeMismatch before the assignment, so the old handle
    // stays.
    if (!vNewValue.canConvert<QString>())
        velmora::raise(ErrTypeMismatch, QStringLiteral("Type mismatch: a %1 is not text").arg(QString::fromLatin1(vNewValue.typeName())));
    m_handle = vNewValue.toString();
}

void CheckLabel::setLabelCaption(const QString& vNewValue) { m_caption = vNewValue; }

void CheckLabel::Processed(bool Val) {
    trapped(kModule, QStringLiteral("Processed"), [&] {
        m_boxColour = colorFromBgr(Val ? kBoxProcessed : kBoxGrey);
        update();
    });
}

void CheckLabel::ReadProperties(const QVariantMap& stored) {
    trapped(kModule, QStringLiteral("UserControl_ReadProperties"), [&] {
        // A missing "Selected" reads as true, the value WriteProperties leaves out, so a written
        // map reads back to the same state.
        const QVariant selected = stored.value(QStringLiteral("Selected"), true);
        if (!selected.canConvert<bool>()) velmora::raise(ErrTypeMismatch, QStringLiteral("Stored Selected is not a Boolean"));
        m_selected = selected.toBool();
        m_caption = stored.value(QStringLiteral("Caption")).toString();
        m_handle = stored.value(QStringLiteral("Handle")).toString();
        update();
    });
}

QVariantMap CheckLabel::WriteProperties() const {
    QVariantMap out;
    // Only values that differ from their read defaults are written.
    if (!m_selected) out.insert(QStringLiteral("Selected"), false);
    if (!m_caption.isEmpty()) out.insert(QStringLiteral("Caption"), m_caption);
    if (!m_handle.isEmpty()) out.insert(QStringLiteral("Handle"), m_handle);
    return out;
}

void CheckLabel::ToggleSelected() {
    trapped(kModule, QStringLiteral("ToggleSelected"), [&] {
        m_selected = !m_selected;
        update();
        // Emitted after the toggle, so receivers get the new Selected value.
        emit SelectChange(m_handle, m_caption, m_selected);
    });
}

void CheckLabel::mousePressEvent(QMouseEvent* event) {
    // The tick lies inside the box, so a press on either lands in the box.
    if (boxRect().contains(event->position().toPoint())) m_pressedOnBox |= event->button();
}

void CheckLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The release toggles wherever the pointer is now, as long as the press was on the box.
    if (!(m_pressedOnBox & event->button())) return;
    // Clearing the button's bit means a further release without a new press on the box does not
    // toggle again.
    m_pressedOnBox &= ~event->button();
    ToggleSelected();
}

void CheckLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect box = boxRect();
    // The fill comes first so the bevel lines and the tick are drawn over it.
    p.fillRect(box, m_boxColour);
    // A bevel: a dark edge above and left, a light one below and right.
    p.setPen(QColor(20, 20, 20));
    p.drawLine(box.topLeft(), box.topRight());
    p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(QColor(120, 120, 120));
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomRight());
    if (m_selected) p.drawImage(tickRect(), skin::checkTickPicture());
}

}  // namespace velmora
