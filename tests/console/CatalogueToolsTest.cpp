// The MP3 menu's "Add MP3s" and "Test MP3s" through the assembled console, as a
// user drives them: a fixture folder stands as the machine's only drive.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QScrollBar>

#include "ConsoleFixture.h"
#include "catalogue/ui/ResultGrid.h"
#include "catalogue/ui/SearchArea.h"
#include "catalogue/wizard/AddTracksWizard.h"
#include "catalogue/wizard/CatalogueCheckWindow.h"
#include "common/FixtureDrive.h"
#include "common/Mouse.h"
#include "controls/CheckLabel.h"
#include "shell/PopUpMenuWindow.h"
#include "skin/console/LabelButton.h"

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
        LabelButton* entry = menu->item(QStringLiteral("lblMP3Menu"), index);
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
        EXPECT_EQ(w.lblProcessing()->text(), QStringLiteral("Added 3 MP3s"));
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

}  // namespace
}  // namespace velmora::test
