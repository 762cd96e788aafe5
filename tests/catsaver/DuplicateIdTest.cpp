// A catalogue edited by hand may give two tracks one id. A change of one of
// them lands on its own line: the line of that id whose file the change names
// (an edit never changes a track's file), else the first line of the id.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "catsaver/Catalog.h"
#include "catsaver/CatalogRewrite.h"
#include "common/PellwickHarness.h"
#include "common/TestEnv.h"

using namespace velmora;
using namespace velmora::test;
using velmora::pellwick::Catalog;
using velmora::pellwick::LineReplacement;
using velmora::pellwick::rewriteCatalogueText;

namespace {

QString line(const QString& id, const QString& title, const QString& file) {
    return TrackRecord().id(id).song(title).filePath(file).line();
}

TEST(DuplicateIds, TheRewriteReplacesTheLineOfTheSameFile) {
    const QString a = line("TRKID2", "Alpha", "/m/a.mp3");
    const QString b = line("TRKID2", "Beta", "/m/b.mp3");
    const QString other = line("TRKID3", "Gamma", "/m/c.mp3");
    const QString newB = line("TRKID2", "Beta (edit)", "/m/b.mp3");
    const QString newA = line("TRKID2", "Alpha (edit)", "/m/a.mp3");
    const QString elsewhere = line("TRKID2", "Moved", "/m/elsewhere.mp3");
    struct Case {
        const char* what;
        QStringList lines;
        QString newLine;
        QStringList expected;
    } cases[] = {
        {"the second line of the id", {a, other, b}, newB, {a, other, newB}},
        {"the first line of the id", {a, other, b}, newA, {newA, other, b}},
        {"a file on neither line: the first", {a, other, b}, elsewhere, {elsewhere, other, b}},
        {"a lone id", {other, b}, newB, {other, newB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LineReplacement> r{{"TRKID2", c.newLine.toUtf8()}};
        EXPECT_EQ(rewriteCatalogueText(utf8Lines(c.lines), r), utf8Lines(c.expected));
        EXPECT_TRUE(r[0].found);
    }
}

// Changes of both tracks of one id that wait together are both written: the
// newer does not replace the older as a change of the same track would.
TEST(DuplicateIds, ChangesOfBothTracksOfOneIdAreBothWritten) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/MP3Tracks.clg");
    writeBytes(file, utf8Lines({line("TRKID2", "Alpha", "/m/a.mp3"), line("TRKID2", "Beta", "/m/b.mp3")}));
    Catalog catalog(0, 1000, 10000);
    catalog.InitializeRuskel(file);
    QSignalSpy saved(&catalog, &Catalog::CatalogSaved);
    catalog.SaveCatalog(1, QStringLiteral("TRKID2"), line("TRKID2", "Alpha (edit)", "/m/a.mp3"));
    catalog.SaveCatalog(2, QStringLiteral("TRKID2"), line("TRKID2", "Beta (edit)", "/m/b.mp3"));
    catalog.SaveCatalog(2, QStringLiteral("TRKID2"), line("TRKID2", "Beta (edit 2)", "/m/b.mp3"));
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty() && !catalog.hasPending(); }));
    EXPECT_EQ(saved.size(), 2);
    EXPECT_EQ(readBytes(file), utf8Lines({line("TRKID2", "Alpha (edit)", "/m/a.mp3"),
                                          line("TRKID2", "Beta (edit 2)", "/m/b.mp3")}));
}

}  // namespace
