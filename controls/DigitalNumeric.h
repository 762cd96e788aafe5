#pragma once
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <QWidget>

namespace velmora {

// One seven-segment digit shown as a picture stretched over the whole control.
// It draws nothing itself: it shows one of the skin's ready-made digit pictures
// (blue or red set, 0..9 and a blank) or single-segment pictures.
class DigitalNumeric : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBlue = 1;
    static constexpr int kRed = 2;

    explicit DigitalNumeric(QWidget* parent = nullptr);

    // Stores No as the current digit, then shows digit picture No of the blue
    // set (Col 1) or the red set (Col 2); any other Col leaves the picture. An
    // index outside 0..10 is logged and leaves the picture as it was.
    void SetNumberValue(qint32 Col, qint16 No);
    // The same with a one-character digit text ("7"), as the deck clock passes it.
    void SetNumberValue(qint32 Col, const QString& No);
    // Shows single-segment picture No (0..7) in blue (Col 1) or red (Col 2).
    void SetBitValue(qint32 Col, qint16 No);

    qint16 CurrDigit() const { return m_currDigit; }

    // Design-time values: "CurrDigit" (default 0). Loading shows the blue digit.
    void ReadProperties(const QVariantMap& stored);
    QVariantMap WriteProperties() const;

    // The picture shown now, before stretching (for the console's display test).
    const QImage& ShownPicture() const { return *m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showDigit(qint32 col, int index, const char* procName);

    qint16 m_currDigit = 0;
    const QImage* m_shown;
};

}  // namespace velmora
