#pragma once
#include <QAbstractSlider>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>

#include "controls/VEQFader.h"

namespace velmora::test {

// Where a widget lies in `window`'s coordinates.
inline QRect rectIn(const QWidget& window, const QWidget& w) {
    return QRect(w.mapTo(&window, QPoint(0, 0)), w.size());
}

// What is wrong with the captions of `window`, measured with the fonts this
// machine resolves them to: a label's text that does not fit its label (as the
// label lays it out, wrapping included), a push button's caption that does not
// fit inside the button's frame, and a label that lies over a slider. Hidden
// pages are measured too; empty and rich-text captions are passed over.
inline QStringList captionProblems(const QWidget& window) {
    QStringList problems;
    const QString where = window.objectName().isEmpty() ? QString::fromLatin1(window.metaObject()->className())
                                                        : window.objectName();
    auto name = [](const QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    auto fontText = [](const QFont& f) {
        return QStringLiteral("%1 %2px%3").arg(QFontInfo(f).family()).arg(QFontInfo(f).pixelSize()).arg(f.bold() ? " bold" : "");
    };
    QList<const QWidget*> sliders;
    for (const QWidget* w : window.findChildren<QWidget*>())
        if (!w->isHidden() && (qobject_cast<const VEQFader*>(w) || qobject_cast<const QAbstractSlider*>(w))) sliders << w;

    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty() || label->isHidden()) continue;
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            continue;
        const int m = label->margin();
        const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect needed = QFontMetrics(label->font()).boundingRect(room, flags, text);
        if (!room.contains(needed))
            problems << QStringLiteral("%1: \"%2\" needs %3x%4 px in %5 but its label %6 has %7x%8")
                            .arg(where, text)
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(fontText(label->font()), name(label))
                            .arg(room.width())
                            .arg(room.height());
        const QRect labelRect = rectIn(window, *label);
        for (const QWidget* slider : sliders)
            if (labelRect.intersects(rectIn(window, *slider)))
                problems << QStringLiteral("%1: the label %2 (\"%3\") lies over the slider %4").arg(where, name(label), text, name(slider));
    }

    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text().isEmpty() || button->isHidden()) continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QSize needed = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text());
        if (needed.width() > room.width() || needed.height() > room.height())
            problems << QStringLiteral("%1: the button %2's caption \"%3\" needs %4x%5 px in %6 but has %7x%8")
                            .arg(where, name(button), button->text())
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(fontText(button->font()))
                            .arg(room.width())
                            .arg(room.height());
    }
    return problems;
}

}  // namespace velmora::test
