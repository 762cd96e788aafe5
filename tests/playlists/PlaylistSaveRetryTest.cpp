// A playlist whose file could not be written: the list waits in memory and is
// written again as soon as it can be (the retry timer, the next add of any kind,
// a clear or load, the shut-down), and each new failure after a success is told.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "PlaylistFixture.h"
#include "common/Mouse.h"

namespace velmora::test {
namespace {

class PlaylistSaveRetry : public PlaylistTest {
protected:
    QString file() { return playlistFilePath(model().currentName()); }
    // A folder where the playlist file should be: the write fails for root too,
    // and the folder, standing for what is stored there, must survive.
    void block() {
        QFile::remove(file());
        ASSERT_TRUE(QDir().mkpath(file() + QStringLiteral("/keep")));
    }
    void unblock() { ASSERT_TRUE(QDir(file()).removeRecursively()); }
    bool blockStands() { return QDir(file() + QStringLiteral("/keep")).exists(); }

    QList<QMessageBox*> boxes() {
        QList<QMessageBox*> shown;
        for (QMessageBox* box : console->findChildren<QMessageBox*>(QStringLiteral("playlistSaveFailureBox")))
            if (box->isVisible()) shown << box;
        return shown;
    }
    // The one failure box on screen, answered with Enter or with the mouse on OK.
    void answerTheBox(bool byMouse) {
        const QList<QMessageBox*> shown = boxes();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0]->text().startsWith(
            QStringLiteral("The playlist \"%1\" could not be saved: ").arg(model().currentName())))
            << shown[0]->text().toStdString();
        if (byMouse) {
            QAbstractButton* ok = shown[0]->button(QMessageBox::Ok);
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            QTest::keyClick(shown[0], Qt::Key_Return);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(boxes().isEmpty()) << (byMouse ? "mouse" : "Enter");
    }
    void add(int number) { playlists().AddTrackToPlayList(trackLine(number, QStringLiteral("Song %1").arg(number))); }
};

// Fail, recover with no new entry, fail again the same way: the second failure is
// told as the first was, and the retries in between add nothing to the log or the screen.
TEST_F(PlaylistSaveRetry, TheListIsWrittenWhenItCanBeAndTheNextFailureIsToldAgain) {
    const struct {
        const char* recovery;
        std::function<void()> recover;
    } cases[] = {
        {"the retry timer's tick", [this] { playlists().RetryUnsavedPlaylist(); }},
        {"adding the queued track again", [this] { add(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recovery);
        model().setCurrentName(QString::fromLatin1(c.recovery).replace(QLatin1Char(' '), QLatin1Char('_')));
        model().ClearPlaylistEntries();
        block();
        add(1);
        EXPECT_TRUE(playlists().hasUnsavedList());
        EXPECT_TRUE(playlists().saveRetryTimer().isActive());
        EXPECT_EQ(playlists().saveRetryTimer().interval(), Playlists::kSaveRetryMs);
        answerTheBox(false);
        const int logged = logRecordsFor(QStringLiteral("SavePL"));
        EXPECT_GE(logged, 1);

        // While the folder stands the retries fail quietly: told and logged once.
        playlists().RetryUnsavedPlaylist();
        add(1);
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_EQ(logRecordsFor(QStringLiteral("SavePL")), logged);
        EXPECT_TRUE(blockStands());
        EXPECT_TRUE(playlists().saveRetryTimer().isActive());

        unblock();
        c.recover();
        EXPECT_EQ(readBytes(file()), QByteArray("TRKID1\r\n"));
        EXPECT_FALSE(playlists().hasUnsavedList());
        EXPECT_FALSE(playlists().saveRetryTimer().isActive());
        EXPECT_EQ(entryIds(), QStringList{"TRKID1"});

        // The same obstacle again: told again, answered with the mouse this time.
        block();
        add(2);
        answerTheBox(true);
        EXPECT_TRUE(playlists().hasUnsavedList());
        EXPECT_TRUE(blockStands());
        unblock();
        c.recover();
        EXPECT_EQ(readBytes(file()), QByteArray("TRKID1\r\nTRKID2\r\n"));
        EXPECT_FALSE(playlists().hasUnsavedList());
    }
}

// Re-adding a queued track to a list that is saved still writes nothing.
TEST_F(PlaylistSaveRetry, ASavedListIsNotWrittenAgainByARepeatedAddOrATick) {
    add(1);
    writePlaylist(model().currentName(), "sentinel");
    add(1);
    playlists().RetryUnsavedPlaylist();
    EXPECT_EQ(playlistBytes(model().currentName()), QByteArray("sentinel"));
    EXPECT_FALSE(playlists().saveRetryTimer().isActive());
}

// Clearing or loading another list first writes the list that is about to go, and
// then nothing is left to retry: the file keeps that list until the next add.
TEST_F(PlaylistSaveRetry, ClearingOrLoadingWritesTheUnsavedListBeforeItGoes) {
    writePlaylist(QStringLiteral("Other"), "TRKID3\r\n");
    writeCatalogue({trackLine(3, QStringLiteral("Three"))});
    const struct {
        const char* action;
        std::function<void(Playlists&)> run;
        QStringList after;
    } cases[] = {
        {"clear", [](Playlists& p) { p.ClearPlaylist(); }, {}},
        {"load", [](Playlists& p) { p.BuildPlaylist(QStringLiteral("Other")); }, {"TRKID3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        model().setCurrentName(QString::fromLatin1(c.action));
        block();
        add(1);
        add(2);
        answerTheBox(false);
        unblock();
        c.run(playlists());
        EXPECT_EQ(readBytes(playlistFilePath(QString::fromLatin1(c.action))), QByteArray("TRKID1\r\nTRKID2\r\n"));
        EXPECT_EQ(entryIds(), c.after);
        EXPECT_FALSE(playlists().hasUnsavedList());
        EXPECT_FALSE(playlists().saveRetryTimer().isActive());
    }
}

// The shut-down writes an unsaved list; when it still cannot (here for a reason
// not told before), no box opens, the log says what is lost, id by id, and what
// stands at that name is left alone.
TEST_F(PlaylistSaveRetry, AtCloseTheUnsavedListIsWrittenOrItsLossLogged) {
    for (const bool writableAgain : {true, false}) {
        SCOPED_TRACE(writableAgain ? "writable again" : "still blocked");
        model().setCurrentName(writableAgain ? QStringLiteral("Writable") : QStringLiteral("Blocked"));
        model().ClearPlaylistEntries();
        block();
        add(4);
        add(7);
        answerTheBox(true);
        unblock();
        // Still blocked, now for another reason: the playlist folder is a file.
        const QString folder = playlistsFolder();
        if (!writableAgain) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
            writeBytes(folder, "stands in for the folder");
        }
        playlists().SaveUnsavedPlaylistAtClose();
        EXPECT_FALSE(playlists().saveRetryTimer().isActive());
        EXPECT_TRUE(boxes().isEmpty()) << "nothing is shown while the console closes";
        if (writableAgain) {
            EXPECT_EQ(readBytes(file()), QByteArray("TRKID4\r\nTRKID7\r\n"));
            EXPECT_EQ(logRecordsFor(QStringLiteral("SaveUnsavedPlaylistAtClose")), 0);
        } else {
            EXPECT_EQ(readBytes(folder), QByteArray("stands in for the folder"));
            EXPECT_EQ(logRecordsFor(QStringLiteral("SaveUnsavedPlaylistAtClose")), 1);
            EXPECT_TRUE(errorLog().contains(
                QStringLiteral("The playlist \"Blocked\" could not be saved as Velmora closed: ")));
            EXPECT_TRUE(errorLog().contains(QStringLiteral("2 entries: TRKID4 TRKID7")));
        }
    }
}

}  // namespace
}  // namespace velmora::test
