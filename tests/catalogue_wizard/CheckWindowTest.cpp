#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "catalogue/ui/ResultGrid.h"
#include "catalogue/wizard/CatalogueCheckWindow.h"
#include "common/CatalogueLine.h"
#include "common/FullDisc.h"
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

// The box "Delete from Catalog" opens when the catalogue cannot be written:
// null until the click's handler has returned, then shown.
QMessageBox* deleteFailureBox(CatalogueCheckWindow& w) {
    const QMessageBox* early = w.findChild<QMessageBox*>(QStringLiteral("checkDeleteFailureBox"));
    EXPECT_TRUE(!early || !early->isVisible()) << "the box opens only once the click's handler has returned";
    QMessageBox* box = nullptr;
    test::waitUntil([&] {
        box = w.findChild<QMessageBox*>(QStringLiteral("checkDeleteFailureBox"));
        return box && box->isVisible();
    });
    return box;
}

// A check window over a catalogue whose track 3 is gone, walked.
struct WalkedCheck {
    explicit WalkedCheck(const TempHome& home) : lines(writeCatalogue(home, 3, 3)) {
        w.show();
        w.tmrStart().stop();
        w.CheckMP3FileExistense();
    }
    QList<QByteArray> lines;
    CatalogueCheckWindow w;
};

// A delete the catalogue refuses (a folder where the id mark goes stops root
// too) is told on screen at each click, answered by Enter or by the mouse; the
// list stays, and once the catalogue can be written the delete goes through.
TEST(CheckWindow, ADeleteTheCatalogueRefusesIsToldEachTime) {
    TempHome home;
    const QString markFolder = catalogueFile() + QStringLiteral(".lastid");
    for (const bool byKeyboard : {true, false}) {
        SCOPED_TRACE(byKeyboard ? "answered by Enter" : "answered by the mouse");
        WalkedCheck check(home);
        CatalogueCheckWindow& w = check.w;
        const QByteArray stored = readBytes(catalogueFile());
        QFile::remove(markFolder);  // the mark the first round's delete wrote
        ASSERT_TRUE(QDir().mkpath(markFolder + QStringLiteral("/keep")));
        for (int click = 0; click < 2; ++click) {
            test::click(w.lblButton(0), Qt::LeftButton);
            QMessageBox* box = deleteFailureBox(w);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->text().startsWith(QStringLiteral("Nothing was deleted from the catalogue: ")))
                << box->text().toStdString();
            EXPECT_TRUE(box->text().contains(markFolder)) << box->text().toStdString();
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(readBytes(catalogueFile()), stored);
            QPointer<QMessageBox> answered(box);
            if (byKeyboard) QTest::keyClick(box, Qt::Key_Return);
            else test::click(box->button(QMessageBox::Ok), Qt::LeftButton);
            EXPECT_TRUE(test::waitUntil([&] { return !answered; })) << "the answer closes the box";
        }
        ASSERT_TRUE(QDir(markFolder).removeRecursively());
        test::click(w.lblButton(0), Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(readBytes(catalogueFile()), check.lines[0] + "\r\n" + check.lines[1] + "\r\n");
        QCoreApplication::processEvents();
        EXPECT_EQ(w.findChild<QMessageBox*>(QStringLiteral("checkDeleteFailureBox")), nullptr);
    }
}

// On a full disc the box says so, where the lock could not be written.
TEST(CheckWindow, ADeleteOnAFullDiscSaysThereIsNoSpace) {
    TempHome home;
    test::SmallFileSystem disc(QFileInfo(catalogueFile()).absolutePath(), 16);
    if (!disc.mounted()) GTEST_SKIP() << disc.whyNot().toStdString();
    WalkedCheck check(home);
    disc.fill();
    test::click(check.w.lblButton(0), Qt::LeftButton);
    QMessageBox* box = deleteFailureBox(check.w);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().endsWith(QStringLiteral(": No space left on device"))) << box->text().toStdString();
    QTest::keyClick(box, Qt::Key_Return);
    disc.freeSpace();
    test::click(check.w.lblButton(0), Qt::LeftButton);
    EXPECT_EQ(check.w.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace velmora
