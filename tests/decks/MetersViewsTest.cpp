// The decks' wave-level meters from the engine's level reports, their gain bar
// and settings buttons, and each deck's spectrum or oscilloscope view.
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "DecksFixture.h"
#include "common/ConsoleControls.h"
#include "common/Mouse.h"
#include "controls/VUMeter.h"
#include "decks/DeckDisplay.h"
#include "decks/DeckMeters.h"
#include "decks/DeckViews.h"

using namespace velmora;
using namespace velmora::test;

namespace {

using Levels = std::array<qint16, 2>;

class MetersViews : public DecksFixture {
protected:
    DeckMeters& meters() { return decks->meters(); }
    VUMeter* wave(int deck, int channel) {
        return channel == 0 ? decks->display(deck).VUWaveLevelL() : decks->display(deck).VUWaveLevelR();
    }
};

TEST_F(MetersViews, ReportsBecomeTheDeckMetersLevels) {
    struct Case {
        int player, left, right;
        Levels deck0, deck1;
    };
    const Case cases[] = {
        {0, 32767, 0, {100, 100}, {0, 0}},      // a silent right channel shows the left level
        {1, 16384, 16384, {100, 100}, {50, 50}},
        {0, 0, 0, {0, 0}, {50, 50}},
        {0, 40000, 8000, {100, 24}, {50, 50}},  // above full scale counts as full scale
        {2, 32767, 32767, {100, 24}, {50, 50}}, // the jingle player's reports are not the decks'
        {3, 32767, 32767, {100, 24}, {50, 50}}, // nor the monitor player's
    };
    for (const Case& c : cases) {
        engine.emitVUMeterValueChange(c.player, c.left, c.right);
        EXPECT_EQ(meters().lastLevels(0), c.deck0) << c.player << " " << c.left << "/" << c.right;
        EXPECT_EQ(meters().lastLevels(1), c.deck1) << c.player << " " << c.left << "/" << c.right;
    }
    EXPECT_EQ(wave(0, 0)->drawnLevel(), 100);
    EXPECT_EQ(wave(0, 1)->drawnLevel(), 24);
    EXPECT_EQ(wave(1, 0)->drawnLevel(), 50);
    EXPECT_TRUE(wave(0, 0)->blindTimerActive()) << "the blind falls once the reports stop";
}

TEST_F(MetersViews, GainBarRaisesTheDeckMetersAndAClickHandsTheFocusBack) {
    int focusMoves = 0;
    decks->hooks().FocusSearchBox = [&] { ++focusMoves; };
    DeckDisplay& show = decks->display(1);
    EXPECT_EQ(show.meterGain(), 0);
    // A key (Home) or a click on the bar: a change not made by dragging.
    show.VScroll2()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(show.meterGain(), 75);
    EXPECT_EQ(wave(1, 0)->gain(), 75);
    EXPECT_EQ(wave(1, 1)->gain(), 75);
    EXPECT_EQ(wave(0, 0)->gain(), 0) << "deck 1 keeps its own gain";
    EXPECT_EQ(focusMoves, 1);
    engine.emitVUMeterValueChange(1, 19660, 0);  // 60 %
    EXPECT_EQ(meters().lastLevels(1), (Levels{60, 60}));
    EXPECT_EQ(wave(1, 0)->drawnLevel(), 135) << "the gain is added, past the top of the scale";
    // A drag reports only the gain; the focus stays where it is.
    meters().VScroll2_Scroll(1);
    EXPECT_EQ(focusMoves, 1);
}

// Where the style draws a part of the gain bar, in the bar's own pixels.
QRect gainBarPart(QScrollBar* bar, QStyle::SubControl part) {
    struct Open : QScrollBar {
        using QScrollBar::initStyleOption;
    };
    QStyleOptionSlider opt;
    (bar->*&Open::initStyleOption)(&opt);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

TEST_F(MetersViews, TheGainRisesAsTheThumbGoesUp) {
    window->show();
    QScrollBar* bar = decks->display(0).VScroll2();
    const int middle = bar->height() / 2;
    auto gain = [&] { return decks->display(0).meterGain(); };
    EXPECT_GT(gainBarPart(bar, QStyle::SC_ScrollBarSlider).center().y(), middle) << "gain 0: the thumb at the bottom";
    // The upper arrow raises the gain a step, the lower one lowers it.
    const QRect up = gainBarPart(bar, QStyle::SC_ScrollBarSubLine);
    const QRect down = gainBarPart(bar, QStyle::SC_ScrollBarAddLine);
    ASSERT_LT(up.center().y(), down.center().y());
    click(bar, Qt::LeftButton, up.center());
    EXPECT_EQ(gain(), 5);
    EXPECT_EQ(wave(0, 0)->gain(), 5);
    click(bar, Qt::LeftButton, down.center());
    EXPECT_EQ(gain(), 0);
    // Dragging the thumb upwards raises the gain as it goes.
    const QPoint thumb = gainBarPart(bar, QStyle::SC_ScrollBarSlider).center();
    press(bar, thumb);
    moveTo(bar, thumb - QPoint(0, bar->height() / 4));
    EXPECT_GT(gain(), 0);
    EXPECT_EQ(wave(0, 0)->gain(), gain()) << "the meters follow the drag";
    moveTo(bar, QPoint(thumb.x(), -bar->height()));
    release(bar, QPoint(thumb.x(), -bar->height()));
    EXPECT_EQ(gain(), DeckDisplay::kMaxMeterGain);
    EXPECT_LT(gainBarPart(bar, QStyle::SC_ScrollBarSlider).center().y(), middle) << "full gain: the thumb at the top";
}

TEST_F(MetersViews, SettingsButtonsAskForTheSettingsOfTheirMeterFamily) {
    QList<VUFamily> opened;
    decks->hooks().DisplayVUSettings = [&](VUFamily which) { opened << which; };
    QTest::mouseClick(decks->display(1).imgWaveVUElipses(), Qt::LeftButton);
    QTest::mouseClick(test::consoleButton(*window, "imgVolVUElipses", 0), Qt::LeftButton);
    EXPECT_EQ(opened, QList<VUFamily>({WaveLevelMeters, VolumeMeters}));
    EXPECT_EQ(decks->display(1).imgWaveVUElipses()->pictureIndex(), 2) << "pressed picture";
    // Without the dialog the buttons do nothing at all.
    decks->hooks().DisplayVUSettings = nullptr;
    QTest::mouseClick(decks->display(0).imgWaveVUElipses(), Qt::LeftButton);
    EXPECT_FALSE(errorLog().contains("Elipses"));
}

TEST_F(MetersViews, ViewSwitchTogglesOneDeckBetweenSpectrumAndOscilloscope) {
    ImageButton* button = test::consoleButton(*window, "imgEQDisp", 1);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->pictureSet(), "imgOsc") << "the spectrum shows; the button offers the oscilloscope";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(engine.viewCalls, QStringList({"Oscilloscope.EnableView(1,1)", "Spectrum.EnableView(1,0)"}));
    EXPECT_TRUE(window->oscilloscopeShown(1));
    EXPECT_FALSE(window->oscilloscopeShown(0));
    // The button offers the spectrum at once, as its hover and the hover reset do.
    EXPECT_EQ(button->pictureSet(), "imgSpec");
    EXPECT_EQ(button->pictureIndex(), 0);
    EXPECT_EQ(test::consoleButton(*window, "imgEQDisp", 0)->pictureSet(), "imgOsc") << "the other deck's is left alone";
    decks->views().imgEQDisp_MouseMove(1, 0);
    EXPECT_EQ(button->pictureSet(), "imgSpec");
    EXPECT_EQ(button->pictureIndex(), 1);
    engine.viewCalls.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(engine.viewCalls, QStringList({"Oscilloscope.EnableView(1,0)", "Spectrum.EnableView(1,1)"}));
    EXPECT_FALSE(window->oscilloscopeShown(1));
    EXPECT_EQ(button->pictureSet(), "imgOsc");
}

TEST_F(MetersViews, PauseStopAndEndOfEitherDeckBlankBothViews) {
    const QStringList blank = {"Spectrum.ClearView(0)", "Oscilloscope.ClearView(0)", "Spectrum.ClearView(1)",
                               "Oscilloscope.ClearView(1)"};
    decks->loadRecord(0, lineA);
    decks->views().imgEQDisp_Click(1);
    for (auto event : {&RecordingAudioEngine::emitSoundPaused, &RecordingAudioEngine::emitSoundStopped,
                       &RecordingAudioEngine::emitSoundDone}) {
        engine.viewCalls.clear();
        (engine.*event)(0);
        EXPECT_EQ(engine.viewCalls, blank);
        EXPECT_TRUE(window->oscilloscopeShown(1)) << "the views themselves stay as they were";
    }
    engine.viewCalls.clear();
    engine.emitSoundPaused(2);
    EXPECT_TRUE(engine.viewCalls.isEmpty()) << "the jingle player is not a deck";
}

}  // namespace
