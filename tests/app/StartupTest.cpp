/*
 * Checks start-up through the AppTest fixture: the data-folder layout, today's empty playlist, the
 * splash texts and the pauses between them, the single-instance lock, the title switch and how
 * stored output devices become the arguments of InitPlayers. It also covers the failures that end
 * the program early. Each test makes a TempHome, runs start() or Main(), and then reads the files,
 * the engine's call list, the recorded dialogs, log entries and exit codes. The instance lock is
 * taken in the data folder itself, so a second Program or a second process on the same folder ends
 * with exit code 0 and changes nothing.
 */
#include <QApplication>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include "AppFixture.h"
#include "app/MainLoadProcs.h"
#include "app/SingleInstance.h"
#include "core/SettingsFile.h"
#include "core/files/TextFile.h"

namespace velmora::test {
namespace {

// Byte string placed between the fields of the catalogue and genre lines that the tests below
// write.
#define FIELD_SEP "\xC2\xA6\xC2\xB2\xC2\xA6"

TEST_F(AppTest, FirstStartInEmptyFolderCreatesExactlyItsFoldersAndTodaysPlaylist) {
    // This run starts from an empty folder, so every folder listed below and the lock file are
    // made by the start-up itself.
    TempHome home(false);
    start();
    ASSERT_FALSE(program->ended());
    ASSERT_TRUE(program->firstActivationDone());

    const QStringList expected{"Catalogs", "Catalogs/Jingles", "Catalogs/PlayLists",
                               "Catalogs/PlayLists/" + kToday + ".plt", "Logs", "Velmora.lock"};
    EXPECT_EQ(tree(home.path()), expected);
    // Today's playlist is created empty.
    EXPECT_EQ(readBytes(home.file("Catalogs/PlayLists/" + kToday + ".plt")).size(), 0);

    EXPECT_EQ(splashTexts, (QStringList{"Backing up catalog file...", "Backing up catalog file... Done",
                                        "Check directory structure...", "Check directory structure... Done",
                                        "Loading controls...", "Initializing mixing station...",
                                        "Initializing mixing station... Done"}));
    // No genre table in the data folder: the one built into the program is read,
    // the controls are enabled, and nothing is logged.
    EXPECT_FALSE(QFileInfo::exists(errorLogFile())) << readBytes(errorLogFile()).toStdString();
    // The only save-server call is the creation of the catalogue file.
    EXPECT_EQ(saveServerLog, QStringList{"Create " + catalogueFile()});
    EXPECT_TRUE(program->console()->window()->isVisible());
    EXPECT_EQ(program->splash(), nullptr) << "the splash is closed once the console shows";
    // Seven status texts, 250 ms before the self-test and 250 ms per deck.
    EXPECT_EQ(pausedMs, 7 * 50 + 250 + 2 * 250);
    EXPECT_TRUE(settingsLoaded());
    EXPECT_EQ(gGlobalParams.MonVol, 75);
    // With MonVol at 75 the knob stands at 16, matching the pair in the MasterKnob test.
    EXPECT_EQ(program->console()->MonitorKnob(), MainLoadProcs::MasterKnobFor(75)) << "the knob shows the monitor volume";
}

TEST_F(AppTest, SecondStartKeepsFilledPlaylistsAndSweepsEmptyOnes) {
    TempHome home;
    // A one-line catalogue holding track TRKID1. After start-up its bytes must appear unchanged in
    // MP3Tracks.bkp.
    const QByteArray catalogue = FIELD_SEP "TRKID1" FIELD_SEP "Song\r\n";
    writeBytes(home.file("Catalogs/MP3Tracks.clg"), catalogue);
    writeBytes(home.file("Catalogs/Genres.gnr"), "0" FIELD_SEP "Blues\r\n1" FIELD_SEP "Classic Rock\r\n");
    // old.plt is empty and is swept away, while keep.plt names a track and stays exactly as
    // written.
    writeBytes(home.file("Catalogs/PlayLists/old.plt"), "");
    writeBytes(home.file("Catalogs/PlayLists/keep.plt"), "TRKID1\r\n");
    start();
    ASSERT_FALSE(program->ended());
    EXPECT_FALSE(QFileInfo::exists(home.file("Catalogs/PlayLists/old.plt")));
    EXPECT_EQ(readBytes(home.file("Catalogs/PlayLists/keep.plt")), "TRKID1\r\n");
    EXPECT_EQ(readBytes(home.file("Catalogs/PlayLists/" + kToday + ".plt")).size(), 0);
    EXPECT_EQ(readBytes(home.file("Catalogs/MP3Tracks.bkp")), catalogue);
    EXPECT_FALSE(QFileInfo::exists(errorLogFile())) << readBytes(errorLogFile()).toStdString();
}

TEST_F(AppTest, TodaysPlaylistWithTracksIsLeftAlone) {
    TempHome home;
    writeBytes(home.file("Catalogs/PlayLists/" + kToday + ".plt"), "TRKID4\r\nTRKID9\r\n");
    start();
    EXPECT_EQ(readBytes(home.file("Catalogs/PlayLists/" + kToday + ".plt")), "TRKID4\r\nTRKID9\r\n");
}

TEST_F(AppTest, SecondInstanceEndsWithoutWindowOrFiles) {
    TempHome home(false);
    start();
    ASSERT_FALSE(program->ended());
    const QStringList before = tree(home.path());
    const auto windowsBefore = QApplication::topLevelWidgets().size();

    QStringList seen;
    ProgramServices s = services();
    s.splashStatusSeen = [&](const QString& t) { seen << t; };
    // The second Program gets no engine at all. It must end before needing one: Main returns 0,
    // with no splash text, no new window and no file change.
    s.createEngine = [] { return std::unique_ptr<AudioEngineInterface>(); };
    Program second({}, s);
    EXPECT_EQ(second.Main(), 0);
    EXPECT_TRUE(second.secondInstance());
    EXPECT_TRUE(second.ended());
    EXPECT_EQ(second.console(), nullptr);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    EXPECT_EQ(tree(home.path()), before);
}

// The lock lives in the data folder itself: a console started with another
// runtime folder (another login, a sandbox) still finds it held.
TEST_F(AppTest, TheProgramItselfEndsAtOnceWhenAnotherHoldsTheDataFolder) {
    TempHome home(false);
    SingleInstance holder(home.path());
    ASSERT_TRUE(holder.acquire());
    const QStringList before = tree(home.path());
    EXPECT_EQ(before, QStringList{"Velmora.lock"});
    QTemporaryDir otherRuntime;
    QProcess p;
    // Kills the child process if it is still running when the test returns, including an early
    // return from a failed ASSERT, and waits up to 5 s for it.
    struct KillOnExit {
        QProcess& process;
        ~KillOnExit() {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    } killOnExit{p};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELMORA_AUDIO", "null");
    env.insert("XDG_RUNTIME_DIR", otherRuntime.path());
    p.setProcessEnvironment(env);
    // The built binary runs with the offscreen platform and the null audio setting. It must finish
    // within 20 s, exit normally with code 0 and leave the folder tree as it was.
    p.start(QStringLiteral(VELMORA_BIN_DIR "/velmora"), {});
    ASSERT_TRUE(p.waitForFinished(20000)) << "the second console runs on the held data folder";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(tree(home.path()), before);
    // Once the holder lets go, a new SingleInstance acquires the lock.
    holder.release();
    SingleInstance next(home.path());
    EXPECT_TRUE(next.acquire()) << "released with the holder";
}

TEST_F(AppTest, SwitchSPShowsTheDataFolderInTheTitle) {
    TempHome home;
    const QString expected = "Executing from: " + QDir::toNativeSeparators(dataFolder());
    // Only the single argument SP sets the title, and the match is case-sensitive. The loop shows
    // that sp, SP with an extra argument, and SPX each leave the title empty.
    start({"SP"});
    EXPECT_EQ(program->console()->TitleCaption(), expected);
    program->console()->SetTitleCaption("changed");
    // Sending a WindowActivate event sets the title again, overwriting the changed caption.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(program->console()->window(), &activate);
    EXPECT_EQ(program->console()->TitleCaption(), expected) << "set again at every activation";

    for (const QStringList& args : {QStringList{"sp"}, QStringList{"SP", "x"}, QStringList{"SPX"}}) {
        program.reset();
        start(args);
        EXPECT_EQ(program->console()->TitleCaption(), "") << args.join(' ').toStdString();
    }
}

TEST_F(AppTest, ConsoleLoadCreatesPlayersOnStoredDevicesAndIdlesTheConsole) {
    TempHome home;
    QDir().mkpath(QFileInfo(SettingsStore::filePath()).absolutePath());
    // OutputDeck2PA holds a non-number, which is logged and read as device 0. With deck 1 on 2, no
    // jingle entry and the monitor on 1, this yields the 2,0,0,1 at the end of the InitPlayers
    // call.
    writeBytes(SettingsStore::filePath(), "[Hardware]\nOutputDeck1PA=2\nOutputDeck2PA=abc\nOutputMonitor=1\n");
    start();
    ASSERT_NE(engine, nullptr);
    const QStringList& c = engine->calls;
    const auto at = [&](const QString& call) { return c.indexOf(call); };
    ASSERT_GE(at("InitPlayers(4," + QString::number(quintptr(program->console()->window()->winId())) + ",2,0,0,1)"), 0)
        << c.join(' ').toStdString();
    // Order checked: GetOutputVolume(0) comes before InitPlayers, then SetOutputVolume for outputs
    // 0 and 1 at 50, then SetVolume for players 0 and 1.
    EXPECT_LT(at("GetOutputVolume(0)"), c.indexOf(QRegularExpression("InitPlayers.*")));
    EXPECT_LT(c.indexOf(QRegularExpression("InitPlayers.*")), at("SetOutputVolume(0,50)"));
    EXPECT_LT(at("SetOutputVolume(1,50)"), at("SetVolume(0,50)"));
    EXPECT_LT(at("SetVolume(0,50)"), at("SetVolume(1,50)"));
    EXPECT_GE(at("SetProperty(0,4,1)"), 0);
    auto* console = dynamic_cast<BasicConsoleSurface*>(program->console());
    ASSERT_TRUE(console);
    EXPECT_TRUE(console->playedShown());
    EXPECT_EQ(logCount("Hardware/OutputDeck2PA"), 1) << "the bad device is logged and means device 0";
    // After the first activation: cross-fader at 50, channel faders at 75, pitch 0.
    EXPECT_EQ(program->console()->CrossFader(0), 50);
    EXPECT_EQ(program->console()->CrossFader(1), 50);
    EXPECT_EQ(program->console()->ChannelFader(0), 75);
    EXPECT_EQ(program->console()->ChannelFader(1), 75);
    EXPECT_EQ(program->console()->PitchFader(1), 0.0f);
}

TEST(MasterKnob, IsTheInverseOfTheKnobsVolumeMapping) {
    // Pairs of volume and knob position, where 75 gives 16 as the first-start test expects. A
    // volume of 40000 throws Failure instead.
    const std::pair<int, int> cases[] = {{100, 49}, {50, -19}, {0, -90}, {75, 16}, {25, -54}, {-50, -161}};
    for (auto [volume, knob] : cases) EXPECT_EQ(MainLoadProcs::MasterKnobFor(volume), knob) << volume;
    EXPECT_THROW(MainLoadProcs::MasterKnobFor(40000), Failure);
}

TEST_F(AppTest, SoundCardErrorShowsTheBoxAndEndsLeavingNothingBehind) {
    TempHome home;
    // An answer of 0 from InitPlayers is taken as the sound-card error. It produces a critical box
    // and exit code 1, and leaves no splash, no activation, no save server, no settings and no log
    // behind.
    initPlayersAnswer = 0;
    start();
    EXPECT_TRUE(program->ended());
    EXPECT_EQ(exits, QList<int>{1});
    EXPECT_EQ(dialogs, QStringList{"critical|ERROR!|" + kSoundCardMessage});
    EXPECT_EQ(program->splash(), nullptr);
    EXPECT_FALSE(program->console()->window()->isVisible());
    EXPECT_FALSE(program->firstActivationDone());
    EXPECT_TRUE(saveServerLog.isEmpty()) << "the save server is not started";
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::filePath())) << "nothing written";
    EXPECT_FALSE(QFileInfo::exists(errorLogFile()));
    SingleInstance next(home.path());
    EXPECT_TRUE(next.acquire()) << "the instance lock is released";
}

TEST_F(AppTest, DataFolderThatCannotBeCreatedEndsTheProgram) {
    TempHome home(false);
    // A file named Catalogs blocks that folder. The start-up logs under Main, shows the box and
    // exits with 1, leaving neither splash nor console.
    writeBytes(home.path() + "/Catalogs", "a file where the folder belongs");
    start();
    EXPECT_TRUE(program->ended());
    EXPECT_EQ(exits, QList<int>{1});
    EXPECT_EQ(program->splash(), nullptr);
    EXPECT_EQ(program->console(), nullptr);
    EXPECT_EQ(logCount("ProcedureName: Main"), 1);
    // Said in a box too, for a user who started it from the desktop.
    EXPECT_EQ(dialogs, QStringList{"critical|ERROR!|Velmora cannot use its data folder " + home.path() +
                                   "\r\nThe folder cannot be created: " + home.path() +
                                   "/Catalogs (something that is not a folder stands at that name)"});
    SingleInstance next(home.path());
    EXPECT_TRUE(next.acquire());
}

// The start-up pauses (so the splash stays readable) before it shows the
// console and before the first activation; the standard service sleeps them,
// here they are summed. How long the start-up takes on a machine is measured by
// the start-up benchmark, not here.
TEST_F(AppTest, StartUpPausesBeforeShowingAndActivating) {
    TempHome home;
    program = std::make_unique<Program>(QStringList{}, services());
    program->Main();
    // These are the pauses summed before Main returned with the console shown; they include at
    // least the seven 50 ms status pauses.
    const int shownAfterPausesMs = pausedMs;
    runUntil([&] { return program->firstActivationDone(); }, 30000);
    ASSERT_TRUE(program->firstActivationDone());
    EXPECT_GE(shownAfterPausesMs, 7 * 50);
    // With the activation's pauses added, the total reaches at least 1100 ms, as traced in the
    // first-start test.
    EXPECT_GE(pausedMs, 1100);
}

// The server's list changes order when a device comes or goes: a stored name
// present in the list wins over its index, a missing one leaves the index (and
// is logged, and kept for when the device is back), and the shut-down stores the
// name beside each index.
TEST_F(AppTest, StoredOutputNamesWinOverTheirIndicesAndAreStoredBesideThem) {
    TempHome home;
    QDir().mkpath(QFileInfo(SettingsStore::filePath()).absolutePath());
    // Written when the list was: Default output, PA_Out, Monitor_Out, USB Phones.
    writeBytes(SettingsStore::filePath(),
               "[Hardware]\nOutputDeck1PA=1\nOutputDeck1PAName=PA_Out\nOutputDeck2PA=1\nOutputDeck2PAName=PA_Out\n"
               "OutputJinglePA=3\nOutputJinglePAName=USB Phones\nOutputMonitor=2\nOutputMonitorName=Monitor_Out\n");
    start();  // the stand-in's list: Default output, Monitor_Out, PA_Out
    ASSERT_NE(engine, nullptr);
    // Trace against the list Default output (0), Monitor_Out (1), PA_Out (2): both decks' PA_Out
    // moves from 1 to 2, and the monitor's Monitor_Out moves from 2 to 1. USB Phones is absent, so
    // the jingle keeps index 3, which gives 2,2,3,1.
    const QString init = "InitPlayers(4," + QString::number(quintptr(program->console()->window()->winId())) + ",2,2,3,1)";
    EXPECT_GE(engine->calls.indexOf(init), 0) << engine->calls.join(' ').toStdString();
    EXPECT_EQ(logCount("\"USB Phones\""), 1) << "the missing device is logged";
    // Ending the session writes each index with its name beside it. The absent device keeps both
    // its stored index and its name.
    program->endSession();

    const SettingsFile s = SettingsFile::parse(readBytes(SettingsStore::filePath()));
    EXPECT_EQ(s.value("Hardware", "OutputDeck1PA"), QStringLiteral("2"));
    EXPECT_EQ(s.value("Hardware", "OutputDeck1PAName"), QStringLiteral("PA_Out"));
    EXPECT_EQ(s.value("Hardware", "OutputMonitor"), QStringLiteral("1"));
    EXPECT_EQ(s.value("Hardware", "OutputMonitorName"), QStringLiteral("Monitor_Out"));
    EXPECT_EQ(s.value("Hardware", "OutputJinglePA"), QStringLiteral("3"));
    EXPECT_EQ(s.value("Hardware", "OutputJinglePAName"), QStringLiteral("USB Phones"));

    // A first run with indices only learns the names of the devices it uses.
    program.reset();
    // With indices only, deck 1's index 2 is PA_Out, deck 2 has no entry and so gets 0, which is
    // Default output, and the monitor's index 1 is Monitor_Out. Those names are stored at the end.
    writeBytes(SettingsStore::filePath(), "[Hardware]\nOutputDeck1PA=2\nOutputMonitor=1\n");
    start();
    program->endSession();
    const SettingsFile t = SettingsFile::parse(readBytes(SettingsStore::filePath()));
    EXPECT_EQ(t.value("Hardware", "OutputDeck1PAName"), QStringLiteral("PA_Out"));
    EXPECT_EQ(t.value("Hardware", "OutputDeck2PAName"), QStringLiteral("Default output"));
    EXPECT_EQ(t.value("Hardware", "OutputMonitorName"), QStringLiteral("Monitor_Out"));
}

}  // namespace
}  // namespace velmora::test
