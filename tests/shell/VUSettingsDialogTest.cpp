/*
 * Checks the VU settings dialog against two settings records, `gVUMeterSettings` for wave meters
 * and `gVUVolSettings` for volume meters. The fixture gives the dialog hooks: one hands back two
 * of four test meters per family, and one stands in for the colour chooser, counting calls and
 * answering with `nextColour`. Tests open a family with `DisplayVUSettings`, then change it
 * through colour buttons or slider releases. Each change is checked in the record, in the preview
 * pixels and in the meters. The tests also check that the other family's record and meters stay as
 * they were.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <algorithm>

#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "controls/VEQFader.h"
#include "controls/VUMeter.h"
#include "core/SettingsRecords.h"
#include "core/Units.h"
#include "shell/VUSettingsDialog.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

using namespace velmora;
namespace t = velmora::test;

TEST(VUSettingsMapping, SliderGainsGiveTheirPitchAndSize) {
    struct Case {
        qint16 gain;
        qint16 pitch, waveSize, volumeSize;
    };
    // Pitch runs from 1 at gain -100 to 10 at gain 100. At gain 0 a volume meter is 60 in size and
    // a wave meter 16. In these cases, volume sizes rise by 30 for each 50 of gain: 60, 90, 120.
    const Case cases[] = {{-100, 1, 0, 0}, {-90, 1, 2, 6}, {0, 5, 16, 60}, {100, 10, 31, 120}, {50, 8, 23, 90}};
    for (const Case& c : cases) {
        EXPECT_EQ(ledPitchFromGain(c.gain), c.pitch) << c.gain;
        EXPECT_EQ(ledSizeFromGain(c.gain, WaveLevelMeters), c.waveSize) << c.gain;
        EXPECT_EQ(ledSizeFromGain(c.gain, VolumeMeters), c.volumeSize) << c.gain;
    }
}

namespace {
// A family's settings as one line, so that a failure shows every field.
std::string text(const VUSettings& s) {
    // Each colour is padded to six hex digits, so 0x10 prints as 000010 and two records compare
    // field by field in the failure message.
    return QStringLiteral("back %1 high %2 mid %3 low %4 pitch %5 size %6")
        .arg(s.BackColor, 6, 16, QLatin1Char('0'))
        .arg(s.HighColor, 6, 16, QLatin1Char('0'))
        .arg(s.MidColor, 6, 16, QLatin1Char('0'))
        .arg(s.LowColor, 6, 16, QLatin1Char('0'))
        .arg(s.LEDPitch)
        .arg(s.LEDSize)
        .toStdString();
}

// Each test gets a fresh dialog over four 40 by 200 meters and two records whose colours all
// differ. A wrong family or wrong field therefore shows as a wrong colour.
class VUSettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettingsRecords();
        gVUMeterSettings = VUSettings{0x000010, 0x0000FF, 0x00FFFF, 0x00FF00, 2, 20};
        gVUVolSettings = VUSettings{0x100000, 0xFF0000, 0xFFFF00, 0x808080, 3, 30};
        for (auto& m : meters) m.resize(40, 200);
        VUSettingsHooks hooks;
        // Volume meters are `meters[0]` and `meters[1]`; wave meters are `meters[2]` and
        // `meters[3]`. The tests rely on this split when they check that the other family is
        // untouched.
        hooks.meters = [this](VUFamily family) {
            QVector<VUMeter*> list;
            if (family == VolumeMeters) list = {&meters[0], &meters[1]};
            else list = {&meters[2], &meters[3]};
            return list;
        };
        // An empty `nextColour` stands for a cancelled chooser. `whileAsking` runs before the
        // answer is returned, so a test can act while the chooser is open.
        hooks.chooseColour = [this](qint32) {
            ++asked;
            if (whileAsking) whileAsking();
            return nextColour;
        };
        dialog = std::make_unique<VUSettingsDialog>(hooks);
    }
    void TearDown() override { resetSettingsRecords(); }
    QRgb previewAt(int yTwips) {
        // Column 5 of the preview, at the pixel row that `TwipCanvas::pixelOf` gives for a height
        // in twips.
        return dialog->preview()->canvas().image().pixel(5, TwipCanvas::pixelOf(yTwips));
    }
    // The meter's background: the commonest colour down its middle, where no bar is drawn.
    static QRgb backgroundOf(VUMeter& m) {
        const QImage image = m.grab().toImage();
        QHash<QRgb, int> count;
        // Only the middle column is counted, and the most frequent colour there is taken as the
        // background.
        for (int y = 0; y < image.height(); ++y) ++count[image.pixel(image.width() / 2, y)];
        return std::max_element(count.constKeyValueBegin(), count.constKeyValueEnd(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    }
    // A slider released at `gain`, as the user leaves it.
    void release(VEQFader* slider, qint16 gain) {
        // The gain is set first and the signal sent after it, in the same order as a user
        // releasing the slider. The dialog reads the gain when the signal arrives.
        slider->setCurrGain(gain);
        emit slider->EQBandChanged();
    }
    // A colour button clicked, and the chooser it opens (once the click has returned) answered.
    void pickColour(QPushButton* button) {
        // The chooser must not open inside the click. `asked` is unchanged right after the click,
        // and `waitUntil` then lets the deferred call run.
        const int before = asked;
        t::click(button);
        EXPECT_EQ(asked, before) << "the chooser waits for the click to return";
        EXPECT_TRUE(t::waitUntil([&] { return asked == before + 1; }));
    }
    t::TempHome home;
    VUMeter meters[4];
    std::optional<qint32> nextColour;
    int asked = 0;                        // choosers opened
    std::function<void()> whileAsking;    // what happens while the chooser waits
    std::unique_ptr<VUSettingsDialog> dialog;
};
}  // namespace

TEST_F(VUSettingsFixture, ThePreviewShowsTheFamilyOpened) {
    dialog->DisplayVUSettings(VolumeMeters);
    // In the preview, 150 twips falls in the back band and 1050 in the low band.
    EXPECT_EQ(previewAt(150), colorFromBgr(0x100000).rgb());
    EXPECT_EQ(previewAt(1050), colorFromBgr(0x808080).rgb());
    dialog->DisplayVUSettings(WaveLevelMeters);
    EXPECT_EQ(previewAt(150), colorFromBgr(0x000010).rgb());
    EXPECT_EQ(previewAt(300 + 15), colorFromBgr(0x0000FF).rgb());
    EXPECT_EQ(dialog->ledSizeSlider()->CurrGain(), 100);
    EXPECT_EQ(dialog->ledPitchSlider()->CurrGain(), -100);
}

// Each change goes into the family's record and reaches exactly that family's
// meters at once; closing the dialog or opening it for the other family keeps it.
TEST_F(VUSettingsFixture, EveryChangeReachesTheFamilysMetersAtOnceAndStays) {
    dialog->DisplayVUSettings(VolumeMeters);
    const QVector<int> waveLines = meters[2].separatorLinesTwips();
    const QVector<int> waveWidths = meters[3].separatorWidths();
    const QRgb waveBack = backgroundOf(meters[2]);
    nextColour = 0x0000C0;
    pickColour(dialog->colourButton(0));
    EXPECT_EQ(gVUVolSettings.BackColor, 0x0000C0);
    EXPECT_EQ(previewAt(150), colorFromBgr(0x0000C0).rgb());
    // Both volume meters repaint with the new background at once, without waiting for the dialog
    // to close.
    for (int i : {0, 1}) EXPECT_EQ(backgroundOf(meters[i]), colorFromBgr(0x0000C0).rgb()) << "volume meter " << i;
    release(dialog->ledSizeSlider(), 0);
    EXPECT_EQ(gVUVolSettings.LEDSize, 60);
    // A size of 60 gives 61 separator lines: the top line and 60 below it.
    for (int i : {0, 1}) EXPECT_EQ(meters[i].separatorLinesTwips().size(), 61) << "the top line and 60 below it";
    release(dialog->ledPitchSlider(), 100);
    EXPECT_EQ(gVUVolSettings.LEDPitch, 10);
    // Gain 100 maps to pitch 10, and pitch 10 shows as a separator width of 10.
    for (int i : {0, 1}) EXPECT_EQ(meters[i].separatorWidths().value(1), 10);

    EXPECT_EQ(text(gVUMeterSettings), text({0x000010, 0x0000FF, 0x00FFFF, 0x00FF00, 2, 20})) << "the other family is untouched";
    EXPECT_EQ(meters[2].separatorLinesTwips(), waveLines);
    EXPECT_EQ(meters[3].separatorWidths(), waveWidths);
    EXPECT_EQ(backgroundOf(meters[2]), waveBack);

    dialog->close();
    dialog->DisplayVUSettings(WaveLevelMeters);
    // The volume record keeps pitch 10 and size 60 after close and reopening, matching gains 100
    // and 0 in the mapping table.
    EXPECT_EQ(text(gVUVolSettings), text({0x0000C0, 0xFF0000, 0xFFFF00, 0x808080, 10, 60}));
    EXPECT_EQ(previewAt(150), colorFromBgr(0x000010).rgb());
    release(dialog->ledSizeSlider(), 100);
    // Gain 100 gives a wave size of 31, so the wave meters get 32 lines. The volume meters keep
    // their 61.
    EXPECT_EQ(gVUMeterSettings.LEDSize, 31);
    for (int i : {2, 3}) EXPECT_EQ(meters[i].separatorLinesTwips().size(), 32) << "wave meter " << i;
    EXPECT_EQ(meters[0].separatorLinesTwips().size(), 61);
    dialog->DisplayVUSettings(VolumeMeters);
    EXPECT_EQ(previewAt(150), colorFromBgr(0x0000C0).rgb());
}

// The dialog at its own size, without a button to confirm: there is nothing to confirm.
TEST_F(VUSettingsFixture, TheDialogHasItsOwnSizeAndNoOKButton) {
    dialog->DisplayVUSettings(WaveLevelMeters);
    // 3120 by 1980 twips, converted to pixels.
    EXPECT_EQ(dialog->size(), QSize(twipsToPixels(3120), twipsToPixels(1980)));
    QStringList captions;
    for (const QPushButton* b : dialog->findChildren<QPushButton*>()) captions << b->text();
    captions.sort();
    // The sorted captions are exactly the four colour buttons, with no OK or Cancel.
    EXPECT_EQ(captions, QStringList({"Back", "High", "Low", "Mid"}));
}

// Which button edits which colour, in the preview's band order: Back, High, Mid, Low.
TEST_F(VUSettingsFixture, EachColourButtonEditsItsOwnColour) {
    struct Case {
        const char* caption;
        // A pointer to a member lets one loop build the expected record by setting just that
        // field.
        qint32 VUSettings::*field;
        int previewY;  // twips, inside the button's band of the preview
    };
    const Case cases[] = {{"Back", &VUSettings::BackColor, 150},
                          {"High", &VUSettings::HighColor, 300 + 15},
                          {"Mid", &VUSettings::MidColor, 500 + 15},
                          {"Low", &VUSettings::LowColor, 1050}};
    for (const VUFamily family : {WaveLevelMeters, VolumeMeters}) {
        VUSettings& edited = family == VolumeMeters ? gVUVolSettings : gVUMeterSettings;
        dialog->DisplayVUSettings(family);
        // `colour` is not reset between families. The wave buttons get 0x123457 to 0x12345A and
        // the volume buttons 0x12345B to 0x12345E, so every pick differs from what is already
        // stored.
        qint32 colour = 0x123456;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.caption);
            QPushButton* button = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QLatin1String(c.caption)) button = b;
            ASSERT_NE(button, nullptr);
            const VUSettings before = edited;
            nextColour = ++colour;
            pickColour(button);
            VUSettings expected = before;
            expected.*c.field = colour;
            EXPECT_EQ(text(edited), text(expected)) << "only its own colour changes";
            EXPECT_EQ(previewAt(c.previewY), colorFromBgr(colour).rgb());
        }
    }
}

TEST_F(VUSettingsFixture, ACancelledColourChangesNothing) {
    dialog->DisplayVUSettings(WaveLevelMeters);
    const VUSettings before = gVUMeterSettings;
    const QRgb back = backgroundOf(meters[2]);
    // An empty answer means the chooser was cancelled. All four buttons are tried, and the record,
    // meter and preview must stay as they were.
    nextColour.reset();
    for (int i = 0; i < 4; ++i) pickColour(dialog->colourButton(i));
    EXPECT_EQ(text(gVUMeterSettings), text(before));
    EXPECT_EQ(backgroundOf(meters[2]), back);
    EXPECT_EQ(previewAt(150), colorFromBgr(0x000010).rgb());
}

TEST_F(VUSettingsFixture, ThePreviewSeparatorsStayOneHundredTwipsApart) {
    dialog->DisplayVUSettings(WaveLevelMeters);
    // Smallest size and largest pitch, then the family is reopened so the preview is redrawn from
    // the record.
    release(dialog->ledSizeSlider(), -100);
    release(dialog->ledPitchSlider(), 100);
    dialog->DisplayVUSettings(WaveLevelMeters);
    // Rows 700 to 1300, every 100 twips, are black separators whatever the sliders say. Row 750,
    // between two of them, shows the low colour.
    for (int y = 700; y < 1400; y += 100) EXPECT_EQ(previewAt(y), QColor(Qt::black).rgb()) << y;
    EXPECT_EQ(previewAt(750), colorFromBgr(0x00FF00).rgb());
}

// The dialog closed and deleted while its colour chooser waits (the console
// going): the chosen colour is still kept, and nothing of the dialog is touched.
TEST_F(VUSettingsFixture, ADialogDeletedWhileTheChooserWaitsIsNotTouched) {
    dialog->DisplayVUSettings(WaveLevelMeters);
    // `QPointer` becomes null when the dialog is deleted. This lets the test look at the dialog
    // without touching freed memory.
    QPointer<VUSettingsDialog> alive = dialog.get();
    // The dialog is deleted from inside the chooser hook, before the chooser answers.
    whileAsking = [this] { dialog.reset(); };
    nextColour = 0x00C0C0;
    t::click(alive->colourButton(3));
    EXPECT_TRUE(t::waitUntil([&] { return asked == 1; }));
    EXPECT_TRUE(alive.isNull());
    // The chosen colour still lands in the record, though the dialog that asked for it is gone.
    EXPECT_EQ(gVUMeterSettings.HighColor, 0x00C0C0);
}
