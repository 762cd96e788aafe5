/*
 * Drives real shell windows into set states and saves a picture of each for a person to look at.
 * The shared `shoot` helper checks that each capture is non-null, holds more than eight sampled
 * colours and saves. The first test fills the settings records and a recording engine, then
 * captures two options pages, the VU settings dialog and the about box. The second builds the
 * console, starts the feature slide and captures it part-way and again once finished.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "common/Mouse.h"
#include "common/RecordingAudioEngine.h"
#include "common/TestEnv.h"
#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "core/SettingsRecords.h"
#include "shell/AboutBox.h"
#include "catalogue/ui/SearchArea.h"
#include "decks/DeckControls.h"
#include "shell/ConsoleWindow.h"
#include "shell/OptionsDialog.h"
#include "shell/VUSettingsDialog.h"

using namespace velmora;
namespace t = velmora::test;

namespace {
// Saves the widget's picture for people to look at and checks it is no blank.
void shoot(QWidget& w, const char* file) {
    const QImage image = w.grab().toImage();
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    // Every fourth pixel each way is sampled, so a 400 by 300 widget gives 100 times 75 samples;
    // more than eight distinct colours means more than a flat fill was drawn.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << file;
    EXPECT_TRUE(image.save(t::picturePath(QString::fromLatin1(file)))) << file;
}
}  // namespace

TEST(ShellScreenshots, OptionsPagesVUDialogAndAboutBox) {
    t::TempHome home;
    // Reset here and again at the end, so the values set below neither come from nor leak into
    // other tests.
    resetSettingsRecords();
    gGlobalParams.TrkEndWrnPrd = 20;
    gGlobalParams.BPMBeats = 8;
    gGlobalParams.AutoSaveVolChanges = kVbTrue;
    gGlobalParams.StartDeckOnFade = kVbTrue;
    gHardware.OutputDeck1PA = 1;
    gHardware.OutputDeck2PA = 1;
    gHardware.OutputJinglePA = 1;
    gHardware.OutputMonitor = 2;
    gSpeedMethod = SpeedStretch;
    RecordingAudioEngine engine;
    engine.deviceNames = {QStringLiteral("Default output"), QStringLiteral("PA_Out"), QStringLiteral("Monitor_Out")};
    engine.connectOutput();
    {
        // The block destroys the options dialog before the VU dialog and about box are made.
        OptionsDialog options(engine, {});
        options.show();
        shoot(options, "options-recall.png");
        // Each click comes before its shot, so the picture shows the page that click brought up.
        t::click(options.button(3));
        shoot(options, "options-general.png");
        t::click(options.button(4));
        shoot(options, "options-sound-cards.png");
    }
    gVUMeterSettings = VUSettings{0x202020, 0x0000FF, 0x00FFFF, 0x00C000, 2, 20};
    VUSettingsDialog vu({});
    vu.DisplayVUSettings(WaveLevelMeters);
    shoot(vu, "vu-meter-settings.png");
    auto* about = new AboutBox;
    about->show();
    shoot(*about, "about-box.png");
    about->close();
    resetSettingsRecords();
}

TEST(ShellScreenshots, ConsoleMidSlideAndWithTheJinglePanel) {
    ConsoleWindow w;
    buildDeckControls(w, *w.eqPanel());
    buildSearchKeys(w);
    w.paintConsoleArtwork();
    w.show();
    t::press(w.featureSelector(1));
    // Seventeen steps are taken before `finish()`, so the first shot catches the slide part-way
    // and the second shows where it ends.
    for (int i = 0; i < 17; ++i) w.featureSlide().step();
    shoot(w, "console-feature-slide.png");
    w.featureSlide().finish();
    shoot(w, "console-jingle-panel.png");
}
