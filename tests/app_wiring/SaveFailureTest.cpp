// A title edit whose save goes wrong, as the DJ meets it on the console: the
// saver refuses it, or it stops answering.
#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <functional>
#include <set>

#include "ConsoleFixture.h"
#include "app/SaveServerLink.h"
#include "catsaver/RuskelCat.h"
#include "common/EventLoopStall.h"
#include "common/PellwickHarness.h"
#include "core/files/TextFile.h"
#include "decks/DeckDisplay.h"
#include "decks/Decks.h"
#include "playlists/PlaylistModel.h"
#include "playlists/PlaylistViews.h"
#include "playlists/Playlists.h"

namespace velmora::test {
namespace {

// The save server the console starts, named by VELMORA_PELLWICK while this lives.
class SaverProgram {
public:
    explicit SaverProgram(const QString& path)
        : m_had(qEnvironmentVariableIsSet("VELMORA_PELLWICK")), m_old(qgetenv("VELMORA_PELLWICK")) {
        qputenv("VELMORA_PELLWICK", QFile::encodeName(path));
    }
    ~SaverProgram() {
        if (m_had) qputenv("VELMORA_PELLWICK", m_old);
        else qunsetenv("VELMORA_PELLWICK");
    }

private:
    bool m_had;
    QByteArray m_old;
};

// Stops every save server the console starts with SIGSTOP, once `when()`
// holds for it (at once, or once the console has its "ready"); kills those
// still there when it goes.
class SaverStopper {
public:
    explicit SaverStopper(std::function<bool()> when) : m_when(std::move(when)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { stopNew(); });
        m_poll.start(1);
        stopNew();
    }
    ~SaverStopper() {
        for (pid_t pid : m_stopped) ::kill(pid, SIGKILL);
    }
    int stopped() const { return int(m_stopped.size()); }

private:
    void stopNew() {
        for (pid_t pid : runningChildren("pellwick"))
            if (!m_stopped.count(pid) && m_when()) {
                m_stopped.insert(pid);
                ::kill(pid, SIGSTOP);
            }
    }
    std::function<bool()> m_when;
    QTimer m_poll;
    std::set<pid_t> m_stopped;
};

// A stand-in saver's line that answers the save request read into `$var`: the
// request itself with its "op" turned into `event` (a saved or a failure event).
QString answerWith(const char* var, const char* event) {
    return QStringLiteral("printf '%s\\n' \"$%1\" | sed 's/\"op\":\"save\"/%2/'\n")
        .arg(QLatin1String(var), QLatin1String(event));
}

class SaveFailureTest : public ConsoleTest {
protected:
    // Renames deck 1's track through its title's input box.
    void renameOnDeck1(const QString& title) {
        answerNextInputBox(title);
        QTest::mouseDClick(surface->decks()->display(0).lblCurrSongName(), Qt::LeftButton);
    }
    QString deck1Title() const { return surface->decks()->display(0).lblCurrSongName()->text(); }
    RuskelCat& ruskelCat() const { return *surface->saveServer()->ruskelCat(); }
    // The catalogue's first line.
    QString catalogueLine1() const { return splitLines(QString::fromUtf8(readBytes(catalogueFile()))).value(0); }
};

// The saver refuses the change: the box says so, and the deck, the playlist
// view and the entry show the title the catalogue still holds.
TEST_F(SaveFailureTest, ARefusedSaveLeavesTheStoredTitleOnScreen) {
    const QString script = writeStandInSaver(
        home.file("refusing-pellwick.sh"),
        "echo '{\"ev\":\"ready\"}'\n"
        "while IFS= read -r line; do case \"$line\" in *'\"op\":\"save\"'*)\n"
        "  echo '{\"ev\":\"failure\",\"index\":1,\"trackId\":\"TRKID1\",\"reason\":\"Disk full\"}';; esac; done\n");
    SaverProgram saver(script);
    const QString stored = addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    const QByteArray catalogue = readBytes(catalogueFile());
    start();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));

    renameOnDeck1(QStringLiteral("Alpha Sine (Live)"));
    ASSERT_TRUE(runUntil([&] { return !dialogs.isEmpty(); }));
    EXPECT_EQ(dialogs, QStringList{"Velmora|The change to Alpha Sine (Live) could not be saved: Disk full"});
    ASSERT_TRUE(runUntil([&] { return deck1Title() == "Alpha Sine"; })) << deck1Title().toStdString();
    EXPECT_EQ(surface->decks()->display(0).lblCurrSongName()->toolTip(), "Alpha Sine");
    EXPECT_EQ(playlist().PlaylistEntryAt(1).Detail, stored);
    EXPECT_EQ(surface->playlists()->views()->songCell(0, 0)->text(), "Alpha Sine");
    EXPECT_EQ(readBytes(catalogueFile()), catalogue);
    EXPECT_TRUE(window->grab().toImage().save(test::picturePath(QStringLiteral("deck-after-a-refused-save.png"))));

    // The next edit starts from the stored line.
    renameOnDeck1(QStringLiteral("Alpha"));
    EXPECT_EQ(promptCaptions.value(1), "New Song Name|Alpha Sine");
    ASSERT_TRUE(runUntil([&] { return dialogs.size() == 2; }));
    EXPECT_EQ(dialogs.value(1), "Velmora|The change to Alpha " + QStringLiteral("could not be saved: Disk full"))
        << "each refused change is told, the same reason again too";
    EXPECT_EQ(deck1Title(), "Alpha Sine");
}

// The catalogue cannot be written (a folder stands in its place, which stops
// root too): the change is told in the program's own box, answered with Enter
// and then with the mouse, and the screen goes back to the line it held
// before, kept in memory, since the catalogue cannot be read either. Once the
// catalogue is back, the next edit stores only itself: the change told as not
// saved is never written later.
TEST_F(SaveFailureTest, AChangeToldAsNotSavedLeavesTheScreenAndIsNeverWrittenLater) {
    realMessageBoxes = true;
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    start();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));
    const QString file = catalogueFile();
    const QString away = file + QStringLiteral(".away");
    struct Round {
        bool withEnter;
        QString title, artist;
    };
    for (const Round& r : {Round{true, "Alpha Sine (Live)", "Bob"}, Round{false, "Alpha Sine (Radio)", "Cy"}}) {
        SCOPED_TRACE(r.withEnter ? "answered with Enter" : "answered with the mouse");
        ASSERT_TRUE(QFile::rename(file, away));
        ASSERT_TRUE(QDir().mkdir(file));
        const int told = int(dialogs.size());
        answerNextMessageBox(r.withEnter);
        renameOnDeck1(r.title);
        ASSERT_TRUE(runUntil([&] { return dialogs.size() == told + 1; })) << errorLog().toStdString();
        EXPECT_EQ(dialogs.last(),
                  "Velmora|The change to " + r.title + " could not be saved: Catalogue is not a file: " + file);
        ASSERT_TRUE(runUntil([&] { return !QApplication::activeModalWidget(); })) << "the box was closed";
        EXPECT_EQ(deck1Title(), "Alpha Sine");
        EXPECT_EQ(splitRecord(playlist().PlaylistEntryAt(1).Detail).value(FieldSongName), "Alpha Sine");
        EXPECT_EQ(surface->playlists()->views()->songCell(0, 0)->text(), "Alpha Sine");

        ASSERT_TRUE(QDir(file).removeRecursively());
        ASSERT_TRUE(QFile::rename(away, file));
        answerNextInputBox(r.artist);
        QTest::mouseDClick(surface->decks()->display(0).lblCurrArtistName(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return splitRecord(catalogueLine1()).value(FieldArtistName) == r.artist; }))
            << errorLog().toStdString();
        EXPECT_EQ(splitRecord(catalogueLine1()).value(FieldSongName), "Alpha Sine");
        EXPECT_EQ(deck1Title(), "Alpha Sine");
    }
    EXPECT_EQ(dialogs.size(), 2);
}

// The same track on both decks, loaded from two entries of the playlist. A
// title edit shows at once on both decks and in the playlist views; refused,
// it goes back on both decks, in both entries and in the views.
TEST_F(SaveFailureTest, ARefusedChangeGoesBackOnBothDecksAndInEveryEntry) {
    const QString gate = home.file("gate");
    ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    const QString script = writeStandInSaver(
        home.file("held-refusing-pellwick.sh"),
        QStringLiteral("echo '{\"ev\":\"ready\"}'\n"
                       "while IFS= read -r line; do case \"$line\" in *'\"op\":\"save\"'*)\n"
                       "  index=$(printf '%s\\n' \"$line\" | sed 's/.*\"index\":\\([0-9]*\\).*/\\1/')\n"
                       "  read go < '%1'\n"
                       "  printf '{\"ev\":\"failure\",\"index\":%s,\"trackId\":\"TRKID1\",\"reason\":\"Disk full\"}\\n' "
                       "\"$index\";; esac; done\n")
            .arg(gate));
    SaverProgram saver(script);
    const QString stored = addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    start();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));
    // Played on deck 1, the track can be queued again, and deck 2 takes it from there.
    PlaylistViews* views = addResultRow(1, QStringLiteral("Alpha Sine"));
    ASSERT_TRUE(views);
    ASSERT_TRUE(runUntil([&] { return playlist().PlaylistEntryCount() == 2; }));
    ASSERT_TRUE(runUntil([&] { return views->songCell(1, 1)->text() == "Alpha Sine"; }));
    QTest::mouseClick(views->songCell(1, 1), Qt::LeftButton);
    Decks* decks = surface->decks();
    ASSERT_TRUE(runUntil([&] { return decks->display(1).lblCurrSongName()->text() == "Alpha Sine"; }));
    ASSERT_EQ(decks->context().decks[0].loadedEntry, std::optional<int>(1));
    ASSERT_EQ(decks->context().decks[1].loadedEntry, std::optional<int>(2));
    auto onScreen = [&] {
        QStringList titles;
        for (int d = 0; d < kDeckCount; ++d)
            titles << decks->display(d).lblCurrSongName()->text()
                   << splitRecord(decks->context().decks[size_t(d)].loadedRecord).value(FieldSongName);
        for (int n = 1; n <= 2; ++n) titles << splitRecord(playlist().PlaylistEntryAt(n).Detail).value(FieldSongName);
        for (int view = 0; view < 2; ++view)
            for (int row = 0; row < 2; ++row) titles << views->songCell(view, row)->text();
        return titles.join(QLatin1String(" | "));
    };
    auto all = [](const QString& title) { return QStringList(10, title).join(QLatin1String(" | ")); };

    renameOnDeck1(QStringLiteral("Alpha Sine (Live)"));
    ASSERT_TRUE(runUntil([&] { return deck1Title() == "Alpha Sine (Live)"; }));
    EXPECT_EQ(onScreen().toStdString(), all("Alpha Sine (Live)").toStdString()) << "the edit shows everywhere at once";
    ASSERT_TRUE(openGate(gate)) << "the saver got the change";
    ASSERT_TRUE(runUntil([&] { return !dialogs.isEmpty(); }));
    EXPECT_EQ(dialogs, QStringList{"Velmora|The change to Alpha Sine (Live) could not be saved: Disk full"});
    EXPECT_EQ(onScreen().toStdString(), all("Alpha Sine").toStdString());
    EXPECT_EQ(playlist().PlaylistEntryAt(2).Detail, stored);
}

// A saver that stops answering (here stopped with SIGSTOP) is ended and
// started again, and the edit reaches the catalogue without a close.
TEST_F(SaveFailureTest, AnEditReachesTheCatalogueWhileTheSaverIsStopped) {
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    start();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));
    ASSERT_TRUE(runUntil([&] { return runningChildren("pellwick").size() == 1; }));
    const pid_t stopped = runningChildren("pellwick").front();
    ASSERT_EQ(::kill(stopped, SIGSTOP), 0);

    renameOnDeck1(QStringLiteral("Alpha Sine (Live)"));
    EXPECT_EQ(deck1Title(), "Alpha Sine (Live)");
    const bool landed = runUntil([&] { return readBytes(catalogueFile()).contains("Alpha Sine (Live)"); });
    if (!landed) ::kill(stopped, SIGKILL);
    ASSERT_TRUE(landed) << errorLog().toStdString();
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Pellwick answered none of 1 request(s) within 5000 ms; it is "
                                                   "stopped and restarted now")))
        << errorLog().toStdString();
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(runUntil([&] { return runningChildren("pellwick").size() == 1; }));
    EXPECT_NE(runningChildren("pellwick").front(), stopped) << "the stopped saver was ended";
    EXPECT_EQ(deck1Title(), "Alpha Sine (Live)");
}

// Two quick edits of one track: the saver stores the first, which the second
// had replaced, then refuses the second. The screen goes back to what the
// catalogue holds: the first edit stays, the second goes.
TEST_F(SaveFailureTest, ARefusedChangeGoesBackToAnOlderChangeStoredMeanwhile) {
    const QString script = writeStandInSaver(
        home.file("answering-pellwick.sh"),
        "echo '{\"ev\":\"ready\"}'\nIFS= read -r init; IFS= read -r one; IFS= read -r two\n" +
            answerWith("one", "\"ev\":\"saved\"") + answerWith("two", "\"ev\":\"failure\",\"reason\":\"Disk full\"") +
            "exec cat >/dev/null\n");
    SaverProgram saver(script);
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    start();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));
    renameOnDeck1(QStringLiteral("Alpha Sine (Live)"));
    ASSERT_TRUE(runUntil([&] { return deck1Title() == "Alpha Sine (Live)"; }));
    answerNextInputBox(QStringLiteral("Bob"));
    QTest::mouseDClick(surface->decks()->display(0).lblCurrArtistName(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !dialogs.isEmpty(); }));
    EXPECT_EQ(dialogs, QStringList{"Velmora|The change to Alpha Sine (Live) could not be saved: Disk full"});
    EXPECT_EQ(surface->decks()->display(0).lblCurrArtistName()->text(), "Ann");
    EXPECT_EQ(deck1Title(), "Alpha Sine (Live)") << "the catalogue holds the first edit";
    EXPECT_EQ(splitRecord(playlist().PlaylistEntryAt(1).Detail).value(FieldSongName), "Alpha Sine (Live)");
}

// The saver finds no line of the track (it left the catalogue): the title edit
// stays in memory, untold. A later artist edit is refused: only the artist goes
// back, to the line the deck held before that edit; the title kept in memory
// stays, not the line from before the first edit.
TEST_F(SaveFailureTest, ARefusalAfterATrackWasNotFoundGoesBackOnlyToTheLineBeforeIt) {
    const QString script = writeStandInSaver(
        home.file("not-found-pellwick.sh"),
        "echo '{\"ev\":\"ready\"}'\nIFS= read -r init; IFS= read -r one\n" +
            answerWith("one", "\"ev\":\"failure\",\"reason\":\"Entry Not Found\"") + "IFS= read -r two\n" +
            answerWith("two", "\"ev\":\"failure\",\"reason\":\"Disk full\"") + "exec cat >/dev/null\n");
    SaverProgram saver(script);
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    start();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));
    renameOnDeck1(QStringLiteral("Alpha Sine (Live)"));
    ASSERT_TRUE(runUntil([&] { return errorLog().contains("Entry Not Found"); })) << errorLog().toStdString();
    answerNextInputBox(QStringLiteral("Bob"));
    QTest::mouseDClick(surface->decks()->display(0).lblCurrArtistName(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !dialogs.isEmpty(); }));
    EXPECT_EQ(dialogs, QStringList{"Velmora|The change to Alpha Sine (Live) could not be saved: Disk full"});
    ASSERT_TRUE(runUntil([&] { return surface->decks()->display(0).lblCurrArtistName()->text() == "Ann"; }));
    EXPECT_EQ(deck1Title(), "Alpha Sine (Live)") << "the title kept in memory stays";
    EXPECT_EQ(splitRecord(playlist().PlaylistEntryAt(1).Detail).value(FieldSongName), "Alpha Sine (Live)");
    EXPECT_EQ(surface->playlists()->views()->songCell(0, 0)->text(), "Alpha Sine (Live)");
}

// A saver stopped each time it starts (before its "ready", or after it) is
// ended, started again and given up on while the console keeps its window
// alive: no call on the UI thread waits for the stopped process.
TEST_F(SaveFailureTest, AStoppedSaverNeverHoldsTheWindow) {
    // The real saver behind a stand-in of the same name that stops itself
    // before it starts the saver while the flag file is there.
    const QString flag = home.file("stop-at-start");
    QDir().mkpath(home.file("stand-in"));
    const QString script =
        writeStandInSaver(home.file("stand-in/pellwick"),
                          QStringLiteral("if [ -e '%1' ]; then kill -STOP $$; fi\nexec '%2'\n").arg(flag, pellwickPath()));
    SaverProgram saver(script);
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    start();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));
    constexpr int kPatienceMs = 1000;
    ruskelCat().setAnswerTimeoutMs(kPatienceMs);
    ruskelCat().setReadyTimeoutMs(kPatienceMs);
    struct Case {
        const char* when;
        bool stopsItself;
        std::function<bool()> stopWhen;
        const char* logged;
        const char* reason;
    };
    const Case cases[] = {
        {"before its ready", true, [] { return true; }, "did not report ready within 1000 ms", "did not start"},
        {"after its ready", false, [&] { return ruskelCat().isRunning(); },
         "answered none of 1 request(s) within 1000 ms; the changes are given up", "did not answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        dialogs.clear();
        if (c.stopsItself) writeBytes(flag, "");
        else QFile::remove(flag);
        ASSERT_TRUE(runUntil([&] { return ruskelCat().isRunning() && runningChildren("pellwick").size() == 1; }));
        const int loggedBefore = int(errorLog().count(QLatin1String(c.logged)));
        EventLoopStall stall;
        SaverStopper stopper(c.stopWhen);
        ASSERT_EQ(stopper.stopped(), 1);
        renameOnDeck1(QStringLiteral("Alpha Sine (%1)").arg(QLatin1String(c.when)));
        ASSERT_TRUE(EventLoopStall::runUntil([&] { return !dialogs.isEmpty(); }, kGenerousWaitMs))
            << errorLog().toStdString();
        EXPECT_EQ(dialogs.join(QLatin1Char('\n')),
                  QStringLiteral("Velmora|The change to Alpha Sine (%1) could not be saved: the save server (Pellwick) %2")
                      .arg(QLatin1String(c.when), QLatin1String(c.reason)));
        EXPECT_EQ(errorLog().count(QLatin1String(c.logged)), loggedBefore + 1) << errorLog().toStdString();
        EXPECT_EQ(stopper.stopped(), 2) << "the stopped saver was started again once";
        ASSERT_TRUE(EventLoopStall::runUntil([&] { return runningChildren("pellwick").empty(); }, kGenerousWaitMs))
            << "both stopped savers were ended";
        std::printf("[ measured ] saver stopped %s: longest UI-thread stall while it was stopped, restarted and "
                    "given up on: %lld ms (%d heartbeats)\n",
                    c.when, static_cast<long long>(stall.longestMs()), stall.beats());
        EXPECT_LT(stall.longestMs(), kPatienceMs) << "a call on the UI thread waited for the stopped saver";
        EXPECT_EQ(deck1Title(), "Alpha Sine") << "the change told as not saved left the screen";
        // The next edit starts a saver that works.
        QFile::remove(flag);
        renameOnDeck1(QStringLiteral("Alpha Sine"));
    }
}

}  // namespace
}  // namespace velmora::test
