// A deck on the real engine's offline backend: load, play, mix and route.
#include "common/ConsoleControls.h"
#include "OfflineDeckFixture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

TEST_F(OfflineDeck, LoadPlayMixAndRoute) {
    decks->loadRecord(0, line);
    engine->deliverEvents();  // SoundLoaded
    EXPECT_EQ(decks->display(0).lengthDigit(5)->CurrDigit(), 4);  // length 00:00:04
    EXPECT_EQ(decks->display(0).imgStop()->pictureIndex(), 1);
    EXPECT_EQ(decks->context().linkedEntry(0), 1);
    // The stored volume equals the fader: the first glide tick applies it.
    decks->mixer().tmrVolAdjust_Timer(0);
    EXPECT_FALSE(decks->context().decks[0].tmrVolAdjust.isActive());

    decks->transport().imgPlayButt_Click(0);
    engine->deliverEvents();  // SoundPlaying
    EXPECT_EQ(decks->display(0).imgPlay()->pictureIndex(), 1);
    EXPECT_TRUE(decks->context().decks[0].tmrTimeRefresh.isActive());

    const std::vector<float> pa = render(kPaDevice, kRate / 2);
    EXPECT_NEAR(measureFrequency(pa.data(), kRate / 2, kRate), 440.0, 3.0);
    const double at38 = rms(pa.data() + kRate / 2, kRate / 4);
    EXPECT_GT(at38, 0.01);
    EXPECT_LT(level(kMonitorDevice), 1e-6);

    // Channel fader and cross-fader at the top: louder on PA.
    test::channelFader(*window, 0)->setCurrVolume(100);
    test::crossFader(*window)->setCurrVolume(0, 100);
    decks->SetChannelVolume(0);
    level(kPaDevice);  // the gain settles
    EXPECT_GT(level(kPaDevice), at38 * 1.5);

    // Faded in: the monitor switch is refused and the mix stays on PA.
    decks->routing().imgPlayBackMon_Click(0);
    EXPECT_TRUE(decks->routing().onPA(0));
    // Faded towards deck 2 and switched: heard on the monitor only.
    test::crossFader(*window)->setCurrVolume(0, 0);
    test::crossFader(*window)->setCurrVolume(1, 100);
    decks->routing().imgPlayBackMon_Click(0);
    EXPECT_FALSE(decks->routing().onPA(0));
    settle();
    EXPECT_GT(level(kMonitorDevice), 0.01);
    EXPECT_LT(level(kPaDevice), 1e-6);
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Playing);

    // The clock follows the engine.
    decks->tmrTimeRefresh_Timer(0);
    EXPECT_GE(decks->display(0).positionDigit(5)->CurrDigit(), 1);

    // A release on the meter seeks the playing deck.
    decks->clock().ProgMeter_MouseUp(0, 3000.0f, 0, 3000.0f);
    EXPECT_NEAR(engine->GetPosition(0), 3000, 50);

    // The end of the track rewinds it and shows the stop lamp.
    render(kMonitorDevice, 2 * kRate);
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Stopped);
    EXPECT_EQ(decks->display(0).imgStop()->pictureIndex(), 1);
    EXPECT_EQ(engine->GetPosition(0), 0);
}

TEST_F(OfflineDeck, RoutingAStoppedCuedDeckKeepsItsPlaceAndVolume) {
    decks->loadRecord(1, line);
    engine->deliverEvents();
    engine->SetPosition(1, 1500);
    test::crossFader(*window)->setCurrVolume(1, 0);
    gGlobalParams.MonVol = 60;
    int loaded = 0;
    QObject::connect(engine.get(), &AudioEngineInterface::SoundLoaded, [&](int p, int) { loaded += p == 1; });
    decks->routing().imgPlayBackMon_Click(1);
    engine->deliverEvents();
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(engine->GetPlayerStatus(1), PlayerStatus::Stopped);
    EXPECT_EQ(engine->GetPosition(1), 1500);
    // Played from there, it is heard on the monitor only.
    decks->transport().imgPlayButt_Click(1);
    engine->deliverEvents();
    settle();
    EXPECT_GT(level(kMonitorDevice), 0.01);
    EXPECT_LT(level(kPaDevice), 1e-6);
}

TEST_F(OfflineDeck, MissingFileLeavesTheDeckEmptyAndLoadable) {
    const QString missing = TrackRecord().song("Gone").artist("X").category("Y").rating("1").dateAdded("")
        .filePath(home.file("gone.mp3")).eq("").cues("").line();
    decks->loadRecord(0, missing);
    engine->deliverEvents();
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Empty);
    EXPECT_FALSE(playlist.PlaylistEntryAt(1).Played);
    EXPECT_EQ(decks->display(0).lblCurrSongName()->text(), "");
    decks->loadRecord(0, line);
    engine->deliverEvents();
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Stopped);
    EXPECT_TRUE(playlist.PlaylistEntryAt(1).Played);
}

}  // namespace
