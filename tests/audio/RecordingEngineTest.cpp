// The recording stand-in that console tests use: calls become text lines, the
// player model follows the commands, events come only when asked for.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QCoreApplication>
#include <QTest>

#include "common/RecordingAudioEngine.h"
#include "common/TestEnv.h"

using velmora::AudioEngineInterface;
using velmora::PlayerStatus;
using velmora::RecordingAudioEngine;

TEST(RecordingAudioEngine, RecordsCallsAndKeepsAPlayerModel) {
    RecordingAudioEngine fake;
    EXPECT_EQ(fake.GetOutputVolume(0), 50);  // before InitPlayers
    EXPECT_EQ(fake.InitPlayers(4, 0, 2, 2, 2, 1), 4);
    fake.durations.insert("/music/a.mp3", 65000);
    EXPECT_TRUE(fake.LoadSound(0, "/music/a.mp3"));
    fake.SetVolume(1, 50);
    fake.SetPitch(0, 2.5f);
    fake.PlaySound(0);
    fake.SetPosition(0, 70000);
    EXPECT_EQ(fake.calls.mid(0, 6), QStringList({"GetOutputVolume(0)", "InitPlayers(4,0,2,2,2,1)", "LoadSound(0,/music/a.mp3)",
                                                 "SetVolume(1,50)", "SetPitch(0,2.5)", "PlaySound(0)"}));
    EXPECT_EQ(fake.GetPlayerStatus(0), PlayerStatus::Playing);
    EXPECT_EQ(fake.GetPosition(0), 65000);  // clamped to the length
    EXPECT_EQ(fake.GetDurationText(0), "01:05:000");
    EXPECT_EQ(fake.player(2).device, 2);
    EXPECT_EQ(fake.GetOutputDeviceName(fake.GetOutputDeviceCount()), "PA_Out");

    fake.failingPaths.insert("/music/bad.mp3");
    EXPECT_FALSE(fake.LoadSound(0, "/music/bad.mp3"));
    EXPECT_EQ(fake.GetPlayerStatus(0), PlayerStatus::Empty);
    EXPECT_FALSE(fake.LastError(0).isEmpty());

    RecordingAudioEngine failing;
    failing.initPlayersAnswer = -1;
    EXPECT_EQ(failing.InitPlayers(4, 0, 0, 0, 0, 0), -1);
    failing.PlaySound(0);
    EXPECT_EQ(failing.GetPlayerStatus(0), PlayerStatus::Empty);
}

TEST(RecordingAudioEngine, EventsOnlyWhenAskedOrQueuedWithAutoEvents) {
    RecordingAudioEngine fake;
    fake.InitPlayers(4, 0, 0, 0, 0, 0);
    QSignalSpy playing(&fake, &AudioEngineInterface::SoundPlaying);
    QSignalSpy done(&fake, &AudioEngineInterface::SoundDone);
    fake.LoadSound(1, "/x.mp3");
    fake.PlaySound(1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(playing.count(), 0);
    fake.emitSoundDone(1);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(fake.GetPlayerStatus(1), PlayerStatus::Stopped);

    fake.autoEvents = true;
    fake.PlaySound(1);
    fake.PlaySound(1);  // refused while playing: no second event
    EXPECT_EQ(playing.count(), 0);  // never inside the call
    fake.deliverQueuedEvents();
    EXPECT_EQ(playing.count(), 1);
    // And from the event loop, for tests that let it turn.
    fake.StopSound(1);
    QSignalSpy stopped(&fake, &AudioEngineInterface::SoundStopped);
    EXPECT_TRUE(velmora::test::waitUntil([&] { return stopped.count() == 1; }));
}
