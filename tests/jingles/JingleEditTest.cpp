// The jingle editor on the console's jingle panel: drop, mouse selection, zoom,
// preview and its progress band, apply to a slot, and the refusals.
#include <QMimeData>

#include "JinglesFixture.h"
#include "common/ScaledPictures.h"
#include "catalogue/ui/TrackRecordMime.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class JingleEditTest : public JinglesFixture {
protected:
    // The panel is shown before the editor is used; the fake engine reports 200000 ms for `track`,
    // and `line` names it with a title and an artist.
    void SetUp() override {
        JinglesFixture::SetUp();
        showPanel();
        track = home.file(QStringLiteral("track.mp3"));
        engine.durations[track] = 200000;
        line = jingleTrackLine(QStringLiteral("Morning Show"), QStringLiteral("Station"), track);
    }
    JingleEdit& editor() { return *jingles->editor(); }
    ScaledPicture* strip() { return panel().strip(); }
    // A pixel of the strip for a time of the current view.
    QPoint at(qint32 ms) { return QPoint(int(strip()->pixelX(ms)) , 30); }
    // Calls the editor's handlers in widget order: a hover with no button at `from`, a press, a
    // move with the button held to `to`, then the release.
    void select(qint32 from, qint32 to) {
        editor().mPic_MouseMove(0, from);
        editor().mPic_MouseDown(from);
        editor().mPic_MouseMove(1, to);
        editor().mPic_MouseUp(to);
    }
    QString track, line;
};

TEST_F(JingleEditTest, DroppedTrackIsLoadedAndShownWhole) {
    std::unique_ptr<QMimeData> data(makeTrackRecordMime(line));
    // The drag-enter must be accepted before the drop is sent; the drop then loads the file into
    // player 2.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip(), &drop);
    EXPECT_TRUE(engine.hasCall("LoadSound(2," + track + ")"));
    EXPECT_EQ(panel().trackLabel()->text(), QStringLiteral("Morning Show ~ Station"));
    EXPECT_EQ(panel().timeFrame(0)->text(), QStringLiteral("<0 Ms"));
    EXPECT_EQ(panel().timeFrame(1)->text(), QStringLiteral("200000 Ms>"));
    EXPECT_EQ(editor().mlStart(), 0);
    EXPECT_EQ(editor().mlEnd(), 200000);
    EXPECT_EQ(editor().msMP3File(), track);
    // The strip's scale spans the whole track, one unit per millisecond.
    EXPECT_EQ(strip()->scaleWidth(), 200000);
}

// The editor is made anew each time the jingle panel slides in: it holds no
// track, and its caption says so rather than naming the track of the one before.
TEST_F(JingleEditTest, BackFromTheEqualiserTheEditorShowsNoTrack) {
    editor().NewJingleEdit(line);
    ASSERT_EQ(panel().trackLabel()->text(), QStringLiteral("Morning Show ~ Station"));
    // Switching to feature 0 and finishing the slide destroys the editor; showPanel then builds a
    // new one.
    window->imgFeatSel_MouseDown(0);
    window->featureSlide().finish();
    ASSERT_EQ(jingles->editor(), nullptr);
    showPanel();
    EXPECT_EQ(panel().trackLabel()->text(), QStringLiteral("Drag track here to edit jingle"));
    EXPECT_TRUE(editor().msMP3File().isEmpty());
    engine.clearCalls();
    click(panel().play(), Qt::LeftButton, QPoint(3, 3));
    EXPECT_TRUE(commands().filter(QStringLiteral("PlaySoundRange")).isEmpty()) << "with no track the play button plays nothing";
}

TEST_F(JingleEditTest, RefusedDropsChangeNothing) {
    editor().NewJingleEdit(line);
    QStringList fields = splitRecord(line);
    // Eight fields stop just short of the file field, so this line is refused.
    const QString shortLine = joinRecord(fields.mid(0, 8));  // no file field
    engine.clearCalls();
    editor().NewJingleEdit(shortLine);
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_EQ(panel().trackLabel()->text(), QStringLiteral("Morning Show ~ Station"));
    // The refusal is logged under NewJingleEdit, sends no engine command and leaves the caption
    // unchanged.
    EXPECT_TRUE(errorLog().contains(QStringLiteral("NewJingleEdit")));

    const QString silent = home.file(QStringLiteral("silent.mp3"));
    // A length of 0 is refused with a notice naming the file; loading it to measure its length had
    // replaced the player's sound, so the editor's own track is loaded back.
    engine.durations[silent] = 0;
    editor().NewJingleEdit(jingleTrackLine(QStringLiteral("Nothing"), QStringLiteral("Nobody"), silent));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.at(0).contains(silent));
    EXPECT_EQ(editor().msMP3File(), track);
    EXPECT_EQ(editor().mlEnd(), 200000);
    EXPECT_EQ(commands().last(), "LoadSound(2," + track + ")") << "the editor's track goes back into the player";

    // A path the engine fails to load gives a second notice and also leaves the caption as it was.
    engine.failingPaths.insert(home.file(QStringLiteral("gone.mp3")));
    editor().NewJingleEdit(jingleTrackLine(QStringLiteral("Gone"), QStringLiteral("Nobody"), home.file(QStringLiteral("gone.mp3"))));
    EXPECT_EQ(notices.size(), 2);
    EXPECT_EQ(panel().trackLabel()->text(), QStringLiteral("Morning Show ~ Station"));
}

TEST_F(JingleEditTest, MouseSelectsZoomsAndZoomOutMeasuresTheEditorsOwnTrack) {
    editor().NewJingleEdit(line);
    window->show();
    // Through the strip widget: a press, a drag and a release.
    const QPoint from = at(20000), to = at(50000);
    sendMouse(strip(), QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    sendMouse(strip(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(strip(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(strip(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    // The press and release land on pixels, and each pixel spans many milliseconds of the 200000
    // ms view, so the times are only checked to within 2000 ms.
    EXPECT_NEAR(editor().mlStart(), 20000, 2000);
    EXPECT_NEAR(editor().mlEnd(), 50000, 2000);
    // At row 90, green marks the selection and yellow the rest of the track.
    EXPECT_EQ(shownAt(*strip(), (editor().mlStart() + editor().mlEnd()) / 2, 90), QColor(0, 255, 0));
    EXPECT_EQ(shownAt(*strip(), 150000, 90), QColor(255, 255, 0));

    select(2000, 5000);
    click(panel().zoomIn());
    EXPECT_EQ(panel().timeFrame(0)->text(), QStringLiteral("<2000 Ms"));
    EXPECT_EQ(panel().timeFrame(1)->text(), QStringLiteral("5000 Ms>"));
    // Points just inside both ends of the zoomed selection are green.
    EXPECT_EQ(shownAt(*strip(), 2100, 90), QColor(0, 255, 0));
    EXPECT_EQ(shownAt(*strip(), 4900, 90), QColor(0, 255, 0));

    // A pad's jingle leaves another file in the player; the zoom-out measures the editor's.
    engine.durations[home.file(QStringLiteral("pad.mp3"))] = 9000;
    engine.LoadSound(2, home.file(QStringLiteral("pad.mp3")));
    click(panel().zoomOut());
    EXPECT_EQ(panel().timeFrame(0)->text(), QStringLiteral("<0"));
    EXPECT_EQ(panel().timeFrame(1)->text(), QStringLiteral("200000>"));
    EXPECT_EQ(strip()->scaleWidth(), 200000);
}

TEST_F(JingleEditTest, PreviewPlaysTheSelectionWithItsBandUntilTheSoundEnds) {
    editor().NewJingleEdit(line);
    select(10000, 30000);
    engine.clearCalls();
    click(panel().play());
    // The preview plays exactly the selection, 10000 to 30000, on player 2.
    EXPECT_EQ(commands(), QStringList({"SetProperty(2,2,0)", "PlaySoundRange(2,10000,30000)"}));
    ASSERT_TRUE(editor().progressTimer().isActive());
    // After 5000 ms of the 20000 ms selection, the red band reaches about 15000: 12000 is red and
    // 20000 is still green.
    clockMs += 5000;
    editor().ProgTimer_Timer();
    EXPECT_EQ(shownAt(*strip(), 12000, 90), QColor(255, 0, 0)) << "the band grows from the start";
    EXPECT_EQ(shownAt(*strip(), 20000, 90), QColor(0, 255, 0));

    // A release on the strip while the preview plays restarts it with the new selection.
    engine.clearCalls();
    select(40000, 60000);
    // A release while the preview plays stops it and plays the new range.
    EXPECT_EQ(commands(), QStringList({"StopSound(2)", "SetProperty(2,2,0)", "PlaySoundRange(2,40000,60000)"}));

    // The end of the sound stops the progress timer and clears the band.
    engine.emitSoundDone(2);
    EXPECT_FALSE(editor().progressTimer().isActive());
    EXPECT_EQ(shownAt(*strip(), 41000, 90), QColor(0, 255, 0)) << "the band is cleared";

    engine.clearCalls();
    // With nothing playing, a new selection starts nothing; play followed by stop then stops the
    // timer and the sound.
    select(70000, 80000);
    EXPECT_TRUE(commands().isEmpty()) << "nothing plays, so the release starts nothing";
    click(panel().play());
    click(panel().stop());
    EXPECT_FALSE(editor().progressTimer().isActive());
    EXPECT_TRUE(engine.hasCall("StopSound(2)"));
}

TEST_F(JingleEditTest, PadPressStopsThePreviewAndItsEndBringsTheTrackBack) {
    editor().NewJingleEdit(line);
    // The slot's fields are the path, a start of 0, a stop of 1500 and a volume of 70.
    jingles->context().jingleSlots[0] = JingleSlot{home.file(QStringLiteral("id.mp3")), 0, 1500, 70};
    click(panel().play());
    ASSERT_TRUE(editor().progressTimer().isActive());
    // A pad press stops the preview's timer; when the pad's stop timer fires, the player is
    // stopped and the editor's track is loaded back.
    pressPad(0);
    EXPECT_FALSE(editor().progressTimer().isActive());
    engine.clearCalls();
    jingles->pad().tmrStopJingle_Timer();
    EXPECT_EQ(commands(), QStringList({"StopSound(2)", "LoadSound(2," + track + ")"}));
}

// While a pad plays, the jingle player holds the pad's file: the preview and a
// drop end that jingle first, as its end timer would.
TEST_F(JingleEditTest, PreviewAndDropEndThePlayingPadsJingleFirst) {
    editor().NewJingleEdit(line);
    select(10000, 30000);
    const QString padFile = home.file(QStringLiteral("id.mp3"));
    jingles->context().jingleSlots[0] = JingleSlot{padFile, 0, 1500, 70};
    // A pad has ended only when its player is silent, its stop timer is idle and no jingle is
    // marked active.
    auto padEnded = [&] {
        return !playing(0) && !jingles->pad().stopTimer().isActive() && !jingles->context().activeJingle;
    };

    pressPad(0);
    ASSERT_TRUE(playing(0));
    engine.clearCalls();
    click(panel().play());
    EXPECT_TRUE(padEnded());
    // The pad is stopped and the editor's file reloaded before the range plays.
    EXPECT_EQ(commands().join(' '), "StopSound(2) LoadSound(2," + track + ") SetProperty(2,2,0) PlaySoundRange(2,10000,30000)")
        << "the selection plays from the editor's own file";

    pressPad(0);
    ASSERT_TRUE(playing(0));
    const QString other = home.file(QStringLiteral("other.mp3"));
    engine.durations[other] = 90000;
    // A drop while a pad plays ends the pad first; the new file is loaded into player 2 and
    // measured there, and its 90000 ms becomes the selection's end.
    editor().NewJingleEdit(jingleTrackLine(QStringLiteral("Other"), QStringLiteral("Band"), other));
    EXPECT_TRUE(padEnded());
    EXPECT_EQ(engine.calls.last(), "GetDuration(2)");
    EXPECT_EQ(commands().last(), "LoadSound(2," + other + ")");
    EXPECT_EQ(editor().mlEnd(), 90000);
}

TEST_F(JingleEditTest, ApplyModeStoresTheSelectionInTheNextSlotClicked) {
    editor().NewJingleEdit(line);
    select(15000, 98000);
    jingles->context().jingleSlots[4] = JingleSlot{QStringLiteral("/old.mp3"), 1, 2, 3};
    click(panel().detail(4));
    // Outside apply mode, a click on a slot box leaves the slot unchanged.
    EXPECT_EQ(jingles->context().jingleSlots[4].Path, QStringLiteral("/old.mp3")) << "not in apply mode";

    click(panel().apply());
    EXPECT_TRUE(editor().applyMode());
    // Apply mode gives all ten slot boxes the bitmap cursor.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(panel().detail(i)->cursor().shape(), Qt::BitmapCursor) << i;
    click(panel().detail(4));
    EXPECT_EQ(jingles->context().jingleSlots[4].Path, track);
    EXPECT_EQ(jingles->context().jingleSlots[4].Start, 15000);
    EXPECT_EQ(jingles->context().jingleSlots[4].Stop, 98000);
    // The slot gets volume 75 and not its old 3; the box text, tooltip and volume wedge all show
    // the new values.
    EXPECT_EQ(jingles->context().jingleSlots[4].Vol, 75);
    EXPECT_EQ(panel().detail(4)->text(), track);
    EXPECT_EQ(panel().detail(4)->toolTip(), "Path:" + track + " Start:15000 Stop:98000 Vol:75");
    EXPECT_EQ(shownAt(*panel().volumeWedge(4), 75, 90), QColor(188, 50, 0));
    // Storing the selection ends apply mode and puts every cursor back to the arrow.
    EXPECT_FALSE(editor().applyMode());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(panel().detail(i)->cursor().shape(), Qt::ArrowCursor) << i;
    EXPECT_GT(searchFocus, 0) << "a release on a slot box moves the focus to the search box";
    EXPECT_FALSE(panel().detail(4)->hasSelectedText());
}

TEST_F(JingleEditTest, WithoutAnEditorTheButtonsAndPadsCallNothing) {
    window->imgFeatSel_MouseDown(0);
    window->featureSlide().finish();
    EXPECT_EQ(jingles->editor(), nullptr);
    engine.clearCalls();
    // With no editor, none of the five buttons sends a command.
    for (ImageButton* b : {panel().zoomIn(), panel().zoomOut(), panel().play(), panel().stop(), panel().apply()}) click(b);
    EXPECT_TRUE(commands().isEmpty());
    jingles->context().jingleSlots[0] = JingleSlot{home.file(QStringLiteral("id.mp3")), 0, 1500, 70};
    pressPad(0);
    jingles->pad().tmrStopJingle_Timer();
    // When the pad ends, only the pad's own file has been loaded, and no editor track comes back.
    EXPECT_EQ(commands().filter(QStringLiteral("LoadSound")).size(), 1) << "only the pad's file; no editor track comes back";

    // A new editor starts empty, and one with no track reloads nothing.
    showPanel();
    EXPECT_TRUE(editor().msMP3File().isEmpty());
    engine.clearCalls();
    // A fresh editor holds no track, so a reload sends nothing.
    editor().ReLoadSound();
    EXPECT_TRUE(commands().isEmpty());
}

}  // namespace
