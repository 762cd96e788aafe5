// The console's side of the save server: RuskelCat with the real pellwick, its
// restart and re-send, the forwarder and the CatalogSaved handler.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

#include "common/EventLoopStall.h"
#include "common/PellwickHarness.h"
#include "app/wiring/CatalogSaveHooks.h"
#include "catsaver/RuskelCat.h"
#include "common/ErrorLog.h"
#include "common/TestEnv.h"
#include "core/ModuleState.h"
#include "core/Trap.h"
#include "core/files/CatalogueLock.h"
#include "core/files/DataFolder.h"
#include "playlists/PlaylistModel.h"
#include "common/PlaylistEntries.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class RuskelCatTest : public ::testing::Test {
protected:
    TempHome home;
    QString catalogue = catalogueFile();
    QString line1 = catalogueLine("TRKID1", {"One", "Ärtist", "Pop", "", "3"});
    QString line2 = catalogueLine("TRKID2", {"Two", "Bänd", "Rock", "", "4"});
    PlaylistModel playlist;

    void SetUp() override {
        ResetModuleState();
        writeBytes(catalogue, utf8Lines({line1, line2}));
        playlist.AppendPlaylistEntry({"TRKID1", line1, false});
        playlist.AppendPlaylistEntry({"TRKID2", line2, false});
    }
    void TearDown() override { ResetModuleState(); }

    // A saver that says "ready", then takes every line and never answers (hung,
    // or stopped); each start adds a line to the file "starts".
    QString muteSaver() {
        return writeStandInSaver(home.file("mute-pellwick.sh"),
                                 QStringLiteral("echo started >> '%1'\necho '{\"ev\":\"ready\"}'\nexec cat >/dev/null\n")
                                     .arg(home.file("starts")));
    }
    int saverStarts() const { return int(readBytes(home.file("starts")).count("started")); }
};

TEST_F(RuskelCatTest, SaveThroughTheForwarderReachesFileAndPlaylistEntry) {
    RuskelCat cat(nullptr, pellwickPath());
    connectCatalogSavedHandler(cat, confirmedLinesInto(playlist));
    QSignalSpy saved(&cat, &RuskelCat::CatalogSaved);
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    const QString new2 = catalogueLine("TRKID2", {"Two (edit)", "Bänd", "Rock", "", "5"});
    SaveCatalog(&cat, 2, "TRKID2", new2);
    ASSERT_TRUE(saved.wait(kGenerousWaitMs));
    EXPECT_EQ(saved.at(0).at(0).toInt(), 2);
    EXPECT_EQ(saved.at(0).at(1).toString(), new2);
    EXPECT_EQ(playlist.PlaylistEntryAt(2).Detail, new2);
    EXPECT_EQ(readBytes(catalogue), utf8Lines({line1, new2}));
    cat.Release();
    EXPECT_FALSE(errorLog().contains("not confirmed")) << "the answered request is no longer waiting";
}

TEST_F(RuskelCatTest, FailureIsSignalledAndLogged) {
    RuskelCat cat(nullptr, pellwickPath());
    QSignalSpy failed(&cat, &RuskelCat::CatalogSaveFailure);
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    cat.SaveCatalog(7, "TRKID9", catalogueLine("TRKID9", {"gone"}));
    ASSERT_TRUE(failed.wait(kGenerousWaitMs));
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Entry Not Found"));
    EXPECT_TRUE(errorLog().contains("Entry Not Found (track TRKID9, playlist index 7)"));
    EXPECT_TRUE(errorLog().contains("Module: frmMain"));
    cat.Release();
    EXPECT_FALSE(errorLog().contains("not confirmed")) << "answered: it is not sent again";
}

TEST_F(RuskelCatTest, ReleaseWritesAPendingRequest) {
    RuskelCat cat(nullptr, pellwickPath());
    QSignalSpy saved(&cat, &RuskelCat::CatalogSaved);
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    const QString new1 = catalogueLine("TRKID1", {"released"});
    cat.SaveCatalog(1, "TRKID1", new1);
    cat.Release();
    EXPECT_FALSE(errorLog().contains("did not end within")) << "Pellwick ended by itself, it was not stopped";
    EXPECT_FALSE(cat.isRunning());
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(readBytes(catalogue), utf8Lines({new1, line2}));
}

TEST_F(RuskelCatTest, AHandlerMayReleaseFromInsideTheSavedSignal) {
    RuskelCat cat(nullptr, pellwickPath());
    int calls = 0;
    QObject::connect(&cat, &RuskelCat::CatalogSaved, [&] {
        ++calls;
        cat.Release();
    });
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    const QString new1 = catalogueLine("TRKID1", {"a"});
    const QString new2 = catalogueLine("TRKID2", {"b"});
    cat.SaveCatalog(1, "TRKID1", new1);
    cat.SaveCatalog(2, "TRKID2", new2);
    ASSERT_TRUE(test::waitUntil([&] { return calls >= 1 && !cat.isRunning() && runningChildren("pellwick").empty(); }));
    // The process object let go inside its own signal is deleted now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(readBytes(catalogue), utf8Lines({new1, new2}));
}

// A Pellwick killed before it wrote anything: a new one is started at once and
// writes the waiting change, with nothing more asked of the console.
TEST_F(RuskelCatTest, AKilledPellwickIsRestartedAtOnceAndWritesTheWaitingChange) {
    RuskelCat cat(nullptr, pellwickPath());
    QSignalSpy saved(&cat, &RuskelCat::CatalogSaved);
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    ASSERT_TRUE(test::waitUntil([&] { return cat.isRunning(); }));
    const std::vector<pid_t> first = runningChildren("pellwick");
    ASSERT_EQ(first.size(), 1u);
    const QString new1 = catalogueLine("TRKID1", {"before the crash"});
    cat.SaveCatalog(1, "TRKID1", new1);
    ::kill(first[0], SIGKILL);  // the request is still in the console's write buffer
    ASSERT_TRUE(test::waitUntil([&] { return readBytes(catalogue) == utf8Lines({new1, line2}); }));
    ASSERT_TRUE(test::waitUntil([&] { return saved.size() == 1; }));
    const std::vector<pid_t> now = runningChildren("pellwick");
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], first[0]);
    EXPECT_TRUE(errorLog().contains("Pellwick stopped unexpectedly (1 unanswered request(s)); it is restarted now"))
        << errorLog().toStdString();
    cat.Release();
}

// A Pellwick that ends whenever it is given a change: one restart per change,
// then it is logged, the change is given up and the user is told; the next
// change tries again, without the one given up.
TEST_F(RuskelCatTest, APellwickThatKeepsEndingIsRestartedOncePerChangeNotInALoop) {
    const QString starts = home.file("starts");
    const QString script = home.file("failing-pellwick.sh");
    writeBytes(script, QStringLiteral("#!/bin/sh\necho started >> '%1'\necho '{\"ev\":\"ready\"}'\n"
                                      "read init\nread request\nexit 3\n")
                           .arg(starts)
                           .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto startCount = [&] { return int(readBytes(starts).count("started")); };

    RuskelCat cat(nullptr, script);
    QSignalSpy notSaved(&cat, &RuskelCat::ChangeNotSaved);
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    ASSERT_TRUE(test::waitUntil([&] { return cat.isRunning(); }));
    const QString new1 = catalogueLine("TRKID1", {"one"});
    cat.SaveCatalog(1, "TRKID1", new1);
    ASSERT_TRUE(test::waitUntil([&] { return notSaved.size() == 1; }));
    // Given up right at the second end: nothing is starting any more.
    EXPECT_TRUE(test::waitUntil([&] { return runningChildren("failing-pellwick.sh").empty(); }));
    EXPECT_FALSE(cat.isRunning());
    EXPECT_EQ(startCount(), 2);
    EXPECT_EQ(notSaved.at(0).at(0).toString(), new1);
    EXPECT_EQ(errorLog().count("it is restarted now"), 1);
    EXPECT_EQ(errorLog().count("Pellwick ended with exit code 3 (1 unanswered request(s)); it is restarted on the next save"), 1);

    const QString new2 = catalogueLine("TRKID2", {"two"});
    cat.SaveCatalog(2, "TRKID2", new2);
    ASSERT_TRUE(test::waitUntil([&] { return notSaved.size() == 2; }));
    EXPECT_TRUE(test::waitUntil([&] { return runningChildren("failing-pellwick.sh").empty(); }));
    EXPECT_EQ(startCount(), 4);
    EXPECT_EQ(notSaved.at(1).at(0).toString(), new2) << "the change given up is not told again";
    EXPECT_EQ(errorLog().count("(1 unanswered request(s))"), 4) << "each start had the new change alone to write";
    EXPECT_EQ(readBytes(catalogue), utf8Lines({line1, line2}));
}

// A Pellwick that takes the changes and never answers (hung, or stopped) is
// ended and started again once; when the new one is silent too, the change is
// given up and the user told, as for any failed save.
TEST_F(RuskelCatTest, APellwickThatNeverAnswersIsRestartedOnceThenTheChangeIsTold) {
    RuskelCat cat(nullptr, muteSaver());
    cat.setAnswerTimeoutMs(300);
    QStringList told;
    connectChangeNotSavedNotice(cat, [&](const QString& text) { told << text; });
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    ASSERT_TRUE(test::waitUntil([&] { return cat.isRunning(); }));
    cat.SaveCatalog(1, "TRKID1", catalogueLine("TRKID1", {"One (edit)"}));
    ASSERT_TRUE(test::waitUntil([&] { return !told.isEmpty(); })) << errorLog().toStdString();
    EXPECT_EQ(told, QStringList{"The change to One (edit) could not be saved: the save server (Pellwick) did not answer"});
    EXPECT_EQ(saverStarts(), 2);
    EXPECT_EQ(errorLog().count("answered none of 1 request(s) within 300 ms; it is stopped and restarted now"), 1)
        << errorLog().toStdString();
    EXPECT_EQ(errorLog().count("answered none of 1 request(s) within 300 ms; the changes are given up"), 1);
    EXPECT_TRUE(test::waitUntil([&] { return runningChildren().empty(); })) << "both silent servers were ended";
    EXPECT_EQ(readBytes(catalogue), utf8Lines({line1, line2}));
    cat.Release();
    EXPECT_FALSE(errorLog().contains("not confirmed")) << "the change told as not saved is not sent again";
}

// A stand-in saver that says "ready", reads the init and three requests, then
// writes the given answers 200 ms apart and stays silent: each confirmation is
// an answer, so a batch that takes longer than the console's patience in all,
// answered one by one, is no hang.
TEST_F(RuskelCatTest, EachConfirmationGivesTheSaverItsFullTimeAgain) {
    const QString answers = home.file("answers");
    const QString script = writeStandInSaver(
        home.file("slow-pellwick.sh"),
        QStringLiteral("echo started >> '%1'\necho '{\"ev\":\"ready\"}'\nread init; read one; read two; read three\n"
                       "while IFS= read -r answer; do sleep 0.2; printf '%s\\n' \"$answer\"; done < '%2'\n"
                       "exec cat >/dev/null\n")
            .arg(home.file("starts"), answers));
    const QString new1 = catalogueLine("TRKID1", {"one"}), new2 = catalogueLine("TRKID2", {"two"}),
                  new3 = catalogueLine("TRKID3", {"three"});
    writeBytes(answers, pellwick::savedEventLine(1, new1) + pellwick::savedEventLine(2, new2) +
                            pellwick::savedEventLine(3, new3));

    RuskelCat cat(nullptr, script);
    cat.setAnswerTimeoutMs(350);
    QSignalSpy saved(&cat, &RuskelCat::CatalogSaved);
    QSignalSpy notSaved(&cat, &RuskelCat::ChangeNotSaved);
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    ASSERT_TRUE(test::waitUntil([&] { return cat.isRunning(); }));
    cat.SaveCatalog(1, "TRKID1", new1);
    cat.SaveCatalog(2, "TRKID2", new2);
    cat.SaveCatalog(3, "TRKID3", new3);
    ASSERT_TRUE(test::waitUntil([&] { return saved.size() + notSaved.size() == 3; })) << errorLog().toStdString();
    EXPECT_EQ(saved.size(), 3);
    EXPECT_EQ(saverStarts(), 1) << "a working saver was not ended";
    EXPECT_FALSE(errorLog().contains("answered none")) << errorLog().toStdString();
    cat.Release();
}

// A saver that hangs each time while the DJ goes on editing: new changes do not
// buy it more restarts, so it is given up and the changes told while the
// edits still come.
TEST_F(RuskelCatTest, ASaverThatKeepsHangingIsGivenUpWhileEditsGoOn) {
    RuskelCat cat(nullptr, muteSaver());
    cat.setAnswerTimeoutMs(300);
    QSignalSpy notSaved(&cat, &RuskelCat::ChangeNotSaved);
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    ASSERT_TRUE(test::waitUntil([&] { return cat.isRunning(); }));
    // An edit every 100 ms, a third of the saver's time, forty in all.
    constexpr int kEdits = 40;
    int edits = 0, editsWhenTold = 0;
    QTimer editing;
    QObject::connect(&editing, &QTimer::timeout, [&] {
        ++edits;
        cat.SaveCatalog(1 + edits % 2, trackId(1 + edits % 2), catalogueLine(trackId(1 + edits % 2), {QString::number(edits)}));
        if (edits == kEdits) editing.stop();
    });
    QObject::connect(&cat, &RuskelCat::ChangeNotSaved, [&] {
        if (editsWhenTold == 0) editsWhenTold = edits;
        editing.stop();
    });
    editing.start(100);
    ASSERT_TRUE(test::waitUntil([&] { return !notSaved.isEmpty(); })) << errorLog().toStdString();
    EXPECT_LT(editsWhenTold, kEdits) << "told only once the edits stopped";
    EXPECT_EQ(saverStarts(), 2) << "started, then restarted once";
    EXPECT_EQ(errorLog().count("the changes are given up"), 1) << errorLog().toStdString();
    EXPECT_EQ(readBytes(catalogue), utf8Lines({line1, line2}));
}

// Pellwick waits for the catalogue lock that another writer holds (here the
// test), for longer than the console's patience: it says so, the console counts
// that as an answer, and the change is written once the lock is free, by the
// Pellwick that waited.
TEST_F(RuskelCatTest, ASaverWaitingForTheCatalogueLockIsNotTakenForAHang) {
    RuskelCat cat(nullptr, pellwickPath());
    constexpr int kPatienceMs = 300;
    cat.setAnswerTimeoutMs(kPatienceMs);
    QSignalSpy saved(&cat, &RuskelCat::CatalogSaved);
    QSignalSpy notSaved(&cat, &RuskelCat::ChangeNotSaved);
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    ASSERT_TRUE(test::waitUntil([&] { return cat.isRunning(); }));
    const std::vector<pid_t> saver = runningChildren("pellwick");
    auto other = std::make_unique<CatalogueLock>(catalogue, 0);
    ASSERT_TRUE(other->isLocked());

    const QString new1 = catalogueLine("TRKID1", {"One (edit)"});
    cat.SaveCatalog(1, "TRKID1", new1);
    ASSERT_TRUE(test::waitUntil([&] { return errorLog().contains("Pellwick waits up to 10000 ms for the catalogue lock"); }))
        << errorLog().toStdString();
    // The other writer lets go after several of the console's answer waits.
    QTimer::singleShot(4 * kPatienceMs, [&] { other.reset(); });
    ASSERT_TRUE(test::waitUntil([&] { return saved.size() + notSaved.size() == 1; })) << errorLog().toStdString();
    EXPECT_EQ(saved.size(), 1);
    EXPECT_FALSE(other) << "written only once the lock was free";
    EXPECT_EQ(readBytes(catalogue), utf8Lines({new1, line2}));
    EXPECT_EQ(runningChildren("pellwick"), saver) << "the waiting saver was not ended";
    EXPECT_FALSE(errorLog().contains("answered none")) << errorLog().toStdString();
    cat.Release();
}

// Pellwick is started and its "ready" awaited while the event loop runs on:
// the calls return at once and the changes wait for it.
TEST_F(RuskelCatTest, StartingWaitsForReadyWithoutHoldingTheEventLoop) {
    // The real pellwick, held back before it starts until the test writes into the gate.
    const QString gate = home.file("gate");
    ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    const QString script = home.file("slow-pellwick.sh");
    writeBytes(script, QStringLiteral("#!/bin/sh\nread go < '%1'\nexec '%2'\n").arg(gate, pellwickPath()).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    RuskelCat cat(nullptr, script);
    QSignalSpy saved(&cat, &RuskelCat::CatalogSaved);
    EXPECT_TRUE(cat.InitializeRuskel(catalogue));
    auto starting = [&] { return !cat.isRunning() && runningChildren("slow-pellwick.sh").size() == 1; };
    EXPECT_TRUE(starting()) << "InitializeRuskel waited for ready";
    const QString new2 = catalogueLine("TRKID2", {"queued"});
    cat.SaveCatalog(2, "TRKID2", new2);
    EXPECT_TRUE(starting());

    // The event loop's heartbeat while the start is pending.
    EventLoopStall stall;
    ASSERT_TRUE(EventLoopStall::runUntil([&] { return stall.beats() >= 20 || !starting(); }, kGenerousWaitMs));
    EXPECT_TRUE(starting());
    EXPECT_GE(stall.beats(), 20);
    ::testing::Test::RecordProperty("longest_event_loop_gap_ms", int(stall.longestMs()));

    {
        QFile open(gate);
        ASSERT_TRUE(open.open(QIODevice::WriteOnly));
        open.write("go\n");
    }
    ASSERT_TRUE(test::waitUntil([&] { return saved.size() == 1; }));
    EXPECT_EQ(readBytes(catalogue), utf8Lines({line1, new2}));
    cat.Release();
}

// Two quick edits of different fields of one track, the answer to the first
// held back until the second has been made (Pellwick was rewriting for the
// first meanwhile). That late answer must not put the older line back in
// memory, where the DJ's next edit would build on it.
TEST_F(RuskelCatTest, AConfirmationOfAReplacedRequestLeavesTheNewerEditInMemory) {
    // The real pellwick behind a script that passes its answers on, holding the
    // first "saved" until the test writes a line into the gate.
    const QString gate = home.file("gate");
    ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    const QString script = home.file("held-pellwick.sh");
    writeBytes(script, QStringLiteral("#!/bin/sh\n"
                                      "exec 3<>'%1'\n"
                                      "'%2' | { IFS= read -r ready; printf '%s\\n' \"$ready\";\n"
                                      "  IFS= read -r first; IFS= read -r go <&3; printf '%s\\n' \"$first\"; exec cat; }\n")
                           .arg(gate, pellwickPath())
                           .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    RuskelCat cat(nullptr, script);
    connectCatalogSavedHandler(cat, confirmedLinesInto(playlist));
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    auto edit = [&](TrackField field, const QString& value) {  // as a deck's detail edit stores and saves its entry
        const QString newRecord = SetRecordField(playlist.PlaylistEntryAt(1).Detail, field, value);
        test::setEntryDetail(playlist, 1, newRecord);
        SaveCatalog(&cat, 1, "TRKID1", newRecord);
        return newRecord;
    };
    const QString first = edit(FieldSongName, QStringLiteral("One (radio edit)"));
    ASSERT_TRUE(test::waitUntil([&] { return readBytes(catalogue) == utf8Lines({first, line2}); }));
    const QString second = edit(FieldArtistName, QStringLiteral("Ärtist & Friends"));

    // The DJ's next edit, made as soon as a confirmation has been stored.
    QString third;
    QStringList inMemory;
    QObject::connect(&cat, &RuskelCat::CatalogSaved, [&] {
        inMemory << playlist.PlaylistEntryAt(1).Detail;
        if (third.isEmpty()) third = edit(FieldCategory, QStringLiteral("Disco"));
    });
    {
        QFile open(gate);
        ASSERT_TRUE(open.open(QIODevice::WriteOnly));
        open.write("go\n");
    }
    // Answered: the second edit (the first's answer is passed over), then the third.
    ASSERT_TRUE(test::waitUntil([&] { return inMemory.size() == 2; }));
    EXPECT_EQ(inMemory.value(0), second) << "the second edit stays in memory";
    const QString all = catalogueLine("TRKID1", {"One (radio edit)", "Ärtist & Friends", "Disco", "", "3"});
    EXPECT_EQ(third, all);
    EXPECT_EQ(playlist.PlaylistEntryAt(1).Detail, all);
    EXPECT_EQ(readBytes(catalogue), utf8Lines({all, line2})) << "no edit is lost from the catalogue";
    cat.Release();
}

// A catalogue edited by hand gives two tracks one id. Their changes wait side
// by side (the same track is the same id and file), so a saver that ends
// before it answers hands both to the restarted one, and each lands on its own line.
TEST_F(RuskelCatTest, ChangesOfTwoTracksSharingAnIdBothReachTheRestartedSaver) {
    const QString alpha = TrackRecord().id("TRKID2").song("Alpha").filePath("/m/a.mp3").line();
    const QString beta = TrackRecord().id("TRKID2").song("Beta").filePath("/m/b.mp3").line();
    writeBytes(catalogue, utf8Lines({alpha, beta}));
    // The first start takes the init and one change, then ends; the restart is the real saver.
    const QString script = writeStandInSaver(
        home.file("ending-pellwick.sh"),
        QStringLiteral("if [ -e '%1' ]; then exec '%2'; fi\necho started >> '%1'\necho '{\"ev\":\"ready\"}'\n"
                       "read init; read one; exit 3\n")
            .arg(home.file("starts"), pellwickPath()));
    RuskelCat cat(nullptr, script);
    QSignalSpy saved(&cat, &RuskelCat::CatalogSaved);
    QSignalSpy notSaved(&cat, &RuskelCat::ChangeNotSaved);
    ASSERT_TRUE(cat.InitializeRuskel(catalogue));
    ASSERT_TRUE(test::waitUntil([&] { return cat.isRunning(); }));
    const QString newAlpha = TrackRecord().id("TRKID2").song("Alpha (edit)").filePath("/m/a.mp3").line();
    const QString newBeta = TrackRecord().id("TRKID2").song("Beta (edit)").filePath("/m/b.mp3").line();
    cat.SaveCatalog(1, "TRKID2", newAlpha);
    cat.SaveCatalog(2, "TRKID2", newBeta);
    ASSERT_TRUE(test::waitUntil([&] { return saved.size() == 2; })) << errorLog().toStdString();
    EXPECT_EQ(readBytes(catalogue), utf8Lines({newAlpha, newBeta}));
    EXPECT_EQ(saverStarts(), 1) << "the first saver ended before it answered";
    EXPECT_TRUE(errorLog().contains("(2 unanswered request(s)); it is restarted now")) << errorLog().toStdString();
    EXPECT_EQ(notSaved.size(), 0);
    cat.Release();
}

TEST_F(RuskelCatTest, AServerThatCannotStartOrNeverSaysReadyIsLoggedAndRetried) {
    const QString script = home.file("silent-pellwick.sh");
    writeBytes(script, "#!/bin/sh\nexec sleep 30\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Case {
        QString program;
        const char* logged;
    };
    for (const Case& c : {Case{home.file("no-such-pellwick"), "Cannot start Pellwick"}, Case{script, "did not report ready"}}) {
        SCOPED_TRACE(c.logged);
        RuskelCat cat(nullptr, c.program);
        QSignalSpy notSaved(&cat, &RuskelCat::ChangeNotSaved);
        cat.setReadyTimeoutMs(300);
        cat.InitializeRuskel(catalogue);
        ASSERT_TRUE(test::waitUntil([&] { return errorLog().count(c.logged) == 1; })) << errorLog().toStdString();
        EXPECT_FALSE(cat.isRunning());
        EXPECT_TRUE(test::waitUntil([&] { return runningChildren().empty(); })) << "the silent one was stopped";
        EXPECT_EQ(notSaved.size(), 0) << "no change was waiting";
        cat.SaveCatalog(1, "TRKID1", line1);  // tries again
        ASSERT_TRUE(test::waitUntil([&] { return errorLog().count(c.logged) == 2; })) << errorLog().toStdString();
        EXPECT_EQ(notSaved.size(), 1);
        // A silent program is given up on after the shorter wait that was set, not the default one.
        if (c.program == script) {
            EXPECT_EQ(errorLog().count("did not report ready within 300 ms"), 2) << errorLog().toStdString();
        }
    }
}

// Each change the server cannot store is told, every time, the same reason
// again too; changes refused while a box is open are told together once it
// closes, never in a box inside the box. A track that is no longer in the
// catalogue is not told.
TEST_F(RuskelCatTest, EveryChangeThatCannotBeStoredIsTold) {
    const QString folderInstead = home.file("Catalogs/folder.clg");
    QDir().mkpath(folderInstead);
    RuskelCat cat(nullptr, pellwickPath());
    QSignalSpy failed(&cat, &RuskelCat::CatalogSaveFailure);
    QSignalSpy saved(&cat, &RuskelCat::CatalogSaved);
    QStringList told;
    int open = 0, mostOpen = 0;
    connectChangeNotSavedNotice(cat, [&](const QString& text) {
        mostOpen = std::max(mostOpen, ++open);
        told << text;
        // While the first box is open, two more changes are refused.
        if (told.size() == 1) {
            cat.SaveCatalog(2, "TRKID2", catalogueLine("TRKID2", {"Two (edit)"}));
            cat.SaveCatalog(3, "TRKID3", catalogueLine("TRKID3", {"Three (edit)"}));
            EXPECT_TRUE(test::waitUntil([&] { return failed.size() == 3; }));
            // The box stays open until what the event loop had queued by then has run.
            bool queuedRan = false;
            QTimer::singleShot(0, [&] { queuedRan = true; });
            EXPECT_TRUE(test::waitUntil([&] { return queuedRan; }));
        }
        --open;
    });
    const QString why = "could not be saved: Catalogue is not a file: " + folderInstead;
    ASSERT_TRUE(cat.InitializeRuskel(folderInstead));
    cat.SaveCatalog(1, "TRKID1", catalogueLine("TRKID1", {"One (edit)"}));
    ASSERT_TRUE(test::waitUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(mostOpen, 1);
    EXPECT_EQ(told.value(0), "The change to One (edit) " + why);
    EXPECT_EQ(told.value(1), "The change to Two (edit) " + why + "\nThe change to Three (edit) " + why);

    // The catalogue comes back, a save lands, and the same failure again is told again.
    cat.InitializeRuskel(catalogue);
    cat.SaveCatalog(1, "TRKID1", catalogueLine("TRKID1", {"One (edit)"}));
    ASSERT_TRUE(saved.wait(kGenerousWaitMs));
    cat.InitializeRuskel(folderInstead);
    cat.SaveCatalog(2, "TRKID2", catalogueLine("TRKID2", {"Two (again)"}));
    ASSERT_TRUE(test::waitUntil([&] { return told.size() == 3; }));
    EXPECT_EQ(told.value(2), "The change to Two (again) " + why);

    cat.InitializeRuskel(catalogue);
    cat.SaveCatalog(7, "TRKID9", catalogueLine("TRKID9", {"gone"}));
    ASSERT_TRUE(test::waitUntil([&] { return failed.size() == 5; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.at(4).at(0).toString(), QStringLiteral("Entry Not Found"));
    EXPECT_EQ(told.size(), 3);
    cat.Release();
}

// A box that fails to show is logged, not thrown into the event loop, and the
// next refused change is told all the same.
TEST_F(RuskelCatTest, ABoxThatFailsToShowLeavesTheNextChangeTold) {
    const QString folderInstead = home.file("Catalogs/folder.clg");
    QDir().mkpath(folderInstead);
    RuskelCat cat(nullptr, pellwickPath());
    QStringList told;
    connectChangeNotSavedNotice(cat, [&](const QString& text) {
        told << text;
        if (told.size() == 1) velmora::raise(ErrInternal, QStringLiteral("the box could not be shown"));
    });
    ASSERT_TRUE(cat.InitializeRuskel(folderInstead));
    cat.SaveCatalog(1, "TRKID1", catalogueLine("TRKID1", {"One (edit)"}));
    ASSERT_TRUE(test::waitUntil([&] { return told.size() == 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return errorLog().contains("the box could not be shown"); }))
        << errorLog().toStdString();
    cat.SaveCatalog(2, "TRKID2", catalogueLine("TRKID2", {"Two (edit)"}));
    ASSERT_TRUE(test::waitUntil([&] { return told.size() == 2; }));
    EXPECT_TRUE(told.value(1).startsWith("The change to Two (edit) could not be saved")) << told.value(1).toStdString();
    cat.Release();
}

TEST(ChangeNotSavedText, NamesTheTitleOrElseTheTrackId) {
    EXPECT_EQ(changeNotSavedText(catalogueLine("TRKID4", {" Blue Monday "}), "Disk full"),
              QStringLiteral("The change to Blue Monday could not be saved: Disk full"));
    EXPECT_EQ(changeNotSavedText(catalogueLine("TRKID4", {""}), "Disk full"),
              QStringLiteral("The change to TRKID4 could not be saved: Disk full"));
}

TEST_F(RuskelCatTest, ProgramComesFromTheEnvironmentOrTheConsoleFolder) {
    qputenv("VELMORA_PELLWICK", "/opt/elsewhere/pellwick");
    EXPECT_EQ(RuskelCat().programPath(), QStringLiteral("/opt/elsewhere/pellwick"));
    qunsetenv("VELMORA_PELLWICK");
    EXPECT_EQ(RuskelCat().programPath(), pellwickPath());
    EXPECT_EQ(RuskelCat(nullptr, "/x/p").programPath(), QStringLiteral("/x/p"));
}

TEST_F(RuskelCatTest, CatalogSavedStoresOnlyIntoTheEntryOfTheSameTrack) {
    const QString new1 = catalogueLine("TRKID1", {"confirmed"});
    const QString new3 = catalogueLine("TRKID3", {"other"});
    struct Case {
        qint32 index;
        QString detail;
        bool stored;
    };
    for (const Case& c : {Case{1, new1, true}, Case{0, new1, false}, Case{-1, new1, false}, Case{3, new1, false},
                          Case{2, new1, false}, Case{1, new3, false}, Case{1, "no separator", false}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.index).arg(c.detail).toStdString());
        setEntryDetail(playlist, 1, line1);
        setEntryDetail(playlist, 2, line2);
        playlist.StoreConfirmedEntryDetail(c.index, c.detail);
        EXPECT_EQ(playlist.PlaylistEntryAt(1).Detail, c.stored ? c.detail : line1);
        EXPECT_EQ(playlist.PlaylistEntryAt(2).Detail, line2);
        EXPECT_EQ(playlist.PlaylistEntryCount(), 2);
    }
}

TEST_F(RuskelCatTest, ForwarderWithoutServerObjectFailsIntoTheCallersTrap) {
    const bool ran = trapped("frmMain", "lblCueParam_MouseUp", [] { SaveCatalog(nullptr, 1, "TRKID1", "x"); });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(errorLog().contains("ProcedureName: lblCueParam_MouseUp"));
    EXPECT_TRUE(errorLog().contains("ErrorNumber: 91"));
}

}  // namespace
