#pragma once
// The console's controls as a test reaches them: by the object name each area
// gives its controls ("<array>_<index>", as "imgPlayButt_1"). The areas hold
// their controls as typed members; a test that has only the window finds them
// here.
#include <gtest/gtest.h>

#include <QLabel>
#include <QString>
#include <QWidget>

#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/VEQFader.h"
#include "controls/VFader.h"
#include "controls/VUMeter.h"
#include "core/Units.h"
#include "controls/ImageButton.h"

namespace velmora::test {

template <class T>
T* consoleChild(const QWidget& window, const QString& objectName) {
    return window.findChild<T*>(objectName);
}

// Element `index` of a control array: an image button ("imgPlayButt", 0), a
// panel ("picBPMTap", 1) or a caption ("lblDeckA", 2).
inline ImageButton* consoleButton(const QWidget& window, const QString& name, int index = 0) {
    return consoleChild<ImageButton>(window, QStringLiteral("%1_%2").arg(name).arg(index));
}
inline QWidget* consolePanel(const QWidget& window, const QString& name, int index = 0) {
    return consoleChild<QWidget>(window, QStringLiteral("%1_%2").arg(name).arg(index));
}
inline QLabel* consoleCaption(const QWidget& window, const QString& name, int index = 0) {
    return consoleChild<QLabel>(window, QStringLiteral("%1_%2").arg(name).arg(index));
}

// The decks' and the mixer's faders and meters.
inline VFader* channelFader(const QWidget& window, int deck) {
    return consoleChild<VFader>(window, QStringLiteral("VFader1_%1").arg(deck));
}
inline HFader* pitchFader(const QWidget& window, int deck) {
    return consoleChild<HFader>(window, QStringLiteral("Pitch_%1").arg(deck));
}
inline HFader* masterVolume(const QWidget& window) { return consoleChild<HFader>(window, QStringLiteral("MstrVol")); }
inline HFader* monitorVolume(const QWidget& window) { return consoleChild<HFader>(window, QStringLiteral("MonVol")); }
inline DualHFader* crossFader(const QWidget& window) { return consoleChild<DualHFader>(window, QStringLiteral("DualHFader1")); }
inline VUMeter* volumeMeter(const QWidget& window, int deck) {
    return consoleChild<VUMeter>(window, QStringLiteral("VUVol_%1").arg(deck));
}
// Deck 0's equaliser faders are the left bank, deck 1's the right; bands 1..10.
inline VEQFader* eqFader(const QWidget& window, int deck, int band) {
    return consoleChild<VEQFader>(window, QStringLiteral("VEQFader%1_%2").arg(deck == 0 ? QLatin1Char('L') : QLatin1Char('R')).arg(band));
}

// An image button's design place (twips) and normal picture, for a table of them.
struct ButtonLook {
    ImageButton* button;
    const char* name;
    int left, top;
    const char* set;
    int picture;
};

// The button lies at its place in its normal picture, sized to it.
inline void expectButtonLook(const ButtonLook& b) {
    SCOPED_TRACE(b.name);
    ASSERT_NE(b.button, nullptr);
    EXPECT_EQ(b.button->pos(), QPoint(twipsToPixels(b.left), twipsToPixels(b.top)));
    EXPECT_EQ(b.button->pictureSet(), QString::fromLatin1(b.set));
    EXPECT_EQ(b.button->pictureIndex(), b.picture);
    EXPECT_EQ(b.button->size(), b.button->picture().size());
}

}  // namespace velmora::test
