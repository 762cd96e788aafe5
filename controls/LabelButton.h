#pragma once
#include <QLabel>

namespace velmora {

// A text label that acts as a button, an element of a named control array
// ("lblFileMenItem", index 0): menu items, menu-bar entries and dialog buttons.
// Its text colour is kept as &HBBGGRR so the hover colouring can read it back.
class LabelButton : public QLabel {
    Q_OBJECT
public:
    LabelButton(const QString& arrayName, int index, const QString& caption, QWidget* parent = nullptr);

    QString arrayName() const { return m_arrayName; }
    int index() const { return m_index; }
    // The label's Tag: the catalogue line a result or playlist row carries;
    // also readable as the property "Tag".
    QString tag() const { return property("Tag").toString(); }
    void setTag(const QString& tag) { setProperty("Tag", tag); }

    qint32 foreColor() const { return m_foreColor; }
    void setForeColor(qint32 bgr);
    bool italic() const { return font().italic(); }
    void setItalic(bool on);

signals:
    void mouseMoved(int buttons);
    void mousePressed(int button);
    void mouseReleased(int button);
    void clicked();

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString m_arrayName;
    int m_index;
    qint32 m_foreColor = 0;
    bool m_pressed = false;
};

}  // namespace velmora
