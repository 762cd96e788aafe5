#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "catalogue/mp3files/FileFinder.h"
#include "catalogue/wizard/AddTracksWizard.h"
#include "common/FixtureDrive.h"
#include "common/Mouse.h"
#include "common/CatalogueLine.h"
#include "common/TestEnv.h"
#include "controls/CheckLabel.h"
#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"
#include "catalogue/mp3files/AddTracksModel.h"

namespace velmora {
namespace {

using test::FixtureDrive;
using test::readBytes;
using test::TempHome;
using test::writeBytes;

// A catalogue line by the band "Band", as a new track's line is made.
QByteArray wizardLine(int id, const QString& song, const QString& category, const QString& path) {
    return test::TrackRecord()
        .id(test::trackId(id))
        .song(song)
        .artist(QStringLiteral("Band"))
        .category(category)
        .rating(QStringLiteral("0"))
        .dateAdded(QStringLiteral("1/1/2024"))
        .filePath(path)
        .line()
        .toUtf8();
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        gGlobalColors.MenuForeCol = 0xFFFFFF;
        gGlobalColors.MenuHighlightCol = 0x00C800;
        genres[0] = QStringLiteral("Blues");
        genres[17] = QStringLiteral("Rock");
    }
    // From the start page through a finished scan.
    static void scan(AddTracksWizard& w) {
        w.lblAddBy_Click(0);
        w.lblScan_Click(0);
    }
    static QStringList catalogueLines() {
        return QString::fromUtf8(readBytes(catalogueFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    TempHome home;
    FixtureDrive drive;
    GenreNames genres;
};

TEST_F(WizardTest, TheFoundListShowsNineRowsAndScrollsToTheTenthFile) {
    struct Case {
        int files, scrollMax;
    } cases[] = {{9, 0}, {10, 1}};
    for (const Case& c : cases) {
        FixtureDrive own;
        for (int i = 0; i < c.files; ++i) own.addTrack(QStringLiteral("Music/%1.mp3").arg(i), "Title", "Band");
        AddTracksWizard w(genres);
        scan(w);
        ASSERT_EQ(int(w.foundTracks().size()), c.files);
        EXPECT_EQ(w.scrFound()->maximum(), c.scrollMax);
        EXPECT_EQ(w.lblCurrScan()->text(), QStringLiteral("%1 MP3 files found").arg(c.files));
        EXPECT_EQ(w.lblScan(0)->text(), QStringLiteral("Next >>"));
        for (int r = 0; r < 9; ++r) {
            EXPECT_TRUE(w.lblMP3Found(r)->isVisibleTo(&w));
            EXPECT_EQ(w.lblMP3Found(r)->text(), foundRowCaption(w.foundTracks()[size_t(r)]));
            EXPECT_EQ(w.lblMP3Found(r)->toolTip(), w.foundTracks()[size_t(r)].fullPath());
        }
        w.scrFound()->setValue(w.scrFound()->maximum());
        EXPECT_EQ(w.lblMP3Found(8)->text(), foundRowCaption(w.foundTracks().back()));
        EXPECT_TRUE(w.lblMP3Found(8)->text().startsWith(w.foundTracks().back().FileName + "   Path: " + own.root() + "/Music/"));
    }
}

TEST_F(WizardTest, AScanListsOnlyFilesTheCatalogueLacksFromTheTickedDriveTypes) {
    const QString held = drive.addTrack("a.mp3", "Held", "Band");
    drive.addTrack("a.mp3.bak.mp3", "New", "Band");
    drive.addTrack("sub/A.MP3", "Other case", "Band");
    writeBytes(catalogueFile(), wizardLine(7, "Held", "Blues", held) + "\r\n");
    {
        AddTracksWizard w(genres);
        scan(w);
        QStringList found;
        for (const FoundTrack& t : w.foundTracks()) found << t.fullPath();
        found.sort();
        EXPECT_EQ(found, (QStringList{drive.file("a.mp3.bak.mp3"), drive.file("sub/A.MP3")}));
    }
    {  // the fixture drive is a fixed disc: without hard discs nothing is scanned
        AddTracksWizard w(genres);
        w.lblAddBy_Click(0);
        w.chlHDisks()->setSelected(false);
        w.lblScan_Click(0);
        EXPECT_EQ(w.lblCurrScan()->text(), QStringLiteral("No files found"));
        EXPECT_EQ(w.lblScan(0)->text(), QStringLiteral("Begin Scan"));
        EXPECT_EQ(w.lblScan(1)->text(), QStringLiteral("Done"));
    }
}

TEST_F(WizardTest, CancelScanOrClosingTheWindowStopsARunningScan) {
    for (int i = 0; i < 6; ++i) drive.addTrack(QStringLiteral("%1.mp3").arg(i), "T", "A");
    {
        AddTracksWizard w(genres);
        w.lblAddBy_Click(0);
        QObject::connect(&w.finder(), &FindFiles::FileFound, &w, [&w] {
            if (w.lblScan(1)->text() == QLatin1String("Cancel Scan")) w.lblScan_Click(1);
        });
        w.lblScan_Click(0);
        EXPECT_EQ(w.foundTracks().size(), 1u);
        EXPECT_EQ(w.lblScan(0)->text(), QStringLiteral("Next >>"));  // what was found can still be taken on
        EXPECT_FALSE(w.scanning());
    }
    {
        AddTracksWizard w(genres);
        w.show();
        w.lblAddBy_Click(0);
        QObject::connect(&w.finder(), &FindFiles::FileFound, &w, [&w] { w.reject(); });
        w.lblScan_Click(0);
        EXPECT_EQ(w.foundTracks().size(), 1u);
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.scanning());
    }
    // A second press while a scan runs starts nothing.
    {
        AddTracksWizard w(genres);
        w.lblAddBy_Click(0);
        int nested = 0;
        QObject::connect(&w.finder(), &FindFiles::ChangeFolder, &w, [&] {
            if (nested++ == 0) {
                w.lblScan(0)->setText(QStringLiteral("Begin Scan"));
                w.lblScan_Click(0);
            }
        });
        w.lblScan_Click(0);
        EXPECT_EQ(w.foundTracks().size(), 6u);
        EXPECT_EQ(nested, 1);
    }
}

// The program's end (a signal, the close button) during a scan stops the scan at
// its next step and closes the window.
TEST_F(WizardTest, AScanStopsAtItsNextStepWhenTheProgramEnds) {
    for (int i = 0; i < 6; ++i) drive.addTrack(QStringLiteral("%1.mp3").arg(i), "T", "A");
    AddTracksWizard w;
    w.show();
    w.lblAddBy_Click(0);
    QObject::connect(&w.finder(), &FindFiles::FileFound, &w, [] { SetProgramEnding(true); });
    w.lblScan_Click(0);
    SetProgramEnding(false);
    EXPECT_EQ(w.foundTracks().size(), 1u);
    EXPECT_FALSE(w.scanning());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(WizardTest, AddsTheChosenFilesOnceWithTheirTagOrOwnValues) {
    // Highest id 41; twelve files, one of them without a tag.
    writeBytes(catalogueFile(),
               wizardLine(41, "Old", "Pop", "/old/old.mp3") + "\r\n");
    // File 3's title fills its whole tag field, longer than its box shows.
    const QByteArray longTitle = "A Title That Fills All 30 Byte";
    for (int i = 1; i <= 11; ++i)
        drive.addTrack(QStringLiteral("Music/%1.mp3").arg(i, 2, 10, QLatin1Char('0')),
                       i == 3 ? longTitle : QStringLiteral("Title %1").arg(i).toUtf8(), "Band", 17);
    const QString untagged = drive.addTrack("Music/zz-untagged.mp3");
    AddTracksWizard w(genres);
    int asked = 0;
    w.setQuestion([&](const QString& text, const QString& title) {
        ++asked;
        EXPECT_EQ(text, QStringLiteral("Are you sure you want to add all the selected tracks?"));
        EXPECT_EQ(title, QStringLiteral("Please Confirm"));
        return true;
    });
    w.show();
    scan(w);
    ASSERT_EQ(w.foundTracks().size(), 12u);
    w.lblScan_Click(0);  // "Next >>"
    ASSERT_EQ(w.page(), AddTracksWizard::SelectionPage);
    EXPECT_EQ(w.scrSelected()->maximum(), 2);

    // The row of the untagged file, if it is among the first ten, shows its own values.
    for (int k = 1; k <= 10; ++k) {
        if (w.foundTracks()[size_t(k - 1)].fullPath() != untagged) continue;
        EXPECT_EQ(w.txtSongName(k)->text(), untagged);
        EXPECT_EQ(w.txtArtistName(k)->text(), QStringLiteral("NO TAG"));
        EXPECT_TRUE(w.txtSongName(k)->isEnabled());
    }
    // Row 1 is excluded; row 2 gets an own title, typed with blanks around it.
    const int tagged = w.foundTracks()[1].fullPath() == untagged ? 3 : 2;
    const QString excludedPath = w.foundTracks()[0].fullPath();
    const QString ownPath = w.foundTracks()[size_t(tagged - 1)].fullPath();
    test::click(w.chlInclude(1), Qt::LeftButton, QPointF(5, 5));
    EXPECT_FALSE(w.chlInclude(1)->Selected());
    EXPECT_FALSE(w.txtSongName(tagged)->isEnabled());
    test::click(w.chlUseTag(tagged), Qt::LeftButton, QPointF(5, 5));
    ASSERT_TRUE(w.txtSongName(tagged)->isEnabled());
    w.txtSongName(tagged)->selectAll();
    QTest::keyClicks(w.txtSongName(tagged), " My Own Title ");
    EXPECT_EQ(w.txtSongName(tagged)->text(), QStringLiteral(" My Own Title "));  // the box keeps what was typed
    w.grab().save(test::picturePath(QStringLiteral("add-tracks-selection-page.png")));

    // A second press while the run yields is refused.
    QTimer::singleShot(0, &w, [&w] { w.lblSelectionSum_Click(0); });
    test::hover(w.lblSelectionSum(0));
    EXPECT_EQ(w.lblSelectionSum(0)->foreColor(), 0x00C800) << "lit under the pointer";
    w.lblSelectionSum_Click(0);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(w.adding());
    // The last progress line stays; the count of the run stands on its own line.
    EXPECT_EQ(w.lblProcessing()->text(), QStringLiteral("Processing 12 of 12 MP3s"));
    EXPECT_EQ(w.lblRunSummary()->text(), QStringLiteral("Added 11 MP3s"));
    EXPECT_EQ(w.lblSelectionSum(0)->foreColor(), 0xFFFFFF) << "disabled, no longer lit";
    // The mark of an added long title shows: the box shows the start of its text.
    for (int k = 1; k <= 10; ++k) {
        if (w.foundTracks()[size_t(k - 1)].TagSong != QLatin1String(longTitle)) continue;
        EXPECT_EQ(w.txtSongName(k)->text(), QStringLiteral("ADDED: ") + longTitle);
        EXPECT_EQ(w.txtSongName(k)->cursorPosition(), 0);
    }
    w.grab().save(test::picturePath(QStringLiteral("add-tracks-after-run.png")));
    EXPECT_EQ(w.lblSelectionSum(1)->text(), QStringLiteral("Done"));
    EXPECT_FALSE(w.lblSelectionSum(0)->isEnabled());
    EXPECT_FALSE(w.chlInclude(3)->isEnabled());

    const QStringList lines = catalogueLines();
    ASSERT_EQ(lines.size(), 12);
    QHash<QString, QStringList> byPath;
    QStringList ids;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = splitRecord(lines[i]);
        byPath.insert(f[FieldFilePath], f);
        ids << f[FieldTrackID];
    }
    QStringList expectedIds;
    for (int id = 42; id <= 52; ++id) expectedIds << QStringLiteral("TRKID%1").arg(id);
    EXPECT_EQ(ids, expectedIds);
    EXPECT_FALSE(byPath.contains(excludedPath));
    ASSERT_TRUE(byPath.contains(ownPath));
    EXPECT_EQ(byPath[ownPath][FieldSongName], QStringLiteral("My Own Title"));
    EXPECT_EQ(byPath[ownPath][FieldCategory], QStringLiteral("Rock"));
    ASSERT_TRUE(byPath.contains(untagged));  // never shown if it sorted last, still its own values
    EXPECT_EQ(byPath[untagged][FieldSongName], untagged);
    EXPECT_EQ(byPath[untagged][FieldArtistName], QStringLiteral("NO TAG"));
    EXPECT_EQ(byPath[untagged][FieldCategory], QStringLiteral("NO TAG"));
}

// A title typed after unticking "use tag" stays the record's own title when the
// box is ticked (tag values shown) and unticked again, and is what is added.
TEST_F(WizardTest, UntickingUseTagAgainKeepsTheTitleTypedBefore) {
    drive.addTrack(QStringLiteral("Music/one.mp3"), "Tag Title", "Tag Band", 17);
    AddTracksWizard w;
    w.setQuestion([](const QString&, const QString&) { return true; });
    w.show();
    scan(w);
    w.lblScan_Click(0);  // "Next >>"
    test::click(w.chlUseTag(1), Qt::LeftButton, QPointF(5, 5));  // own values, from the tag's
    ASSERT_TRUE(w.txtSongName(1)->isEnabled());
    w.txtSongName(1)->selectAll();
    QTest::keyClicks(w.txtSongName(1), QStringLiteral("Typed Title"));
    test::click(w.chlUseTag(1), Qt::LeftButton, QPointF(5, 5));  // the tag's values again
    EXPECT_EQ(w.txtSongName(1)->text(), QStringLiteral("Tag Title"));
    test::click(w.chlUseTag(1), Qt::LeftButton, QPointF(5, 5));  // own values: the typed title
    EXPECT_EQ(w.txtSongName(1)->text(), QStringLiteral("Typed Title"));
    EXPECT_EQ(w.txtArtistName(1)->text(), QStringLiteral("Tag Band"));
    w.lblSelectionSum_Click(0);
    const QStringList lines = catalogueLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(splitRecord(lines[0]).value(FieldSongName), QStringLiteral("Typed Title"));
}

TEST_F(WizardTest, ALabelButtonLightsUpUnderThePointerAndThePageResetsIt) {
    AddTracksWizard w(genres);
    w.show();
    test::hover(w.lblAddBy(3));
    EXPECT_EQ(w.lblAddBy(3)->foreColor(), 0x00C800);
    EXPECT_EQ(w.lblAddBy(0)->foreColor(), 0xFFFFFF);
    test::hover(w.imgCloseForm());
    EXPECT_EQ(w.imgCloseForm()->pictureIndex(), 1);
    test::hover(w.pagePanel(AddTracksWizard::StartPage));
    EXPECT_EQ(w.lblAddBy(3)->foreColor(), 0xFFFFFF);
    EXPECT_EQ(w.imgCloseForm()->pictureIndex(), 0);
}

TEST_F(WizardTest, PicturesOfTheStartAndScanPages) {
    for (int i = 1; i <= 12; ++i)
        drive.addTrack(QStringLiteral("Crate %1/track %2.mp3").arg(i % 3).arg(i), "Title", "Band", 17);
    AddTracksWizard w(genres);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage start = w.grab().toImage();
    EXPECT_EQ(start.size(), QSize(490, 326));
    EXPECT_TRUE(start.save(test::picturePath(QStringLiteral("add-tracks-start-page.png"))));
    scan(w);
    const QImage scanned = w.grab().toImage();
    EXPECT_NE(scanned, start);
    EXPECT_TRUE(scanned.save(test::picturePath(QStringLiteral("add-tracks-scan-page.png"))));
}

// A catalogue that cannot be read (a folder in its place: the tests run as
// root) would make every file look new: the scan says so and does not run.
TEST_F(WizardTest, ACatalogueThatCannotBeReadIsToldAndNoScanRuns) {
    drive.addTrack("a.mp3", "New", "Band");
    ASSERT_TRUE(QDir().mkpath(catalogueFile()));
    AddTracksWizard w(genres);
    scan(w);
    const auto* box = w.findChild<QMessageBox*>(QStringLiteral("scanFailureBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("The scan could not read the catalogue: "))) << box->text().toStdString();
    EXPECT_TRUE(w.foundTracks().empty());
    EXPECT_EQ(w.lblCurrScan()->text(), QString()) << "not \"No files found\": no scan ran";
    EXPECT_EQ(w.lblScan(0)->text(), QStringLiteral("Begin Scan"));
    EXPECT_FALSE(w.scanning());
}

}  // namespace
}  // namespace velmora
