/*
 * A one-digit display widget that holds a pointer to one of the skin's ready-made digit or segment
 * pictures and paints it stretched over its whole area. SetNumberValue, SetBitValue and
 * ReadProperties each choose a picture inside a trapped block, so a raise there ends the block
 * before m_shown changes. Only the current digit value is saved and restored; the picture shown is
 * not.
 */
#include "controls/DigitalNumeric.h"

#include <QPainter>

#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/QuotedInput.h"
#include "skin/digits/DigitArt.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("Digit");

QString outOfRange(int index) {
    return QStringLiteral("Subscript out of range (picture %1)").arg(index);
}
}  // namespace

DigitalNumeric::DigitalNumeric(QWidget* parent)
    : QWidget(parent), m_shown(&skin::digitPicture(skin::DigitInk::Red, 10)) {
    // A digit made without stored properties shows the dark red tile.
    resize(twipsToPixels(120), twipsToPixels(195));
    // paintEvent covers every pixel with the picture, so Qt can skip clearing the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DigitalNumeric::showDigit(qint32 col, int index, const char* procName) {
    trapped(kModule, QString::fromLatin1(procName), [&] {
        // Any other colour code returns quietly: nothing is raised and the picture stays.
        if (col != kBlue && col != kRed) return;
        if (index < 0 || index >= skin::kDigitPictureCount) velmora::raise(ErrSubscriptOutOfRange, outOfRange(index));
        m_shown = &skin::digitPicture(col == kBlue ? skin::DigitInk::Blue : skin::DigitInk::Red, index);
        update();
    });
}

void DigitalNumeric::SetNumberValue(qint32 Col, qint16 No) {
    // Stored before showDigit checks anything, so a bad colour or index still changes CurrDigit.
    m_currDigit = No;
    showDigit(Col, No, "SetNumberValue");
}

void DigitalNumeric::SetNumberValue(qint32 Col, const QString& No) {
    bool ok = false;
    // Surrounding spaces are ignored, so " 7 " gives 7; "x", or 40000 (outside the 16-bit range),
    // raises a type mismatch instead and leaves both the digit and the picture unchanged.
    const int value = No.trimmed().toInt(&ok);
    if (!ok || value < -32768 || value > 32767) {
        trapped(kModule, QStringLiteral("SetNumberValue"),
                [&] { velmora::raise(ErrTypeMismatch, QStringLiteral("Type mismatch (digit text %1)").arg(quotedInput(No))); });
        return;
    }
    SetNumberValue(Col, static_cast<qint16>(value));
}

void DigitalNumeric::SetBitValue(qint32 Col, qint16 No) {
    trapped(kModule, QStringLiteral("SetBitValue"), [&] {
        if (Col != kBlue && Col != kRed) return;
        if (No < 0 || No >= skin::kSegmentPictureCount) velmora::raise(ErrSubscriptOutOfRange, outOfRange(No));
        m_shown = &skin::segmentPicture(Col == kBlue ? skin::DigitInk::Blue : skin::DigitInk::Red, No);
        update();
    });
}

void DigitalNumeric::ReadProperties(const QVariantMap& stored) {
    bool ok = true;
    // A missing key reads as 0.
    const int value = stored.value(QStringLiteral("CurrDigit"), 0).toInt(&ok);
    if (!ok || value < -32768 || value > 32767) {
        trapped(kModule, QStringLiteral("UserControl_ReadProperties"),
                [&] { velmora::raise(ErrTypeMismatch, QStringLiteral("Stored CurrDigit is not a 16-bit number")); });
        return;
    }
    m_currDigit = static_cast<qint16>(value);
    // Loading always uses the blue set.
    showDigit(kBlue, m_currDigit, "UserControl_ReadProperties");
}

QVariantMap DigitalNumeric::WriteProperties() const {
    // Written even when it is 0: the property has no default.
    return {{QStringLiteral("CurrDigit"), static_cast<int>(m_currDigit)}};
}

void DigitalNumeric::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The picture is stretched over the whole control, whatever its size.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), *m_shown);
}

}  // namespace velmora
