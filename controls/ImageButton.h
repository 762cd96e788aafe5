#pragma once
#include <QPixmap>
#include <QString>
#include <QWidget>

class QMouseEvent;

namespace velmora {

// The mouse-button mask as the console's handlers read it: 1 left, 2 right,
// 4 middle, added together when several are held; 0 for none.
int buttonMask(Qt::MouseButtons buttons);
int buttonMask(Qt::MouseButton button);

// An image button of the console: it shows one picture of a skin set, takes the
// picture's size unless it stretches, and reports presses, moves (with or
// without a button held) and releases. It never reports the pointer leaving:
// the surrounding areas reset it on their own pointer moves.
class ImageButton : public QWidget {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr, const QString& name = QString(), int index = -1);

    // Shows element `index` of the skin set `setName`; an unknown set or index
    // shows nothing and keeps the size.
    void showPicture(const QString& setName, int index);
    void setPicture(const QPixmap& picture);
    QString pictureSet() const { return m_set; }
    int pictureIndex() const { return m_index; }
    QPixmap picture() const { return m_picture; }

    // A stretching button keeps its own size and scales its picture into it.
    void setStretch(bool stretch);

    int index() const { return m_arrayIndex; }

signals:
    void mouseDown(int button, int shift, QPoint pos);
    void mouseMove(int buttons, int shift, QPoint pos);
    void mouseUp(int button, int shift, QPoint pos);
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPixmap m_picture;
    QString m_set;
    int m_index = -1;
    int m_arrayIndex;
    bool m_stretch = false;
    bool m_pressedInside = false;
};

}  // namespace velmora
