// A title edit whose save goes wrong, as the DJ meets it on the console: the
// saver refuses it, or it stops answering.
#include <QFile>
#include <QTest>
#include <csignal>

#include "ConsoleFixture.h"
#include "common/PellwickHarness.h"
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

class SaveFailureTest : public ConsoleTest {
protected:
    // Renames deck 1's track through its title's input box.
    void renameOnDeck1(const QString& title) {
        answerNextInputBox(title);
        QTest::mouseDClick(surface->decks()->display(0).lblCurrSongName(), Qt::LeftButton);
    }
    QString deck1Title() const { return surface->decks()->display(0).lblCurrSongName()->text(); }
};

// The saver refuses the change: the box says so, and the deck, the playlist
// view and the entry show the title the catalogue still holds.
TEST_F(SaveFailureTest, ARefusedSaveLeavesTheStoredTitleOnScreen) {
    const QString script = home.file("refusing-pellwick.sh");
    writeBytes(script, "#!/bin/sh\necho '{\"ev\":\"ready\"}'\n"
                       "while IFS= read -r line; do case \"$line\" in *'\"op\":\"save\"'*)\n"
                       "  echo '{\"ev\":\"failure\",\"index\":1,\"trackId\":\"TRKID1\",\"reason\":\"Disk full\"}';; esac; done\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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

}  // namespace
}  // namespace velmora::test
