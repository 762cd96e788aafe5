#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

namespace velmora {

// The skinned check box: a small dark square showing a red tick while selected,
// toggled by every click on the box. It carries a caller's Handle and a caption
// (stored, never drawn), which come back with SelectChange.
class CheckLabel : public QWidget {
    Q_OBJECT
public:
    explicit CheckLabel(QWidget* parent = nullptr);

    bool Selected() const { return m_selected; }
    void setSelected(bool NewValue);  // shows or hides the tick; raises no event

    QString Handle() const { return m_handle; }
    // Takes any value that converts to text; anything else raises a Failure to the caller.
    void setHandle(const QVariant& vNewValue);

    QString LabelCaption() const { return m_caption; }
    void setLabelCaption(const QString& vNewValue);

    // Marks the box green (true) or back to dark grey (false); the tick is unaffected.
    void Processed(bool Val);

    // Design-time values "Selected" (default true), "Caption" and "Handle"
    // (default empty); a value equal to its default is not written.
    void ReadProperties(const QVariantMap& stored);
    QVariantMap WriteProperties() const;

    // Where the box and the tick lie in the control, in pixels.
    static QRect boxRect();
    static QRect tickRect();

signals:
    // Raised by a click, after the toggle, with the control's fields.
    void SelectChange(const QString& Handle, const QString& Caption, bool Selected);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ToggleSelected();

    bool m_selected = true;
    QString m_handle;
    QString m_caption;
    QColor m_boxColour;
    Qt::MouseButtons m_pressedOnBox;  // buttons whose press landed on the box or the tick
};

}  // namespace velmora
