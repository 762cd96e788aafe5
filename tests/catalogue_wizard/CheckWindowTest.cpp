#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "catalogue/ui/ResultGrid.h"
#include "catalogue/wizard/CatalogueCheckWindow.h"
#include "common/CatalogueLine.h"
#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "core/ModuleState.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"

namespace velmora {
namespace {

using test::readBytes;
using test::TempHome;
using test::writeBytes;

QByteArray line(int id, const QString& path) {
    return test::cataloguedTrack(id, path).artist(QStringLiteral("Artist %1").arg(id)).line().toUtf8();
}

// A catalogue of `count` lines; every `everyMissing`-th names a file that is gone.
QList<QByteArray> writeCatalogue(const TempHome& home, int count, int everyMissing) {
    writeBytes(home.file("present.mp3"), "x");
    QList<QByteArray> lines;
    QByteArray bytes;
    for (int id = 1; id <= count; ++id) {
        lines << line(id, id % everyMissing == 0 ? home.file(QStringLiteral("gone-%1.mp3").arg(id))
                                                 : home.file("present.mp3"));
        bytes += lines.back() + "\r\n";
    }
    writeBytes(catalogueFile(), bytes);
    return lines;
}

TEST(CheckWindow, ListsTheMissingFilesAndDeletesExactlyTheirLines) {
    TempHome home;
    const QList<QByteArray> lines = writeCatalogue(home, 6, 3);  // tracks 3 and 6 are gone
    CatalogueCheckWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.tmrStart().isActive());
    EXPECT_FALSE(w.lblButton(0)->isVisible());
    w.tmrStart().stop();
    w.CheckMP3FileExistense();  // the timer's tick, stepped by hand
    EXPECT_EQ(w.lblProgress(1)->text(),
              QStringLiteral("Catalogued tracks not found: Done, there are 2 missing MP3 files."));
    EXPECT_EQ(w.lblProgress(0)->text(), QStringLiteral("Locating Trk 6:  ") + home.file("gone-6.mp3"));
    EXPECT_TRUE(w.lblButton(0)->isVisible());
    EXPECT_EQ(w.grid().cell(ResultGrid::ColSong, 1)->text(), QStringLiteral("Song 3"));
    EXPECT_EQ(w.grid().cell(ResultGrid::ColSong, 2)->text(), QStringLiteral("Song 6"));
    EXPECT_EQ(w.grid().cell(ResultGrid::ColSong, 3)->text(), QString());
    EXPECT_TRUE(w.grab().save(test::picturePath(QStringLiteral("catalogue-check.png"))));

    test::click(w.lblButton(0), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(readBytes(catalogueFile()),
              lines[0] + "\r\n" + lines[1] + "\r\n" + lines[3] + "\r\n" + lines[4] + "\r\n");
}

TEST(CheckWindow, ItsScrollBarScrollsTheMissingLines) {
    TempHome home;
    writeCatalogue(home, 10, 1);  // all ten are gone
    CatalogueCheckWindow w;
    w.CheckMP3FileExistense();
    EXPECT_EQ(w.missingTracks().size(), 10);
    EXPECT_EQ(w.scrResIndex()->maximum(), 2);
    EXPECT_TRUE(w.scrResIndex()->isEnabled());
    w.scrResIndex()->setValue(2);
    EXPECT_EQ(w.grid().cell(ResultGrid::ColSong, 1)->text(), QStringLiteral("Song 3"));
    EXPECT_EQ(w.grid().cell(ResultGrid::ColSong, 8)->text(), QStringLiteral("Song 10"));
}

TEST(CheckWindow, CancelDuringTheWalkAsksAndOnYesStopsTheWalkBeforeClosing) {
    struct Case {
        bool yes;
        bool closed;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        TempHome home;
        writeCatalogue(home, 300, 7);
        CatalogueCheckWindow w;
        w.setYieldEveryMs(0);
        int asked = 0;
        bool runningWhenAsked = false;
        w.setQuestion([&](const QString& text, const QString&) {
            ++asked;
            runningWhenAsked = w.checkRunning();
            EXPECT_EQ(text, QStringLiteral("Are you sure you want to cancel?"));
            return c.yes;
        });
        int closings = 0;
        bool runningWhenClosed = false;
        QObject::connect(&w, &QDialog::rejected, &w, [&] {
            if (closings++ == 0) runningWhenClosed = w.checkRunning();
        });
        w.show();
        QTimer::singleShot(0, &w, [&w] { test::click(w.lblButton(1), Qt::RightButton); });
        w.tmrStart().stop();
        w.CheckMP3FileExistense();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(runningWhenAsked);
        EXPECT_FALSE(w.checkRunning());
        EXPECT_FALSE(runningWhenClosed);  // the walk had stopped before the window went
        EXPECT_EQ(closings, c.closed ? 1 : 0);
        EXPECT_EQ(w.isVisible(), !c.closed);
        // On Yes no summary is shown; on No the walk went on to its end.
        EXPECT_EQ(w.lblProgress(1)->text().contains(QStringLiteral("Done")), !c.closed);
        if (!c.closed) {
            EXPECT_EQ(w.missingTracks().size(), 42);
            test::click(w.lblButton(1), Qt::LeftButton);  // after the walk: closes without asking
            EXPECT_EQ(asked, 1);
            EXPECT_FALSE(w.isVisible());
        }
    }
}

// Escape during the walk stops it without asking, and the window goes once it has
// stopped; after the walk Escape closes at once.
TEST(CheckWindow, EscapeDuringTheWalkStopsItBeforeClosing) {
    TempHome home;
    writeCatalogue(home, 300, 7);
    CatalogueCheckWindow w;
    w.setYieldEveryMs(0);
    int asked = 0;
    w.setQuestion([&](const QString&, const QString&) {
        ++asked;
        return true;
    });
    int closings = 0;
    bool runningWhenClosed = false;
    QObject::connect(&w, &QDialog::rejected, &w, [&] {
        if (closings++ == 0) runningWhenClosed = w.checkRunning();
    });
    w.show();
    QTimer::singleShot(0, &w, [&w] { QTest::keyClick(&w, Qt::Key_Escape); });
    w.tmrStart().stop();
    w.CheckMP3FileExistense();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(closings, 1);
    EXPECT_FALSE(runningWhenClosed) << "the walk had stopped before the window went";
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.lblProgress(1)->text().contains(QStringLiteral("Done"))) << "the walk stopped early";

    CatalogueCheckWindow done;
    done.show();
    done.tmrStart().stop();
    done.CheckMP3FileExistense();
    QTest::keyClick(&done, Qt::Key_Escape);
    EXPECT_FALSE(done.isVisible());
}

// The program's end during the walk stops it at its next step; the window goes
// without a summary and without asking.
TEST(CheckWindow, TheWalkStopsAtItsNextStepWhenTheProgramEnds) {
    TempHome home;
    writeCatalogue(home, 300, 7);
    CatalogueCheckWindow w;
    w.setYieldEveryMs(0);
    int asked = 0;
    w.setQuestion([&](const QString&, const QString&) { return ++asked > 0; });
    w.show();
    QTimer::singleShot(0, &w, [] { SetProgramEnding(true); });
    w.tmrStart().stop();
    w.CheckMP3FileExistense();
    SetProgramEnding(false);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(w.checkRunning());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.lblProgress(1)->text().contains(QStringLiteral("Done")));
    EXPECT_FALSE(w.lblProgress(0)->text().startsWith(QStringLiteral("Locating Trk 300:")))
        << "the walk stopped before the last line";
}

TEST(CheckWindow, AnEmptyOrMissingCatalogueHasNothingMissing) {
    TempHome home;
    CatalogueCheckWindow w;
    w.CheckMP3FileExistense();
    EXPECT_EQ(w.lblProgress(1)->text(), QStringLiteral("Catalogued tracks not found: Done, there are no missing MP3 files."));
    EXPECT_FALSE(w.lblButton(0)->isVisibleTo(&w));
    EXPECT_TRUE(QFileInfo::exists(catalogueFile()));
}

// A catalogue that cannot be read (here a folder in its place, since the tests
// run as root) is told, and the window does not read as "nothing missing".
TEST(CheckWindow, ACatalogueThatCannotBeReadIsToldOnScreen) {
    TempHome home;
    ASSERT_TRUE(QDir().mkpath(catalogueFile()));
    CatalogueCheckWindow w;
    w.tmrStart().stop();
    w.CheckMP3FileExistense();
    const auto* box = w.findChild<QMessageBox*>(QStringLiteral("checkFailureBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("The check could not read the catalogue: "))) << box->text().toStdString();
    EXPECT_FALSE(w.lblProgress(1)->text().contains(QStringLiteral("Done"))) << w.lblProgress(1)->text().toStdString();
    EXPECT_FALSE(w.lblButton(0)->isVisible());
}

}  // namespace
}  // namespace velmora
