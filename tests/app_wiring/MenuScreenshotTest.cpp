// Every pop-up menu of the assembled console as its opener shows it, with its
// list beside it where an item opens one: pictures for people to look at.
#include <QApplication>

#include "ConsoleFixture.h"
#include "common/MenuItem.h"
#include "common/Mouse.h"
#include "decks/DeckControls.h"
#include "decks/Decks.h"
#include "jingles/JinglePanel.h"
#include "jingles/Jingles.h"
#include "controls/LabelButton.h"

namespace velmora::test {
namespace {

class MenuScreenshots : public ConsoleTest {
protected:
    static LabelButton* item(QWidget* menu, const char* array, int index) {
        for (LabelButton* label : menu->findChildren<LabelButton*>())
            if (label->arrayName() == QLatin1String(array) && label->index() == index) return label;
        return nullptr;
    }
    // Saves the open menu's picture, checks it is no blank and closes the menu.
    void shoot(const char* file) {
        QPointer<QWidget> menu = shownMenu();
        ASSERT_TRUE(menu) << file;
        const QImage image = menu->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << file;
        EXPECT_TRUE(image.save(picturePath(QString::fromLatin1(file)))) << file;
        menu->close();
        ASSERT_TRUE(runUntil([&] { return !menu; })) << file;
    }
};

TEST_F(MenuScreenshots, EveryMenuAsItOpens) {
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann Artist"), 440);
    start();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));
    PlaylistViews* views = surface->playlists()->views();

    // The console's menu bar.
    const struct {
        LabelButton* label;
        const char* file;
    } bar[] = {{window->fileMenuLabel(), "menu-file.png"},
               {window->mp3MenuLabel(), "menu-mp3.png"},
               {window->helpMenuLabel(), "menu-help.png"}};
    for (const auto& b : bar) {
        click(b.label, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(shoot(b.file));
    }

    // The playlist options with the saved playlists beside them.
    release(views->opener(0));
    ASSERT_TRUE(shownMenu());
    hover(item(shownMenu(), "lblPLOpts", 2));
    ASSERT_NO_FATAL_FAILURE(shoot("menu-playlist-options.png"));

    // The deck's EQ options, jog step and cue menu with its rows.
    const DeckControlSet& deck = surface->decks()->controls().deck[0];
    release(deck.eqElip);
    ASSERT_NO_FATAL_FAILURE(shoot("menu-eq-options.png"));
    release(deck.jogElip);
    ASSERT_NO_FATAL_FAILURE(shoot("menu-jog-step.png"));
    release(deck.cueElip);
    ASSERT_TRUE(shownMenu());
    hover(item(shownMenu(), "lblCuePoints", 0));
    ASSERT_NO_FATAL_FAILURE(shoot("menu-cue-points.png"));

    // The jingle menu with the set list beside it.
    press(window->featureSelector(1));
    ASSERT_TRUE(runUntil([&] { return !window->featureSlide().sliding(); }));
    release(surface->jingles()->panel().selectSet());
    ASSERT_TRUE(shownMenu());
    hover(item(shownMenu(), "lblJingleMenu", 0));
    ASSERT_NO_FATAL_FAILURE(shoot("menu-jingle.png"));
}

}  // namespace
}  // namespace velmora::test
