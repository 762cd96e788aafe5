// The console's display self-test at the first activation, the position labels'
// colour after it, the wave-level meters' set-up from the settings and the idle
// pictures the areas give the buttons they place on the console.
#include <QImage>

#include "common/ConsoleControls.h"
#include "AppFixture.h"
#include "app/wiring/ShellConsoleSurface.h"
#include "controls/DigitalNumeric.h"
#include "controls/ImageButton.h"
#include "controls/ProgMeter.h"
#include "controls/VUMeter.h"
#include "core/Units.h"
#include "decks/DeckDisplay.h"
#include "decks/Decks.h"
#include "shell/ConsoleWindow.h"

namespace velmora::test {
namespace {

// What one deck's displays show at one moment.
struct DeckShot {
    QList<int> digits;  // the thirteen digits, position row then length row
    qint32 progress = -1;
    int litL = 0, litR = 0;  // pixels of the wave meters in their low-zone colour
    bool operator==(const DeckShot&) const = default;
};

int pixelsOf(VUMeter* m, const QColor& c) {
    const QImage img = m->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += QColor(img.pixel(x, y)) == c;
    return n;
}

DeckShot snapshot(DeckDisplay& show) {
    DeckShot s;
    for (int i = 0; i < 7; ++i) s.digits << show.positionDigit(i)->CurrDigit();
    for (int i = 0; i < 6; ++i) s.digits << show.lengthDigit(i)->CurrDigit();
    s.progress = show.progMeter()->LastDrawnLevel();
    const QColor low = colorFromBgr(gVUMeterSettings.LowColor);
    s.litL = pixelsOf(show.VUWaveLevelL(), low);
    s.litR = pixelsOf(show.VUWaveLevelR(), low);
    return s;
}

QList<int> all(int digit) { return QList<int>(13, digit); }

class DisplaySelfTest : public AppTest {
protected:
    // Starts the program on the shell's console; every 250 ms pause of the
    // start-up takes a picture of both decks.
    void startOnShell() {
        ProgramServices s = services();
        s.createConsole = [this] {
            auto c = std::make_unique<ShellConsoleSurface>();
            surface = c.get();
            return std::unique_ptr<ConsoleSurface>(std::move(c));
        };
        s.pause = [this](int ms) {
            if (ms != 250 || !surface || !surface->decks()) return;
            shots.push_back({snapshot(surface->decks()->display(0)), snapshot(surface->decks()->display(1))});
            // A position label left lit (as a hover over the progress meter
            // leaves it) goes dim again after the test.
            for (int d = 0; d < 2; ++d) surface->decks()->display(d).lblSetPos()->setForeColor(0xFFFFFF);
        };
        program = std::make_unique<Program>(QStringList{}, s);
        program->Main();
        runUntil([&] { return program->ended() || program->firstActivationDone(); });
        ASSERT_TRUE(program->firstActivationDone());
    }

    ShellConsoleSurface* surface = nullptr;
    std::vector<std::array<DeckShot, 2>> shots;
};

TEST_F(DisplaySelfTest, LightsEachDeckInTurnThenBlanksIt) {
    TempHome home;
    writeBytes(home.file("Catalogs/Genres.gnr"), "0\xC2\xA6\xC2\xB2\xC2\xA6" "Blues\r\n");
    startOnShell();
    // The pause before the test, then one while each deck is lit.
    ASSERT_EQ(shots.size(), 3u);
    const DeckShot& before = shots[0][0];
    EXPECT_EQ(before.progress, 0);
    EXPECT_EQ(before.litL, 0);
    EXPECT_EQ(before.litR, 0);

    for (int deck = 0; deck < 2; ++deck) {
        SCOPED_TRACE(deck);
        const DeckShot& lit = shots[size_t(deck + 1)][size_t(deck)];
        EXPECT_EQ(lit.digits, all(8));
        EXPECT_EQ(lit.progress, 10000);
        EXPECT_GT(lit.litL, 0) << "the left meter shows the full level";
        EXPECT_GT(lit.litR, 0) << "the right meter shows the full level";
        // The other deck is not lit meanwhile.
        const DeckShot& other = shots[size_t(deck + 1)][size_t(1 - deck)];
        EXPECT_NE(other.digits, all(8));
        EXPECT_EQ(other.litL, 0);

        // After the start-up: blank digits, meters wiped at once, empty progress meter.
        DeckDisplay& show = surface->decks()->display(deck);
        const DeckShot after = snapshot(show);
        EXPECT_EQ(after.digits, all(10));
        EXPECT_EQ(after.progress, 0);
        EXPECT_EQ(after.litL, 0);
        EXPECT_EQ(after.litR, 0);
        EXPECT_FALSE(show.VUWaveLevelL()->blindTimerActive());
        EXPECT_FALSE(show.VUWaveLevelR()->blindTimerActive());
        // The position label is dim, its picture too.
        EXPECT_EQ(show.lblSetPos()->foreColor(), 0x352900);
        EXPECT_EQ(show.lblSetPos()->palette().color(QPalette::WindowText), QColor(0, 41, 53));
    }
}

// Enabling or disabling the console passes over the decks' position and
// remaining-time captions and leaves them their own state (a caption inside a
// disabled panel still shows disabled, as its panel does).
TEST_F(DisplaySelfTest, EnablingTheConsolePassesOverTheTimeCaptionsOfBothDecksOnly) {
    TempHome home;
    startOnShell();
    const auto ownState = [](QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); };
    for (int deck = 0; deck < 2; ++deck) surface->decks()->display(deck).lblTime()->setEnabled(false);
    surface->EnableControls(true);
    for (int deck = 0; deck < 2; ++deck) {
        SCOPED_TRACE(deck);
        DeckDisplay& show = surface->decks()->display(deck);
        EXPECT_FALSE(ownState(show.lblTime()));
        EXPECT_TRUE(ownState(show.lblTimeRem()));
        EXPECT_TRUE(show.imgPlay()->isEnabled());
    }
    surface->EnableControls(false);
    for (int deck = 0; deck < 2; ++deck) {
        SCOPED_TRACE(deck);
        DeckDisplay& show = surface->decks()->display(deck);
        EXPECT_TRUE(ownState(show.lblTimeRem()));
        EXPECT_FALSE(ownState(show.imgPlay()));
        EXPECT_FALSE(ownState(show.lblSetPos()));
    }
}

TEST_F(DisplaySelfTest, WaveMetersTakeTheStoredLookAndTheStoredColoursLightThem) {
    TempHome home;
    // A stored look for the wave meters only: 10 LED lines, width 2, dark blue
    // background, magenta low zone.
    const QString section = QStringLiteral("VUMeterSettings");
    SettingsStore::writeAll({{section, QStringLiteral("LEDSize"), QStringLiteral("10")},
                             {section, QStringLiteral("LEDPitch"), QStringLiteral("2")},
                             {section, QStringLiteral("BackColor"), QStringLiteral("8388608")},
                             {section, QStringLiteral("LowColor"), QStringLiteral("16711935")}});
    startOnShell();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_GT(shots[1][0].litL, 0) << "the self-test lights in the stored low colour";
    for (int deck = 0; deck < 2; ++deck) {
        DeckDisplay& show = surface->decks()->display(deck);
        for (VUMeter* m : {show.VUWaveLevelL(), show.VUWaveLevelR()}) {
            SCOPED_TRACE(m->objectName().toStdString());
            EXPECT_EQ(m->separatorLinesTwips().size(), 11);  // the top line and ten more
            EXPECT_EQ(m->separatorWidths().value(1), 2);
            EXPECT_GT(pixelsOf(m, QColor(0, 0, 128)), m->width() * m->height() / 2)
                << "the blank meter shows its stored background";
        }
    }
    // The channel-volume meters keep their own family's look.
    EXPECT_EQ(test::volumeMeter(*surface->window(), 0)->separatorLinesTwips().size(), 106);
}

TEST(IdleLook, EachAreaGivesItsButtonsTheirIdlePictures) {
    RecordingAudioEngine engine;
    ShellConsoleSurface surface;
    surface.EngineCreated(engine);  // the decks and the jingles join the window
    ConsoleWindow* w = surface.consoleWindow();
    struct Row {
        const char* button;
        const char* set;
        int idle;
        int left;  // the pressed or lit picture a click or hover leaves
    };
    const Row rows[] = {
        {"imgJinglePlay_0", "imgJingPlay", 0, 1},     {"imgJingleStop_0", "imgJingStop", 0, 1},
        {"imgJingleApply_0", "imgJingApply", 0, 1},   {"imgJingleZoomIn_0", "imgJingZIn", 0, 1},
        {"imgJingleZoomOut_0", "imgJingZOut", 0, 1},  {"imgJingleSelSet_0", "imgFlatElips", 0, 1},
        {"imgJingleOutputPA_0", "imgOutputPA", 2, 0}, {"imgJingleOutputMon_0", "imgOutputMon", 0, 2},
        {"imgWaveVUElipses_0", "imgElip", 0, 2},      {"imgWaveVUElipses_1", "imgElip", 0, 1},
    };
    for (const Row& r : rows) {
        auto* b = w->findChild<ImageButton*>(QLatin1String(r.button));
        ASSERT_NE(b, nullptr) << r.button;
        b->showPicture(QLatin1String(r.set), r.left);
        ASSERT_EQ(b->pictureIndex(), r.left) << r.button;
    }
    surface.ApplyIdleLook();
    for (const Row& r : rows) {
        const auto* b = w->findChild<ImageButton*>(QLatin1String(r.button));
        EXPECT_EQ(b->pictureSet(), QLatin1String(r.set)) << r.button;
        EXPECT_EQ(b->pictureIndex(), r.idle) << r.button << (r.idle == 2 ? ": the jingle player starts on the PA route" : "");
    }
    // The window's own pictures stay as it placed them.
    EXPECT_EQ(test::consoleButton(*w, QStringLiteral("imgPlayBackPA"), 1)->pictureIndex(), 2);
    EXPECT_EQ(test::consoleButton(*w, QStringLiteral("imgOutputLED2"), 0)->pictureIndex(), 0);
}

}  // namespace
}  // namespace velmora::test
