#include <gtest/gtest.h>

#include <QPushButton>

#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "controls/VEQFader.h"
#include "controls/VUMeter.h"
#include "core/SettingsRecords.h"
#include "core/Units.h"
#include "shell/VUSettingsDialog.h"
#include "skin/console/TwipCanvas.h"

using namespace velmora;
namespace t = velmora::test;

TEST(VUSettingsMapping, SliderGainsGiveTheirPitchAndSize) {
    struct Case {
        qint16 gain;
        qint16 pitch, waveSize, volumeSize;
    };
    const Case cases[] = {{-100, 1, 0, 0}, {-90, 1, 2, 6}, {0, 5, 16, 60}, {100, 10, 31, 120}, {50, 8, 23, 90}};
    for (const Case& c : cases) {
        EXPECT_EQ(ledPitchFromGain(c.gain), c.pitch) << c.gain;
        EXPECT_EQ(ledSizeFromGain(c.gain, WaveLevelMeters), c.waveSize) << c.gain;
        EXPECT_EQ(ledSizeFromGain(c.gain, VolumeMeters), c.volumeSize) << c.gain;
    }
}

namespace {
class VUSettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettingsRecords();
        gVUMeterSettings = VUSettings{0x000010, 0x0000FF, 0x00FFFF, 0x00FF00, 2, 20};
        gVUVolSettings = VUSettings{0x100000, 0xFF0000, 0xFFFF00, 0x808080, 3, 30};
        for (auto& m : meters) m.resize(40, 200);
        VUSettingsHooks hooks;
        hooks.meters = [this](VUFamily family) {
            QVector<VUMeter*> list;
            if (family == VolumeMeters) list = {&meters[0], &meters[1]};
            else list = {&meters[2], &meters[3]};
            return list;
        };
        hooks.chooseColour = [this](qint32) { return nextColour; };
        dialog = std::make_unique<VUSettingsDialog>(hooks);
    }
    void TearDown() override { resetSettingsRecords(); }
    QRgb previewAt(int yTwips) {
        return dialog->preview()->canvas().image().pixel(5, TwipCanvas::pixelOf(yTwips));
    }
    // A slider released at `gain`, as the user leaves it.
    void release(VEQFader* slider, qint16 gain) {
        slider->setCurrGain(gain);
        emit slider->EQBandChanged();
    }
    t::TempHome home;
    VUMeter meters[4];
    std::optional<qint32> nextColour;
    std::unique_ptr<VUSettingsDialog> dialog;
};
}  // namespace

TEST_F(VUSettingsFixture, ThePreviewShowsTheFamilyOpened) {
    dialog->DisplayVUSettings(VolumeMeters);
    EXPECT_EQ(previewAt(150), colorFromBgr(0x100000).rgb());
    EXPECT_EQ(previewAt(1050), colorFromBgr(0x808080).rgb());
    dialog->DisplayVUSettings(WaveLevelMeters);
    EXPECT_EQ(previewAt(150), colorFromBgr(0x000010).rgb());
    EXPECT_EQ(previewAt(300 + 15), colorFromBgr(0x0000FF).rgb());
    EXPECT_EQ(dialog->ledSizeSlider()->CurrGain(), 100);
    EXPECT_EQ(dialog->ledPitchSlider()->CurrGain(), -100);
}

TEST_F(VUSettingsFixture, ChangesShowInThePreviewAndReachTheMetersOnlyOnOK) {
    dialog->DisplayVUSettings(VolumeMeters);
    const QVector<int> linesBefore = meters[0].separatorLinesTwips();
    const QVector<int> widthsBefore = meters[0].separatorWidths();
    nextColour = 0x0000C0;
    t::click(dialog->colourButton(0));
    release(dialog->ledSizeSlider(), 0);
    release(dialog->ledPitchSlider(), 100);
    EXPECT_EQ(previewAt(150), colorFromBgr(0x0000C0).rgb()) << "the preview follows at once";
    EXPECT_EQ(gVUVolSettings.BackColor, 0x100000);
    EXPECT_EQ(gVUVolSettings.LEDSize, 30);
    EXPECT_EQ(meters[0].separatorLinesTwips(), linesBefore) << "the console's meter is untouched before OK";
    EXPECT_EQ(meters[0].separatorWidths(), widthsBefore);

    t::click(dialog->okButton());
    EXPECT_EQ(gVUVolSettings.BackColor, 0x0000C0);
    EXPECT_EQ(gVUVolSettings.LEDSize, 60);
    EXPECT_EQ(gVUVolSettings.LEDPitch, 10);
    EXPECT_EQ(meters[0].separatorLinesTwips().size(), 61) << "the top line and 60 below it";
    EXPECT_EQ(meters[1].separatorWidths().value(1), 10);
    EXPECT_EQ(gVUMeterSettings.LEDSize, 20) << "the other family is untouched";
}

TEST_F(VUSettingsFixture, ACancelledColourChangesNothing) {
    dialog->DisplayVUSettings(WaveLevelMeters);
    nextColour.reset();
    for (int i = 0; i < 4; ++i) t::click(dialog->colourButton(i));
    EXPECT_EQ(dialog->pending().BackColor, 0x000010);
    EXPECT_EQ(dialog->pending().HighColor, 0x0000FF);
    t::click(dialog->okButton());
    EXPECT_EQ(gVUMeterSettings.LowColor, 0x00FF00);
    EXPECT_EQ(gVUMeterSettings.MidColor, 0x00FFFF);
}

TEST_F(VUSettingsFixture, ThePreviewSeparatorsStayOneHundredTwipsApart) {
    dialog->DisplayVUSettings(WaveLevelMeters);
    release(dialog->ledSizeSlider(), -100);
    release(dialog->ledPitchSlider(), 100);
    dialog->DisplayVUSettings(WaveLevelMeters);
    for (int y = 700; y < 1400; y += 100) EXPECT_EQ(previewAt(y), QColor(Qt::black).rgb()) << y;
    EXPECT_EQ(previewAt(750), colorFromBgr(0x00FF00).rgb());
}
