// The jingle panel of the assembled console: the feature selector brings it in,
// the jingle menu loads a set, the editor takes a dropped track and a mouse
// selection, a pad plays on the engine with its progress bar and level strip.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QMimeData>
#include <QScrollBar>

#include "common/MenuItem.h"
#include "common/ScaledPictures.h"
#include "ConsoleFixture.h"
#include "catalogue/ui/TrackRecordMime.h"
#include "common/ConsoleControls.h"
#include "common/Mouse.h"
#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "jingles/JingleEdit.h"
#include "jingles/JinglePad.h"
#include "jingles/JinglePanel.h"
#include "jingles/JingleSlots.h"
#include "jingles/JingleProcess.h"
#include "jingles/Jingles.h"
#include "jingles/ScaledPicture.h"
#include "shell/PopUpMenuWindow.h"

namespace velmora::test {
namespace {

bool drawn(ScaledPicture* box, double x, double y) { return shownAt(*box, x, y) != box->backColour(); }

TEST_F(ConsoleTest, JinglePanelLoadsASetPlaysAPadAndCutsAJingle) {
    const QString ident = addTrack(QStringLiteral("TRKID1"), QStringLiteral("Station Ident"), QStringLiteral("Velmora FM"), 440);
    const QString drop = addTrack(QStringLiteral("TRKID2"), QStringLiteral("Big Drop"), QStringLiteral("Bass Crew"), 660);
    const QString sep = QStringLiteral("\u00A6\u00B2\u00A6");
    auto slotLine = [&](const QString& line, int start, int stop, int vol) {
        return QStringList{splitRecord(line).value(8), QString::number(start), QString::number(stop), QString::number(vol)}.join(sep);
    };
    const QString unassigned = QStringList{QString(), "0", "0", "0"}.join(sep);
    const QStringList set{slotLine(ident, 1000, 5000, 75), slotLine(drop, 500, 1500, 60), unassigned, unassigned,
                          slotLine(drop, 0, 6000, 90)};
    writeBytes(jinglesFolder() + QStringLiteral("/Friday Night.jgl"), (set.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    start();
    Jingles* jingles = surface->jingles();
    ASSERT_TRUE(jingles);
    JinglePanel& panel = jingles->panel();

    // The feature selector brings the jingle panel in: it slides on the event loop.
    press(test::consoleButton(*window, QStringLiteral("imgFeatSel"), 1), QPointF(3, 3));
    EXPECT_EQ(window->currentFeature(), 1);
    ASSERT_TRUE(runUntil([&] { return !window->featureSlide().sliding(); }));
    EXPECT_EQ(window->jinglePanel()->pos(), QPoint(0, 0));
    ASSERT_NE(jingles->editor(), nullptr);

    // The jingle menu: its first item lists the sets, a row loads one.
    release(panel.selectSet(), QPointF(3, 3));
    QPointer<PopUpMenuWindow> menu = window->findChild<PopUpMenuWindow*>();  // menus open over the console
    ASSERT_TRUE(menu);
    ASSERT_FALSE(menu->panel(MenuPanel::JingleMenu)->isHidden());
    hover(menuItem(*menu, QStringLiteral("lblJingleMenu"), 0), QPointF(2, 2));
    LabelButton* row = menuItem(*menu, QStringLiteral("lblJingleSetName"), 0);
    ASSERT_EQ(row->text(), QStringLiteral("Friday Night"));
    release(row, QPointF(2, 2));
    EXPECT_EQ(panel.detail(0)->text(), splitRecord(ident).value(8));
    EXPECT_EQ(panel.detail(1)->text(), splitRecord(drop).value(8));
    EXPECT_EQ(panel.detail(2)->text(), QString());
    EXPECT_EQ(panel.detail(9)->text(), QStringLiteral("Empty"));
    runUntil([&] { return !menu || !menu->isVisible(); });

    // A result line dropped on the editor's strip, and a selection made with the mouse.
    std::unique_ptr<QMimeData> data(makeTrackRecordMime(drop));
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.strip(), &enter);
    QDropEvent dropped(QPointF(40, 40), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.strip(), &dropped);
    EXPECT_EQ(panel.trackLabel()->text(), QStringLiteral("Big Drop ~ Bass Crew"));
    ScaledPicture* strip = panel.strip();
    const QPoint from(int(strip->pixelX(1500)), 40), to(int(strip->pixelX(4000)), 40);
    hover(strip, from);
    press(strip, from);
    moveTo(strip, to);
    release(strip, to);
    JingleEdit* editor = jingles->editor();
    EXPECT_NEAR(editor->mlStart(), 1500, 100);
    EXPECT_NEAR(editor->mlEnd(), 4000, 100);
    EXPECT_TRUE(drawn(strip, 2500, 90));

    // Pad 0 plays its stretch on the jingle player; its bar and level strip follow the sound.
    press(panel.pad(0), QPointF(4, 4));
    ASSERT_TRUE(jingles->pad().playing(0));
    EXPECT_EQ(engine->GetPlayerStatus(2), PlayerStatus::Playing);
    EXPECT_EQ(engine->GetPosition(2), 1000);
    play(1200);
    ASSERT_TRUE(runUntil([&] { return drawn(panel.progressBox(0), 300, 20); }));
    runUntil([&] { return drawn(panel.progressBox(0), 1200, 20); });  // a longer bar for the picture
    EXPECT_TRUE(drawn(panel.levelStrip(0), 127, 25)) << "the level strip of the playing pad";
    EXPECT_FALSE(drawn(panel.levelStrip(1), 127, 25));

    // The look of the jingle panel at work, for the eye.
    const QImage shot = window->grab().toImage();
    EXPECT_TRUE(shot.save(picturePath(QStringLiteral("jingle-panel.png"))));
    QWidget* area = window->facilitiesPanel();
    const QImage closeUp = area->grab().toImage().scaled(area->size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_TRUE(closeUp.save(picturePath(QStringLiteral("jingle-panel-closeup.png"))));

    // Apply mode hands the editor's selection to slot 2.
    press(panel.apply(), QPointF(2, 2));
    release(panel.apply(), QPointF(2, 2));
    press(panel.detail(2), QPointF(2, 2));
    release(panel.detail(2), QPointF(2, 2));
    EXPECT_EQ(jingles->context().jingleSlots[2].Path, splitRecord(drop).value(8));
    EXPECT_EQ(jingles->context().jingleSlots[2].Vol, 75);

    // The second press stops the pad; the editor's track goes back into the jingle player.
    press(panel.pad(0), QPointF(4, 4));
    EXPECT_FALSE(jingles->pad().playing(0));
    EXPECT_EQ(engine->GetDuration(2), 6000) << "the editor's track";
    EXPECT_FALSE(drawn(panel.progressBox(0), 300, 20));

    // Back to the equaliser: the editor goes with the panel.
    press(test::consoleButton(*window, QStringLiteral("imgFeatSel"), 0), QPointF(3, 3));
    EXPECT_EQ(jingles->editor(), nullptr);
    ASSERT_TRUE(runUntil([&] { return !window->featureSlide().sliding(); }));
    EXPECT_EQ(window->eqPanel()->pos(), QPoint(0, 0));
}

// "Save Jingle Set As" through the jingle menu: a set whose file cannot be
// written (a folder stands at its name) is told in a box, and the set read
// before stays the current one; a set that can be written is saved untold.
TEST_F(ConsoleTest, AJingleSetThatCannotBeSavedIsTold) {
    start();
    Jingles* jingles = surface->jingles();
    ASSERT_TRUE(jingles);
    press(test::consoleButton(*window, QStringLiteral("imgFeatSel"), 1), QPointF(3, 3));
    ASSERT_TRUE(runUntil([&] { return !window->featureSlide().sliding(); }));
    ASSERT_TRUE(QDir().mkpath(jinglesFolder() + QStringLiteral("/Blocked.jgl/keep")));
    // Records the text of each warning the console shows, and closes it.
    QStringList warnings;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->button(QMessageBox::Ok)) return;
        warnings << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    answerer.start();
    struct Case {
        const char* name;
        bool told;
    } cases[] = {{"Blocked", true}, {"Friday", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        release(jingles->panel().selectSet(), QPointF(3, 3));
        PopUpMenuWindow* menu = nullptr;
        for (PopUpMenuWindow* open : window->findChildren<PopUpMenuWindow*>())
            if (open->isVisible()) menu = open;
        ASSERT_TRUE(menu);
        answerNextInputBox(QString::fromLatin1(c.name));
        release(menuItem(*menu, QStringLiteral("lblJingleMenu"), 2), QPointF(2, 2));  // "Save Jingle Set As"
        const QString file = jinglesFolder() + QLatin1Char('/') + QString::fromLatin1(c.name) + QStringLiteral(".jgl");
        if (c.told) {
            ASSERT_TRUE(runUntil([&] { return !warnings.isEmpty(); }));
            EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("The jingle set \"Blocked\" could not be saved: Cannot write ")))
                << warnings[0].toStdString();
            EXPECT_TRUE(QDir(file + QStringLiteral("/keep")).exists());
            EXPECT_EQ(jingles->slotBoxes().currentSetName(), QString());
        } else {
            ASSERT_TRUE(runUntil([&] { return QFileInfo(file).isFile(); }));
            QCoreApplication::processEvents();
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
            EXPECT_EQ(jingles->slotBoxes().currentSetName(), QStringLiteral("Friday"));
        }
    }
}

}  // namespace
}  // namespace velmora::test
