// A title edit whose save goes wrong, as the DJ meets it on the console: the
// saver stops answering.
#include <QTest>
#include <csignal>

#include "ConsoleFixture.h"
#include "common/PellwickHarness.h"
#include "decks/DeckDisplay.h"
#include "decks/Decks.h"

namespace velmora::test {
namespace {

class SaveFailureTest : public ConsoleTest {
protected:
    // Renames deck 1's track through its title's input box.
    void renameOnDeck1(const QString& title) {
        answerNextInputBox(title);
        QTest::mouseDClick(surface->decks()->display(0).lblCurrSongName(), Qt::LeftButton);
    }
    QString deck1Title() const { return surface->decks()->display(0).lblCurrSongName()->text(); }
};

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
