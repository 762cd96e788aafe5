// The deck's view box on the EQ panel: start-up attaches both views of each
// deck to it, with the spectrum shown, and a playing deck draws into it.
#include <QImage>

#include "ConsoleFixture.h"

namespace velmora::test {
namespace {

TEST_F(ConsoleTest, PlayingDeckDrawsItsSpectrumIntoItsViewBox) {
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann Artist"), 440);
    start();
    QWidget* box0 = window->viewBox(0);
    QWidget* box1 = window->viewBox(1);
    ASSERT_TRUE(box0 && box1);
    EXPECT_EQ(box0->parentWidget(), window->eqPanel());
    EXPECT_EQ(box0->size(), QSize(172, 82));
    ASSERT_FALSE(box0->findChildren<QWidget*>().isEmpty()) << "the views are attached to the box";
    EXPECT_EQ(litPixels(box0), 0) << "nothing drawn while the deck is idle";

    ASSERT_TRUE(engine->LoadSound(0, home.file(QStringLiteral("TRKID1.mp3"))));
    engine->SetVolume(0, 100);
    engine->PlaySound(0);
    play(800);
    EXPECT_TRUE(runUntil([&] { return litPixels(box0) > 50; })) << "the spectrum of the playing deck";
    EXPECT_EQ(litPixels(box1), 0) << "deck 2 is idle";
}

}  // namespace
}  // namespace velmora::test
