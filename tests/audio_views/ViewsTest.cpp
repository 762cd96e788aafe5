#include "audio/views/SpectrumAnalyser.h"
#include "audio/views/ViewSets.h"
#include "audio/views/VisualFeed.h"
#include "common/TestEnv.h"
#include "core/Units.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <array>
#include <cmath>

namespace velmora {
namespace {

// A feed whose players play steady sine tones.
class ToneFeed : public VisualFeed {
public:
    struct Player {
        bool playing = false;
        double hz = 1000;
        double amplitude = 0.5;
    };
    std::array<Player, 4> players;
    int rate = 44100;

    int copyRecentSamples(int player, float* dst, int frames) const override {
        if (player < 0 || player >= 4) return 0;
        const Player& p = players[player];
        for (int i = 0; i < frames; ++i) dst[i] = static_cast<float>(p.amplitude * std::sin(2 * M_PI * p.hz * i / rate));
        return frames;
    }
    bool isPlayerPlaying(int player) const override { return player >= 0 && player < 4 && players[player].playing; }
    int sampleRate() const override { return rate; }
};

int countColour(const QImage& img, const QColor& c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c) ++n;
    return n;
}

bool onlyColour(const QImage& img, const QColor& c) { return countColour(img, c) == img.width() * img.height(); }

// A deck's picture box as the console makes it: 2585 x 1230 twips, black.
struct Host {
    QWidget box;
    Host() {
        box.resize(twipsToPixels(2585), twipsToPixels(1230));
        box.setAutoFillBackground(true);
        QPalette pal = box.palette();
        pal.setColor(QPalette::Window, Qt::black);
        box.setPalette(pal);
        box.show();
    }
    QImage image() { return box.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

const qint32 kBack = 0x402010;  // &HBBGGRR: red 0x10, green 0x20, blue 0x40
const QColor kBackRgb(0x10, 0x20, 0x40);

struct SpectrumFixture : ::testing::Test {
    ToneFeed feed;
    Host host;
    SpectrumViewSet views{&feed};
    void SetUp() override {
        views.AttachWindow(0, &host.box);
        views.SetBarColour(0, 0xFF00);
        views.SetPeakColour(0, 255);
        views.SetBackColour(0, kBack);
        views.SetDisplayMode(0, 2);
        views.EnableView(0, 1);
    }
};

// A playing tone draws bars in the bar colour, with the tallest bar where the
// tone sits on the logarithmic axis, peak marks in the peak colour, and the
// background colour around them.
TEST_F(SpectrumFixture, PlayingToneDrawsBarsAndPeaksInTheSetColours) {
    feed.players[0] = {true, 1000, 0.5};
    views.refresh();
    const QImage img = host.image();
    const QColor green(0, 255, 0), red(255, 0, 0);
    EXPECT_GT(countColour(img, green), 50);
    EXPECT_GT(countColour(img, red), 0);
    EXPECT_EQ(img.pixelColor(img.width() - 1, 0), kBackRgb);

    int tallestX = -1, tallest = 0;
    for (int x = 0; x < img.width(); ++x) {
        int h = 0;
        for (int y = 0; y < img.height(); ++y) h += img.pixelColor(x, y) == green;
        if (h > tallest) {
            tallest = h;
            tallestX = x;
        }
    }
    const int bars = img.width() / SpectrumWidget::kBarStep;
    const double expectedBar = bars * std::log(1000.0 / 40.0) / std::log(16000.0 / 40.0);
    EXPECT_NEAR(tallestX / SpectrumWidget::kBarStep, expectedBar, 1.5);
    EXPECT_GT(tallest, img.height() / 2) << "a -6 dB tone fills most of the height";
}

// Not playing, or switched off: nothing but a background is shown.
TEST_F(SpectrumFixture, DrawsNothingWhenStoppedOrDisabled) {
    feed.players[0] = {true, 1000, 0.5};
    views.refresh();
    feed.players[0].playing = false;
    views.refresh();
    EXPECT_TRUE(onlyColour(host.image(), kBackRgb));

    feed.players[0].playing = true;
    views.refresh();
    views.EnableView(0, 0);
    EXPECT_FALSE(views.viewWidget(0)->isVisible());
    views.refresh();
    EXPECT_TRUE(onlyColour(host.image(), Qt::black)) << "the box shows its own background";
    // Switched on again while the player is stopped: still nothing drawn.
    feed.players[0].playing = false;
    views.EnableView(0, 1);
    views.refresh();
    EXPECT_TRUE(onlyColour(host.image(), kBackRgb));
}

// The refresh timer runs only while a view is on, and draws by itself.
TEST_F(SpectrumFixture, TimerRunsOnlyWhileAViewIsEnabled) {
    feed.players[0] = {true, 500, 0.5};
    EXPECT_TRUE(views.isRefreshing());
    EXPECT_TRUE(test::waitUntil([&] { return countColour(host.image(), QColor(0, 255, 0)) > 50; }));
    views.EnableView(0, 0);
    EXPECT_FALSE(views.isRefreshing());
}

// With a view on but its player stopped, the view is cleared once and the timer
// rests until a player starts (the engine's wake).
TEST_F(SpectrumFixture, TimerRestsWhileNoPlayerPlays) {
    feed.players[0] = {true, 500, 0.5};
    views.refresh();
    EXPECT_TRUE(views.isRefreshing());
    feed.players[0].playing = false;
    views.refresh();
    EXPECT_FALSE(views.isRefreshing());
    EXPECT_TRUE(onlyColour(host.image(), kBackRgb)) << "cleared before resting";
    feed.players[0].playing = true;
    views.wake();
    EXPECT_TRUE(views.isRefreshing());
    views.EnableView(0, 0);
    views.wake();
    EXPECT_FALSE(views.isRefreshing()) << "no view on: nothing to wake";
}

// The view fills its box and follows it when the box changes size; unknown
// players are ignored.
TEST_F(SpectrumFixture, FillsTheHostAndFollowsResizes) {
    EXPECT_EQ(views.viewWidget(0)->geometry(), host.box.rect());
    host.box.resize(300, 120);
    EXPECT_EQ(views.viewWidget(0)->geometry(), QRect(0, 0, 300, 120));

    views.AttachWindow(7, &host.box);
    views.EnableView(-1, 1);
    views.SetBarColour(4, 0);
    EXPECT_EQ(views.viewWidget(7), nullptr);
    EXPECT_FALSE(views.isEnabled(-1));
    // A detached view is gone; its box is its own again.
    views.AttachWindow(0, nullptr);
    EXPECT_EQ(views.viewWidget(0), nullptr);
    feed.players[0].playing = true;
    views.refresh();
    EXPECT_TRUE(onlyColour(host.image(), Qt::black));

    // A box that is destroyed takes its view with it; the set carries on.
    auto* shortLived = new QWidget;
    views.AttachWindow(1, shortLived);
    views.EnableView(1, 1);
    ASSERT_NE(views.viewWidget(1), nullptr);
    delete shortLived;
    EXPECT_EQ(views.viewWidget(1), nullptr);
    feed.players[1].playing = true;
    views.refresh();
    views.EnableView(1, 0);
}

// Peaks hold the highest level, then fall at their set rate; bars follow the sound at once.
TEST(SpectrumAnalyserTest, PeaksFallSlowlyAfterTheSoundStops) {
    SpectrumAnalyser a;
    std::vector<float> tone(SpectrumAnalyser::kFftSize), silence(SpectrumAnalyser::kFftSize, 0.0f);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / 44100));
    a.analyse(tone.data(), 44100, 30, 0.03);
    const auto top = std::max_element(a.levels().begin(), a.levels().end());
    const size_t bar = static_cast<size_t>(top - a.levels().begin());
    EXPECT_NEAR(*top, 1.0f, 0.02f) << "a full-scale sine reads 0 dB";
    a.analyse(silence.data(), 44100, 30, 0.5);
    EXPECT_EQ(a.levels()[bar], 0.0f);
    EXPECT_NEAR(a.peaks()[bar], 1.0 - 0.5 * SpectrumAnalyser::kPeakFallPerSecond, 0.02);
    a.analyse(silence.data(), 44100, 30, 10.0);
    EXPECT_EQ(a.peaks()[bar], 0.0f);
}

struct ScopeFixture : ::testing::Test {
    ToneFeed feed;
    Host host;
    OscilloscopeViewSet views{&feed};
    void SetUp() override {
        views.AttachWindow(1, &host.box);
        views.SetLineColour(1, 0xFF00);
        views.SetBackColour(1, kBack);
        views.EnableView(1, 1);
    }
};

// A playing tone draws one line across the whole width, reaching as far from
// the middle as the tone's amplitude; stopped or off, only background.
TEST_F(ScopeFixture, DrawsTheWaveAsALineOnlyWhilePlaying) {
    feed.players[1] = {true, 440, 0.5};
    views.refresh();
    QImage img = host.image();
    const QColor green(0, 255, 0);
    int top = img.height(), bottom = -1;
    for (int x : {0, img.width() / 2, img.width() - 1}) {
        bool found = false;
        for (int y = 0; y < img.height(); ++y) found |= img.pixelColor(x, y) == green;
        EXPECT_TRUE(found) << "column " << x;
    }
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == green) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const double mid = (img.height() - 1) / 2.0;
    EXPECT_NEAR(mid - top, 0.5 * mid, 2.0);
    EXPECT_NEAR(bottom - mid, 0.5 * mid, 2.0);
    EXPECT_EQ(img.pixelColor(0, 0), kBackRgb);

    feed.players[1].playing = false;
    views.refresh();
    EXPECT_TRUE(onlyColour(host.image(), kBackRgb));
    feed.players[1].playing = true;
    views.EnableView(1, 0);
    views.refresh();
    EXPECT_TRUE(onlyColour(host.image(), Qt::black));
}

TEST_F(ScopeFixture, ClearViewBlanksAPlayingViewUntilItsNextRefresh) {
    feed.players[1] = {true, 440, 0.5};
    views.refresh();
    EXPECT_FALSE(onlyColour(host.image(), kBackRgb));
    views.ClearView(1);
    EXPECT_TRUE(onlyColour(host.image(), kBackRgb));
    EXPECT_TRUE(views.isEnabled(1)) << "the view stays on";
    views.refresh();
    EXPECT_FALSE(onlyColour(host.image(), kBackRgb)) << "and draws again while its player plays";
}

// Both views share a deck's box the way the console sets them up; the switch
// shows exactly the enabled one.
TEST(ViewSwitchTest, OnlyTheEnabledViewIsShown) {
    ToneFeed feed;
    Host host;
    SpectrumViewSet spectrum(&feed);
    OscilloscopeViewSet scope(&feed);
    scope.AttachWindow(0, &host.box);
    scope.SetLineColour(0, 0xFF00);
    scope.SetBackColour(0, 0);
    scope.EnableView(0, 0);
    spectrum.AttachWindow(0, &host.box);
    spectrum.SetBarColour(0, 0xFF00);
    spectrum.SetPeakColour(0, 255);
    spectrum.SetBackColour(0, 0);
    spectrum.SetDisplayMode(0, 2);
    spectrum.EnableView(0, 1);
    EXPECT_TRUE(spectrum.viewWidget(0)->isVisible());
    EXPECT_FALSE(scope.viewWidget(0)->isVisible());
    EXPECT_FALSE(scope.isRefreshing());

    scope.EnableView(0, 1);
    spectrum.EnableView(0, 0);
    EXPECT_FALSE(spectrum.viewWidget(0)->isVisible());
    EXPECT_TRUE(scope.viewWidget(0)->isVisible());
    feed.players[0] = {true, 440, 0.8};
    scope.refresh();
    const QImage img = host.image();
    EXPECT_GT(countColour(img, QColor(0, 255, 0)), img.width() / 2);
    EXPECT_EQ(countColour(img, QColor(255, 0, 0)), 0) << "no spectrum peaks behind the scope";
}

// Scope traces start at an upward zero crossing so a steady tone stands still.
TEST(ScopeTraceTest, StartsAtAnUpwardZeroCrossing) {
    std::vector<float> s(400);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(std::sin(2 * M_PI * (i + 17) / 50.0));
    const auto t = scopeTrace(s.data(), 400, 200);
    ASSERT_EQ(t.size(), 200u);
    EXPECT_GE(t[0], 0.0f);
    EXPECT_LT(t[0], 0.15f);
    EXPECT_GT(t[3], t[0]);
    EXPECT_EQ(scopeTrace(s.data(), 50, 200).size(), 50u) << "fewer samples than wanted";
    EXPECT_TRUE(scopeTrace(nullptr, 10, 5).empty());
}

}  // namespace
}  // namespace velmora
