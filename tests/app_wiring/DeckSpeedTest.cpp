// A deck's speed as a DJ drives it from the console: the speed method read from
// the settings, the fine-step buttons, and where the pitch stops.
#include <QDir>
#include <QTest>

#include "ConsoleFixture.h"
#include "common/ConsoleControls.h"
#include "common/Mouse.h"
#include "controls/HFader.h"
#include "decks/DeckDisplay.h"
#include "decks/Decks.h"
#include "decks/PitchControl.h"
#include "playlists/PlaylistModel.h"

namespace velmora::test {
namespace {

class DeckSpeedTest : public ConsoleTest {
protected:
    // A 6 s track whose catalogue line says 120 BPM.
    void addTrackAt120() {
        const QString line = addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
        catalogueLines.last() = SetRecordField(line, FieldBPM, QStringLiteral("120"));
        writeBytes(catalogueFile(), (catalogueLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }
    void storeSettings(const QByteArray& ini) {
        ASSERT_TRUE(QDir().mkpath(home.configPath() + QStringLiteral("/Velmora")));
        writeBytes(SettingsStore::filePath(), ini);
    }
    QString bpmLabel() const { return surface->decks()->display(0).lblBPM()->text(); }
    float deckPitch() const { return surface->decks()->context().decks[0].pitch; }
};

// "Speed=7" is neither pitch nor stretch: it is logged and the pitch method is
// used, so the "+" clicks reach the player, and the exit writes the method used.
TEST_F(DeckSpeedTest, AJunkSpeedMethodIsLoggedAndThePlusClicksReachThePlayer) {
    storeSettings("[GlobalParams]\nSpeed=7\n");
    addTrackAt120();
    start();
    EXPECT_TRUE(errorLog().contains(QStringLiteral("GlobalParams/Speed holds \"7\"; the default 0 is used")))
        << errorLog().toStdString();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));

    ImageButton* plus = test::consoleButton(*window, QStringLiteral("imgSpeedPlus"), 0);
    for (int click = 0; click < 20; ++click) QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(bpmLabel(), "BPM: 122.4");

    // What the PA plays: the track runs 2 % fast.
    QTest::mouseClick(test::consoleButton(*window, QStringLiteral("imgPlayButt"), 0), Qt::LeftButton);
    play(200);
    const qint64 from = engine->positionFrames(0);
    play(2000);
    const double speed = double(engine->positionFrames(0) - from) / (2.0 * 44100);
    EXPECT_NEAR(speed, 1.02, 0.004) << "the player plays at the speed the deck shows";

    program->requestClose();
    EXPECT_EQ(SettingsStore::read(QStringLiteral("GlobalParams"), QStringLiteral("Speed")), QStringLiteral("0"));
}

// Holding "+" (or "-") runs the pitch up to what the engine plays and no
// further: the first click back moves the BPM at once, and the knob rests at
// the end of its track.
TEST_F(DeckSpeedTest, HoldingASpeedButtonStopsAtWhatTheEnginePlays) {
    addTrackAt120();
    start();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));
    Decks* decks = surface->decks();
    HFader* knob = test::pitchFader(*window, 0);
    struct End {
        const char* held;
        const char* back;
        float pitch;
        const char* atEnd;
        const char* afterOneBack;
        double knobLeft;
    };
    const End ends[] = {
        {"imgSpeedPlus", "imgSpeedMinus", 100.0f, "BPM: 240", "BPM: 239.9", 85.0},
        {"imgSpeedMinus", "imgSpeedPlus", -90.0f, "BPM: 12", "BPM: 12.1", -95.0},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.held);
        // A new load puts the pitch back to 0.
        QTest::mouseClick(surface->playlists()->views()->songCell(0, 0), Qt::LeftButton);
        ASSERT_EQ(deckPitch(), 0.0f);
        ImageButton* held = test::consoleButton(*window, QString::fromLatin1(end.held), 0);
        // Held for five minutes: the repeat timer's ticks, stepped by hand.
        test::press(held);
        ASSERT_TRUE(decks->context().decks[0].tmrSpeed.isActive());
        for (int tick = 0; tick < 1200; ++tick) decks->pitch().tmrSpeed_Timer(0);
        test::release(held);
        EXPECT_EQ(deckPitch(), end.pitch);
        EXPECT_EQ(bpmLabel(), end.atEnd);
        EXPECT_EQ(knob->CurrPitch(), end.pitch);
        EXPECT_DOUBLE_EQ(knob->knobLeft(), end.knobLeft) << "the knob rests at the end of its track";
        if (end.pitch > 0) {
            const QImage shot = window->grab().toImage();
            EXPECT_TRUE(shot.save(test::picturePath(QStringLiteral("deck-pitch-at-the-top.png"))));
        }

        QTest::mouseClick(test::consoleButton(*window, QString::fromLatin1(end.back), 0), Qt::LeftButton);
        EXPECT_EQ(bpmLabel(), end.afterOneBack) << "the first click back is heard and shown";
    }
}

}  // namespace
}  // namespace velmora::test
