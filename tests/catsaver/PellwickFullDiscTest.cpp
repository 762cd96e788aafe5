// Pellwick's Catalog when the catalogue runs out of room: the file stays whole
// (never emptied or cut short by a rewrite that did not fit), and the reason
// handed to the console, which shows it in its box, is the real one.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "catsaver/Catalog.h"
#include "common/FullDisc.h"
#include "common/PellwickHarness.h"
#include "common/TestEnv.h"
#include "core/files/CatalogueLock.h"

using namespace velmora;
using namespace velmora::test;
using velmora::pellwick::Catalog;

namespace {

QString lineFor(int n, const QString& title) { return TrackRecord().id(trackId(n)).song(title).line(); }

// Saves one title into `file` and returns the failure's reason ("" when saved).
QString saveTitle(const QString& file, const QString& title) {
    Catalog catalog(0, 20, 200);
    catalog.InitializeRuskel(file);
    QSignalSpy saved(&catalog, &Catalog::CatalogSaved);
    QSignalSpy failed(&catalog, &Catalog::CatalogSaveFailure);
    catalog.SaveCatalog(1, trackId(2), lineFor(2, title));
    if (!waitUntil([&] { return !saved.isEmpty() || !failed.isEmpty(); })) return QStringLiteral("no answer");
    return failed.isEmpty() ? QString() : failed.first().first().toString();
}

QByteArray catalogueOf(int lines) {
    QStringList all;
    for (int n = 1; n <= lines; ++n) all << lineFor(n, QStringLiteral("Title %1").arg(n));
    return utf8Lines(all);
}

// A file-size limit (no mount needed) above the lock's size and below the
// catalogue's: the lock is taken, the rewrite does not fit. Twice, with the
// limit lifted between.
TEST(PellwickFullDisc, ARewriteThatDoesNotFitKeepsTheCatalogueAndSaysFileTooLarge) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/MP3Tracks.clg");
    const QByteArray original = catalogueOf(20);
    ASSERT_GT(original.size(), 2000);
    writeBytes(file, original);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QString reason;
        {
            FileSizeLimit limit(1000);
            reason = saveTitle(file, QStringLiteral("Too much"));
        }
        EXPECT_TRUE(reason.contains(QStringLiteral("File too large"))) << reason.toStdString();
        EXPECT_EQ(readBytes(file), original);
        EXPECT_EQ(saveTitle(file, QStringLiteral("Title 2")), QString());
        EXPECT_EQ(readBytes(file), original);
    }
}

// A full disc: no room for the lock, then (the lock's page given back) none for
// the rewrite's new copy.
TEST(PellwickFullDisc, OnAFullDiscTheReasonIsNoSpaceAndTheCatalogueStaysWhole) {
    QTemporaryDir dir;
    SmallFileSystem disc(dir.path() + QStringLiteral("/small"), 16);
    if (!disc.mounted()) GTEST_SKIP() << disc.whyNot().toStdString();
    const QString file = dir.path() + QStringLiteral("/small/MP3Tracks.clg");
    const QByteArray original = catalogueOf(3);
    writeBytes(file, original);
    const QString reserve = dir.path() + QStringLiteral("/small/reserve");

    disc.fill();
    QString reason = saveTitle(file, QStringLiteral("Edited"));
    EXPECT_EQ(reason, QStringLiteral("Cannot write the catalogue lock %1: No space left on device")
                          .arg(CatalogueLock::lockPathFor(file)));
    disc.freeSpace();

    writeBytes(reserve, "r");
    disc.fill();
    QFile::remove(reserve);  // one page: the lock takes it
    reason = saveTitle(file, QStringLiteral("Edited"));
    EXPECT_TRUE(reason.contains(QStringLiteral("No space left on device"))) << reason.toStdString();
    EXPECT_FALSE(reason.contains(CatalogueLock::lockPathFor(file))) << reason.toStdString();
    EXPECT_EQ(readBytes(file), original);

    disc.freeSpace();
    EXPECT_EQ(saveTitle(file, QStringLiteral("Edited")), QString());
    EXPECT_TRUE(readBytes(file).contains("Edited"));
}

}  // namespace
