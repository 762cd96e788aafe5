#pragma once
#include <QCursor>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace velmora {

// The console window's skin: every picture set its image buttons copy from, the
// splash picture, the window icon and the two custom pointers. All of it is our
// own artwork, painted with QPainter the first time the skin is asked for.
//
// A set is addressed by its name ("imgButtImg", "imgMin", ...) and indexed as the
// buttons use it: as a rule 0 normal, 1 hover, 2 pressed or selected; the
// exceptions (idle/armed, unlit/lit, off/lit/refusal flash, per-deck blocks) keep
// their own order. Elements that no button shows still exist at their size.
class ConsoleSkin {
public:
    // The one skin of the process; needs a QGuiApplication.
    static const ConsoleSkin& instance();

    // The named set; an empty vector for a name that is not a set.
    const QVector<QPixmap>& set(const QString& name) const;
    // One picture of a set; a null pixmap when the name or index is out of range.
    QPixmap picture(const QString& name, int index) const;
    QStringList setNames() const { return m_order; }

    QPixmap splash() const { return m_splash; }          // 360 x 288
    QPixmap windowIcon() const { return m_icon; }        // 32 x 32
    QPixmap handCursorPicture() const { return m_hand; } // 32 x 32, the pointer of menu and label buttons
    QCursor handCursor() const { return QCursor(m_hand, 9, 2); }
    // The pointer of the jingle editor's apply mode (element 0 of "imgApplyJingIcon").
    QCursor applyJingleCursor() const;

private:
    ConsoleSkin();
    void add(const QString& name, QVector<QPixmap> pictures);

    QHash<QString, QVector<QPixmap>> m_sets;
    QStringList m_order;
    QPixmap m_splash, m_icon, m_hand;
};

}  // namespace velmora
