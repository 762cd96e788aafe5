// The MP3 menu's "Add MP3s" and "Test MP3s" through the assembled console, as a
// user drives them: a fixture folder stands as the machine's only drive.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QScrollBar>

#include <cstdio>

#include "common/MenuItem.h"
#include "ConsoleFixture.h"
#include "common/Id3Fixture.h"
#include "catalogue/ui/ResultGrid.h"
#include "catalogue/ui/SearchArea.h"
#include "catalogue/wizard/AddTracksWizard.h"
#include "catalogue/wizard/CatalogueCheckWindow.h"
#include "common/FixtureDrive.h"
#include "common/Mouse.h"
#include "controls/CheckLabel.h"
#include "decks/DeckDisplay.h"
#include "controls/LabelButton.h"
#include "shell/PopUpMenuWindow.h"

namespace velmora::test {
namespace {

class CatalogueToolsTest : public ConsoleTest {
protected:
    // Answers every message box the console shows with Yes, as the user would,
    // and records "title|text" of each.
    void answerMessageBoxesWithYes() {
        auto* poll = new QTimer(qApp);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->button(QMessageBox::Yes)) return;
            dialogs << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Yes)->click();
        });
        poll->start();
        m_answerer.reset(poll);
    }
    std::unique_ptr<QTimer> m_answerer;

    // Opens the MP3 menu from the console's menu bar and releases the mouse on
    // its entry `index`.
    void chooseMp3Menu(int index) {
        test::click(window->mp3MenuLabel(), Qt::LeftButton);
        PopUpMenuWindow* menu = window->lastMenu();
        ASSERT_TRUE(menu);
        LabelButton* entry = menuItem(*menu, QStringLiteral("lblMP3Menu"), index);
        ASSERT_TRUE(entry);
        test::click(entry, Qt::LeftButton);
    }

    // Steps the modal window of type T that the console opens next, once per
    // event-loop pass, until `step` says it is done; then waits until the
    // window has closed again.
    template <class T>
    bool driveNextModal(const std::function<bool(T&)>& step) {
        bool done = false, seen = false, stepping = false;
        auto* poll = new QTimer(qApp);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            // The window is found among the top-level widgets: a message box
            // it opens may stand above it while a step runs.
            T* w = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* t = qobject_cast<T*>(top); t && t->isVisible()) w = t;
            if (!w || stepping || done) return;
            seen = true;
            stepping = true;
            const bool finished = step(*w);
            stepping = false;
            if (!finished) return;
            done = true;
            poll->stop();
        });
        poll->start();
        const bool closed = runUntil(
            [&] {
                if (!done) return false;
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (qobject_cast<T*>(top) && top->isVisible()) return false;
                return true;
            },
            30000);
        delete poll;
        return seen && closed;
    }

    static int rowOf(const AddTracksWizard& w, const QString& path) {
        for (int k = 1; k <= 10; ++k)
            if (k <= int(w.foundTracks().size()) && w.foundTracks()[size_t(w.scrSelected()->value() + k - 1)].fullPath() == path)
                return k;
        return 0;
    }

    QStringList catalogueFileLines() const {
        return QString::fromUtf8(readBytes(catalogueFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // "Add MP3s": scans, expects `found` on the scan's line, adds every file
    // listed and expects `added` as the run's summary.
    void addEveryFoundFile(const QString& found, const QString& added) {
        ASSERT_NO_FATAL_FAILURE(chooseMp3Menu(0));
        const bool ran = driveNextModal<AddTracksWizard>([&](AddTracksWizard& w) {
            test::click(w.lblAddBy(0), Qt::LeftButton);
            test::click(w.lblScan(0), Qt::LeftButton);  // "Begin Scan"
            EXPECT_EQ(w.lblCurrScan()->text(), found);
            test::click(w.lblScan(0), Qt::LeftButton);  // "Next >>"
            test::click(w.lblSelectionSum(0), Qt::LeftButton);  // "Add Tracks", confirmed
            EXPECT_EQ(w.lblRunSummary()->text(), added);
            test::click(w.lblSelectionSum(1), Qt::LeftButton);  // "Done"
            return true;
        });
        ASSERT_TRUE(ran);
    }

    // "Test MP3s" to its end, then "Delete from Catalog".
    void deleteMissingFiles() {
        ASSERT_NO_FATAL_FAILURE(chooseMp3Menu(1));
        const bool ran = driveNextModal<CatalogueCheckWindow>([&](CatalogueCheckWindow& w) {
            if (!w.lblButton(0)->isVisible()) return false;  // the walk has not ended yet
            test::click(w.lblButton(0), Qt::LeftButton);
            return true;
        });
        ASSERT_TRUE(ran);
    }
};

TEST_F(CatalogueToolsTest, AddMp3sThenTestMp3sFromTheMp3Menu) {
    FixtureDrive drive;
    const QString kept = drive.addTrack(QStringLiteral("Crate/kept.mp3"), "Kept Song", "Kept Artist");
    const QString excluded = drive.addTrack(QStringLiteral("Crate/excluded.mp3"), "Excluded Song", "Band");
    const QString renamed = drive.addTrack(QStringLiteral("Crate/Sub/renamed.mp3"), "Tag Title", "Band");
    const QString untagged = drive.addTrack(QStringLiteral("untagged.mp3"));
    start();
    answerMessageBoxesWithYes();
    const int before = catalogueFileLines().size();

    // Add MP3s: scan, Next, exclude one file, type an own title for another, Add.
    ASSERT_NO_FATAL_FAILURE(chooseMp3Menu(0));
    const bool wizardRan = driveNextModal<AddTracksWizard>([&](AddTracksWizard& w) {
        test::click(w.lblAddBy(0), Qt::LeftButton);
        test::click(w.lblScan(0), Qt::LeftButton);  // "Begin Scan": runs to its end
        EXPECT_EQ(w.lblCurrScan()->text(), QStringLiteral("4 MP3 files found"));
        test::click(w.lblScan(0), Qt::LeftButton);  // "Next >>"
        const int ex = rowOf(w, excluded), own = rowOf(w, renamed);
        EXPECT_TRUE(ex > 0 && own > 0);
        if (ex == 0 || own == 0) return true;
        test::click(w.chlInclude(ex), Qt::LeftButton, QPointF(5, 5));
        test::click(w.chlUseTag(own), Qt::LeftButton, QPointF(5, 5));
        w.txtSongName(own)->selectAll();
        QTest::keyClicks(w.txtSongName(own), QStringLiteral("Zebra Own Title "));
        test::click(w.lblSelectionSum(0), Qt::LeftButton);  // "Add Tracks", confirmed
        EXPECT_EQ(w.lblRunSummary()->text(), QStringLiteral("Added 3 MP3s"));
        test::click(w.lblSelectionSum(1), Qt::LeftButton);  // "Done"
        return true;
    });
    ASSERT_TRUE(wizardRan);
    EXPECT_TRUE(dialogs.contains(QStringLiteral("Please Confirm|Are you sure you want to add all the selected tracks?")))
        << dialogs.join('\n').toStdString();

    const QStringList lines = catalogueFileLines();
    ASSERT_EQ(lines.size(), before + 3);
    QHash<QString, QStringList> byPath;
    for (const QString& l : lines) byPath.insert(splitRecord(l).value(FieldFilePath), splitRecord(l));
    EXPECT_FALSE(byPath.contains(excluded));
    EXPECT_EQ(byPath.value(kept).value(FieldSongName), QStringLiteral("Kept Song"));
    EXPECT_EQ(byPath.value(renamed).value(FieldSongName), QStringLiteral("Zebra Own Title"));
    EXPECT_EQ(byPath.value(untagged).value(FieldSongName), untagged);

    // The console's search finds the new lines.
    SearchArea* search = surface->searchArea();
    QTest::keyClicks(search->criteriaBox(), QStringLiteral("Zebra"));
    QTest::keyClick(search->criteriaBox(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return !search->isSearching() && search->tracksFoundLabel()->text() == "Found: 1"; }))
        << search->tracksFoundLabel()->text().toStdString();
    EXPECT_EQ(search->grid().cell(ResultGrid::ColSong, 1)->text(), QStringLiteral("Zebra Own Title"));

    // Test MP3s after one file has gone: it is listed, and its line is deleted.
    ASSERT_TRUE(QFile::remove(kept));
    ASSERT_NO_FATAL_FAILURE(chooseMp3Menu(1));
    const bool checkRan = driveNextModal<CatalogueCheckWindow>([&](CatalogueCheckWindow& w) {
        if (!w.lblButton(0)->isVisible()) return false;  // the walk has not ended yet
        EXPECT_TRUE(w.lblProgress(1)->text().endsWith(QStringLiteral(" Done, there are 1 missing MP3 files.")));
        EXPECT_EQ(w.grid().cell(ResultGrid::ColSong, 1)->text(), QStringLiteral("Kept Song"));
        test::click(w.lblButton(0), Qt::LeftButton);  // "Delete from Catalog"
        return true;
    });
    ASSERT_TRUE(checkRan);
    EXPECT_TRUE(dialogs.contains(QStringLiteral(
        "Velmora|This will check all entries in the catalogue against\r\nthe existence of the corresponding MP3 "
        "files.\r\n\r\nDo you want to continue?")))
        << dialogs.join('\n').toStdString();
    const QStringList after = catalogueFileLines();
    EXPECT_EQ(after.size(), before + 2);
    for (const QString& l : after) EXPECT_NE(splitRecord(l).value(FieldFilePath), kept);
}

// The check deletes the top-numbered track; the next track added gets a new
// id, not the deleted one's, which a playlist, a deck or a result row may still
// name.
TEST_F(CatalogueToolsTest, ADeletedTracksIdIsNeverGivenToANewTrack) {
    FixtureDrive drive;
    const QString kept = drive.addTrack(QStringLiteral("kept.mp3"), "Kept Song", "Ann");
    const QString gone = drive.addTrack(QStringLiteral("gone.mp3"), "Gone Song", "Bob");
    writeBytes(catalogueFile(), (TrackRecord().id("TRKID1").song("Kept Song").filePath(kept).line() + "\r\n" +
                                 TrackRecord().id("TRKID2").song("Gone Song").filePath(gone).line() + "\r\n")
                                    .toUtf8());
    start();
    answerMessageBoxesWithYes();
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_NO_FATAL_FAILURE(deleteMissingFiles());
    ASSERT_EQ(catalogueFileLines().size(), 1);

    drive.addTrack(QStringLiteral("fresh.mp3"), "Fresh Song", "Cy");
    ASSERT_NO_FATAL_FAILURE(addEveryFoundFile(QStringLiteral("1 MP3 files found"), QStringLiteral("Added 1 MP3s")));
    QStringList ids;
    for (const QString& l : catalogueFileLines()) ids << splitRecord(l).value(FieldTrackID);
    EXPECT_EQ(ids, (QStringList{"TRKID1", "TRKID3"}));

    // The new track, now the top one, goes too; the next one added counts on.
    ASSERT_TRUE(QFile::remove(drive.file(QStringLiteral("fresh.mp3"))));
    ASSERT_NO_FATAL_FAILURE(deleteMissingFiles());
    drive.addTrack(QStringLiteral("later.mp3"), "Later Song", "Di");
    ASSERT_NO_FATAL_FAILURE(addEveryFoundFile(QStringLiteral("1 MP3 files found"), QStringLiteral("Added 1 MP3s")));
    ids.clear();
    for (const QString& l : catalogueFileLines()) ids << splitRecord(l).value(FieldTrackID);
    EXPECT_EQ(ids, (QStringList{"TRKID1", "TRKID4"}));
}

// A line kept as it is because it reads in neither encoding (a UTF-8 line with
// a stray byte) still names its file: the scan does not offer that file again.
TEST_F(CatalogueToolsTest, AFileThatAnUnreadableLineNamesIsNotOfferedAgain) {
    FixtureDrive drive;
    const QString listed = drive.addTrack(QStringLiteral("listed.mp3"), "Listed Song", "Ann");
    const QString odd = drive.addTrack(QStringLiteral("odd.mp3"), "Odd Song", "Bob");
    drive.addTrack(QStringLiteral("new.mp3"), "New Song", "Cy");
    const QByteArray unreadable = TrackRecord().id("TRKID2").song("Odd \x01 Song").filePath(odd).line().toUtf8()
                                      .replace("\x01", "\xFF");
    const QByteArray stored = TrackRecord().id("TRKID1").song("Listed Song").filePath(listed).line().toUtf8() +
                              "\r\n" + unreadable + "\r\n";
    writeBytes(catalogueFile(), stored);
    start();
    answerMessageBoxesWithYes();
    ASSERT_NO_FATAL_FAILURE(addEveryFoundFile(QStringLiteral("1 MP3 files found"), QStringLiteral("Added 1 MP3s")));
    const QByteArray after = readBytes(catalogueFile());
    EXPECT_TRUE(after.startsWith(stored)) << "the unreadable line is kept byte for byte";
    EXPECT_EQ(after.count(QFile::encodeName(odd)), 1) << "one line names the odd file";
    EXPECT_EQ(after.count(QFile::encodeName(drive.file(QStringLiteral("new.mp3")))), 1);
}

// A real MP3 (3 s of sine) with an ID3v1 title, at a name given as the file
// system's bytes (which need not be UTF-8).
void writeTaggedMp3(const QByteArray& nativePath, const QByteArray& title) {
    const QString made = QFile::decodeName(nativePath.left(nativePath.lastIndexOf('/') + 1)) + QStringLiteral("made.mp3");
    ASSERT_TRUE(writeMp3(made, sineSignal(44100, 440, 0.5, 3 * 44100), Mp3Spec{}));
    QFile f(made);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(id3v1Record(title, "Odd Names", 0));
    f.close();
    ASSERT_EQ(std::rename(QFile::encodeName(made).constData(), nativePath.constData()), 0);
}

// A folder of oddly named files: those whose names the catalogue line can hold
// as they are ("A ¦ B.mp3" among them) are added and load on a deck; a name
// that is not UTF-8 or holds the field separator is passed over, counted on the
// found list and named in the log. "Test MP3s" then finds nothing missing.
TEST_F(CatalogueToolsTest, OddlyNamedFilesAreAddedUnderTheirOwnNameOrPassedOverAndCounted) {
    FixtureDrive drive;
    const QByteArray folder = QFile::encodeName(drive.root()) + "/Odd/";
    QDir().mkpath(drive.root() + QStringLiteral("/Odd"));
    const QByteArray plain = folder + "Plain.mp3", bar = folder + "A \xC2\xA6 B.mp3";
    ASSERT_NO_FATAL_FAILURE(writeTaggedMp3(plain, "Plain Sine"));
    ASSERT_NO_FATAL_FAILURE(writeTaggedMp3(bar, "Bar Sine"));
    ASSERT_NO_FATAL_FAILURE(writeTaggedMp3(folder + "Caf\xE9.mp3", "Latin Sine"));
    ASSERT_NO_FATAL_FAILURE(writeTaggedMp3(folder + "A \xC2\xA6\xC2\xB2\xC2\xA6 B.mp3", "Separator Sine"));
    start();
    answerMessageBoxesWithYes();
    const int before = catalogueFileLines().size();

    ASSERT_NO_FATAL_FAILURE(chooseMp3Menu(0));
    const bool wizardRan = driveNextModal<AddTracksWizard>([&](AddTracksWizard& w) {
        test::click(w.lblAddBy(0), Qt::LeftButton);
        test::click(w.lblScan(0), Qt::LeftButton);  // "Begin Scan"
        EXPECT_EQ(w.lblCurrScan()->text(), QStringLiteral("2 MP3 files found; 2 passed over: the catalogue cannot "
                                                          "hold their names (see Logs/ErrLog.log)"));
        test::click(w.lblScan(0), Qt::LeftButton);  // "Next >>"
        test::click(w.lblSelectionSum(0), Qt::LeftButton);  // "Add Tracks", confirmed
        EXPECT_EQ(w.lblRunSummary()->text(), QStringLiteral("Added 2 MP3s"));
        test::click(w.lblSelectionSum(1), Qt::LeftButton);  // "Done"
        return true;
    });
    ASSERT_TRUE(wizardRan);
    QStringList paths;
    for (const QString& l : catalogueFileLines().mid(before)) paths << splitRecord(l).value(FieldFilePath);
    paths.sort();
    EXPECT_EQ(paths, QStringList({QFile::decodeName(bar), QFile::decodeName(plain)}));
    const QString log = QString::fromUtf8(readBytes(errorLogFile()));
    EXPECT_EQ(log.count(QStringLiteral("ProcedureName: FindTrks_FileFound")), 2) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Odd/Caf\\xE9.mp3: its name is not valid UTF-8"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Odd/A \u00A6\u00B2\u00A6 B.mp3: it holds the catalogue's field separator")))
        << log.toStdString();

    // "A ¦ B.mp3" loads on a deck from the path the catalogue holds.
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Bar Sine"), QStringLiteral("Bar Sine")));
    EXPECT_NEAR(engine->GetDuration(0), 3000, 60) << "the file itself was loaded";

    // Every catalogued file exists: the check lists nothing and deletes nothing.
    const QByteArray catalogue = readBytes(catalogueFile());
    ASSERT_NO_FATAL_FAILURE(chooseMp3Menu(1));
    const bool checkRan = driveNextModal<CatalogueCheckWindow>([&](CatalogueCheckWindow& w) {
        if (!w.lblProgress(1)->text().contains(QStringLiteral(" Done,"))) return false;  // still walking
        EXPECT_TRUE(w.lblProgress(1)->text().endsWith(QStringLiteral(" Done, there are no missing MP3 files.")));
        EXPECT_FALSE(w.lblButton(0)->isVisible());
        test::click(w.lblButton(1), Qt::LeftButton);  // "Cancel"
        return true;
    });
    ASSERT_TRUE(checkRan);
    EXPECT_EQ(readBytes(catalogueFile()), catalogue);
}

}  // namespace
}  // namespace velmora::test
