// A deck's speed as a DJ drives it from the console: the speed method read from
// the settings and the fine-step buttons.
#include <QDir>
#include <QTest>

#include "ConsoleFixture.h"
#include "common/ConsoleControls.h"
#include "decks/DeckDisplay.h"
#include "decks/Decks.h"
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

}  // namespace
}  // namespace velmora::test
