// The jingle editor's selection, view and mouse rules, without widgets or sound.
#include <gtest/gtest.h>

#include "common/CatalogueLine.h"
#include "core/files/LineFormat.h"
#include "jingles/JingleEditModel.h"

using namespace velmora;
using velmora::test::TrackRecord;

namespace {

// The first `fields` fields of a whole line (field 0, the empty one, counts).
QString record(int fields) {
    // The full catalogue line, whose field 8 holds the file path.
    const QString whole = TrackRecord().song(QStringLiteral("Song")).artist(QStringLiteral("Artist")).filePath(QStringLiteral("/m/x.mp3")).line();
    // Keeps the first `fields` fields only; for example, record(9) ends at the file field and
    // record(8) stops just short of it.
    return joinRecord(splitRecord(whole).mid(0, fields));
}

// The default length of 10000 ms makes the view width 10000 and the edge tolerance 100.
JingleEditModel loaded(qint32 duration = 10000) {
    JingleEditModel m;
    m.loadTrack(QStringLiteral("/m/x.mp3"), duration);
    return m;
}

TEST(JingleEditModel, DroppedLineNeedsTheFieldsUpToTheFile) {
    EXPECT_TRUE(JingleEditModel::recordProblem(record(13)).isEmpty());
    // Nine fields are enough because field 8, the file, is present; any shorter line is refused,
    // as is a file field holding only spaces.
    EXPECT_TRUE(JingleEditModel::recordProblem(record(9)).isEmpty());
    for (int fields : {0, 1, 4, 8}) EXPECT_FALSE(JingleEditModel::recordProblem(record(fields)).isEmpty()) << fields;
    QStringList noFile = splitRecord(record(13));
    noFile[8] = QStringLiteral("  ");
    EXPECT_FALSE(JingleEditModel::recordProblem(joinRecord(noFile)).isEmpty());
    EXPECT_EQ(JingleEditModel::trackCaption(record(13)), QStringLiteral("Song ~ Artist"));
    EXPECT_EQ(JingleEditModel::trackFile(record(13)), QStringLiteral("/m/x.mp3"));
}

TEST(JingleEditModel, LoadSelectsAndShowsTheWholeTrack) {
    const JingleEditModel m = loaded(183456);
    EXPECT_EQ(m.start(), 0);
    EXPECT_EQ(m.end(), 183456);
    EXPECT_EQ(m.length(), 183456);
    EXPECT_EQ(m.viewLeft(), 0);
    EXPECT_EQ(m.viewWidth(), 183456);
    // Right after a load, both captions carry the " Ms" unit.
    EXPECT_EQ(m.leftCaption(), QStringLiteral("<0 Ms"));
    EXPECT_EQ(m.rightCaption(), QStringLiteral("183456 Ms>"));
}

TEST(JingleEditModel, EdgeZonesReachOnePercentOfTheView) {
    JingleEditModel m = loaded(10000);  // W = 10000, tolerance 100
    m.startSelection(2000);
    m.updateTimeFrameEnd(6000);
    struct Case {
        double x;
        bool edge;
    };
    // The start edge at 2000 answers in (1900, 2100]: 1900 and 2101 are outside, while 1901 and
    // 2100 are inside; the end edge at 6000 answers in (5900, 6100].
    for (const Case c : {Case{2000, true}, Case{2100, true}, Case{1900, false}, Case{1901, true}, Case{2101, false},
                         Case{6000, true}, Case{5900, false}, Case{6100, true}, Case{4000, false}}) {
        // Each case hovers on a copy, so every probe starts from the same state.
        JingleEditModel probe = m;
        EXPECT_EQ(probe.hover(c.x), c.edge) << c.x;
    }
    EXPECT_TRUE(m.hover(2050));
    // The hover also records which edge is under the pointer.
    EXPECT_TRUE(m.onStartEdge());
}

TEST(JingleEditModel, DraggingTheStartEdgeMovesOnlyTheStart) {
    JingleEditModel m = loaded(10000);
    // Without a prior hover, this press and release make the selection 2000 to 6000.
    m.press(2000);
    m.release(6000);
    ASSERT_TRUE(m.hover(2000));
    m.press(2000);  // on an edge the press does nothing
    EXPECT_TRUE(m.drag(3000));
    // The release at 3500 returns true but leaves the start where the drag put it, at 3000.
    EXPECT_TRUE(m.release(3500));
    EXPECT_EQ(m.start(), 3000);
    EXPECT_EQ(m.end(), 6000);
    EXPECT_EQ(m.length(), 3000);
    EXPECT_FALSE(m.onStartEdge());
}

TEST(JingleEditModel, SelectionStaysInsideTheTrackAndInOrder) {
    struct Case {
        const char* what;
        double press, dragTo, release;
        qint32 start, end;
    };
    // Each case starts from a fresh full-track selection of 0 to 10000; dragging leftwards keeps
    // that old end of 10000, and points outside the track are clamped to 0 or 10000.
    const Case cases[] = {
        {"left to right", 1000, 3000, 4000, 1000, 4000},
        {"leftwards keeps the old end", 5000, 4000, 3000, 5000, 10000},
        {"past the track's end", 8000, 12000, 15000, 8000, 10000},
        {"from before the track", -500, 2000, 2000, 0, 2000},
        {"a click selects nothing", 4000, 4000, 4000, 4000, 4000},
    };
    for (const Case& c : cases) {
        JingleEditModel m = loaded(10000);
        m.hover(c.press);
        m.press(c.press);
        m.drag(c.dragTo);
        m.release(c.release);
        EXPECT_EQ(m.start(), c.start) << c.what;
        EXPECT_EQ(m.end(), c.end) << c.what;
        EXPECT_EQ(m.length(), c.end - c.start) << c.what;
    }
}

TEST(JingleEditModel, NewStartPastTheEndPullsTheEndAlong) {
    JingleEditModel m = loaded(10000);
    m.press(1000);
    m.release(2000);
    m.hover(6000);
    // A new start at 6000, past the end of 2000, pulls the end to 6000 as well.
    m.press(6000);
    EXPECT_EQ(m.start(), 6000);
    EXPECT_EQ(m.end(), 6000);
    EXPECT_FALSE(m.release(5000)) << "a release left of the start shows no selection";
    EXPECT_EQ(m.end(), 6000);
    // The start edge dragged past the end stops at the end.
    m.press(1000);
    m.release(3000);
    ASSERT_TRUE(m.hover(1000));
    m.drag(9000);
    EXPECT_EQ(m.start(), 3000);
    EXPECT_EQ(m.end(), 3000);
}

TEST(JingleEditModel, ZoomInShowsTheSelectionAndZoomOutTheOwnTrack) {
    JingleEditModel m = loaded(183000);
    m.press(2000);
    m.release(5000);
    // Zooming in sets the view to the selection, 2000 wide 3000.
    ASSERT_TRUE(m.zoomIn());
    EXPECT_EQ(m.viewLeft(), 2000);
    EXPECT_EQ(m.viewWidth(), 3000);
    EXPECT_EQ(m.leftCaption(), QStringLiteral("<2000 Ms"));
    EXPECT_EQ(m.rightCaption(), QStringLiteral("5000 Ms>"));
    ASSERT_TRUE(m.zoomOut());
    EXPECT_EQ(m.viewLeft(), 0);
    EXPECT_EQ(m.viewWidth(), 183000);
    // After a zoom-out, the captions drop the " Ms" unit.
    EXPECT_EQ(m.leftCaption(), QStringLiteral("<0"));
    EXPECT_EQ(m.rightCaption(), QStringLiteral("183000>"));

    JingleEditModel big = loaded(12345678);
    ASSERT_TRUE(big.zoomOut());
    // Large values are shown in exponent form with seven significant digits: 12345678 becomes
    // 1.234568E+07.
    EXPECT_EQ(big.rightCaption(), QStringLiteral("1.234568E+07>"));
}

TEST(JingleEditModel, ZoomDoesNothingOnAnEmptySelection) {
    JingleEditModel m = loaded(10000);
    m.press(3000);
    m.release(3000);
    // A selection of zero length makes both zooms return false, leaving the view and its caption
    // as loaded.
    EXPECT_FALSE(m.zoomIn());
    EXPECT_FALSE(m.zoomOut());
    EXPECT_EQ(m.viewWidth(), 10000);
    EXPECT_EQ(m.rightCaption(), QStringLiteral("10000 Ms>"));
}

TEST(JingleEditModel, WithoutATrackNothingCanBeSelected) {
    JingleEditModel m;
    // With no track loaded, the view keeps its initial width and a press and release leave the
    // selection at 0 to 0.
    EXPECT_EQ(m.viewWidth(), JingleEditModel::kInitialViewWidth);
    m.press(2000);
    m.release(5000);
    EXPECT_EQ(m.start(), 0);
    EXPECT_EQ(m.end(), 0);
    EXPECT_TRUE(m.file().isEmpty());
}

}  // namespace
