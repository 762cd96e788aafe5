// Both decks playing on the console: the wave meters lit by the level reports,
// deck 1 showing its spectrum and deck 2 its oscilloscope; the console is saved
// as a picture beside the test program.
#include <QImage>
#include <QScrollBar>

#include "common/ConsoleControls.h"
#include "ConsoleFixture.h"
#include "controls/ImageButton.h"
#include "controls/VEQFader.h"
#include "controls/VUMeter.h"
#include "decks/DeckDisplay.h"
#include "decks/DeckTransport.h"
#include "decks/Decks.h"

namespace velmora::test {
namespace {

TEST_F(ConsoleTest, BothDecksPlayingWithMetersAndViewsScreenshot) {
    const QString a = addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann Artist"), 440);
    const QString b = addTrack(QStringLiteral("TRKID2"), QStringLiteral("Bravo Sine"), QStringLiteral("Bob Artist"), 3000);
    start();
    Decks* decks = surface->decks();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    decks->loadRecord(0, a);
    decks->loadRecord(1, b);
    // Deck 1 with a shaped EQ, deck 2 switched to its oscilloscope.
    const qint16 shape[10] = {40, 60, 20, 0, -30, -60, -20, 10, 50, 80};
    for (int band = 1; band <= 10; ++band) test::eqFader(*window, 0, band)->setCurrGain(shape[band - 1]);
    QTest::mouseClick(test::consoleButton(*window, QStringLiteral("imgEQDisp"), 1), Qt::LeftButton);
    ASSERT_TRUE(window->oscilloscopeShown(1));
    // The meters' gain bars raised most of the way, as for a quiet room.
    // Eleven clicks on each bar's top arrow.
    for (int d = 0; d < 2; ++d)
        for (int click = 0; click < 11; ++click) decks->display(d).VScroll2()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    for (int d = 0; d < 2; ++d) ASSERT_EQ(decks->display(d).meterGain(), 55);
    decks->transport().imgPlayButt_Click(0);
    decks->transport().imgPlayButt_Click(1);
    play(800);

    for (int d = 0; d < 2; ++d) {
        EXPECT_GT(decks->display(d).VUWaveLevelL()->drawnLevel(), 55) << "deck " << d + 1 << "'s meters are lit";
        EXPECT_GT(decks->display(d).VUWaveLevelR()->drawnLevel(), 55) << "deck " << d + 1;
        QWidget* view = window->viewBox(d);
        EXPECT_TRUE(runUntil([&] { return litPixels(view) > 50; })) << "deck " << d + 1 << "'s view draws";
    }
    EXPECT_EQ(test::consoleButton(*window, QStringLiteral("imgEQDisp"), 0)->pictureSet(), "imgOsc");

    const QImage shot = window->grab().toImage();
    const QString path = picturePath(QStringLiteral("decks-playing-meters-and-views.png"));
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

}  // namespace
}  // namespace velmora::test
