// Pellwick's Catalog against another writer that keeps the catalogue locked for
// longer than one lock wait, as a long run of appends can: saves are held back,
// never lost, and refused only when the lock stays busy past the deadline.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "catsaver/Catalog.h"
#include "common/PellwickHarness.h"
#include "common/TestEnv.h"
#include "core/files/CatalogueLock.h"
#include "core/files/TextFile.h"

using namespace velmora;
using namespace velmora::test;
using velmora::pellwick::Catalog;

namespace {

QString lineFor(int n, const QString& title) { return TrackRecord().id(trackId(n)).song(title).line(); }

struct LockedCatalogue {
    QTemporaryDir dir;
    QString file = dir.path() + QStringLiteral("/MP3Tracks.clg");
    QByteArray original = utf8Lines({lineFor(1, "one"), lineFor(2, "two"), lineFor(3, "three")});
    // Another writer holding the lock (the test's own lock object).
    std::unique_ptr<CatalogueLock> other;

    LockedCatalogue() {
        writeBytes(file, original);
        other = std::make_unique<CatalogueLock>(file, 0);
    }
};

// A lock wait of 20 ms stands in for Pellwick's ten seconds: the other writer
// holds the lock through several whole waits.
TEST(PellwickLockTest, SavesHeldUpByABusyLockAreWrittenOnceItIsFree) {
    LockedCatalogue c;
    ASSERT_TRUE(c.other->isLocked());
    Catalog catalog(0, 20, kGenerousWaitMs * 10);
    catalog.InitializeRuskel(c.file);
    QSignalSpy saved(&catalog, &Catalog::CatalogSaved);
    QSignalSpy failed(&catalog, &Catalog::CatalogSaveFailure);
    QSignalSpy busy(&catalog, &Catalog::CatalogLockBusy);
    QSignalSpy waits(&catalog, &Catalog::CatalogLockWait);

    catalog.SaveCatalog(4, trackId(2), lineFor(2, "first edit"));
    ASSERT_TRUE(waitUntil([&] { return !busy.isEmpty() || !failed.isEmpty(); }));
    ASSERT_TRUE(failed.isEmpty()) << failed.first().first().toString().toStdString();
    EXPECT_EQ(busy.first().first().toInt(), 1);
    // Requests that arrive while the lock is busy join the held ones; the newer
    // one for a track replaces the older, which gets no answer of its own.
    catalog.SaveCatalog(5, trackId(2), lineFor(2, "second edit"));
    catalog.SaveCatalog(6, trackId(3), lineFor(3, "edited"));
    EXPECT_TRUE(catalog.hasPending());
    EXPECT_EQ(readBytes(c.file), c.original);

    c.other.reset();
    ASSERT_TRUE(waitUntil([&] { return saved.size() + failed.size() >= 2; }));
    EXPECT_TRUE(failed.isEmpty());
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0][0].toInt(), 5);
    EXPECT_EQ(saved[1][0].toInt(), 6);
    EXPECT_EQ(busy.size(), 1);
    // The wait for the lock was announced first, with its length.
    ASSERT_GE(waits.size(), 1);
    for (const QList<QVariant>& w : waits) EXPECT_EQ(w[0].toInt(), 20);
    EXPECT_FALSE(catalog.hasPending());
    EXPECT_EQ(readBytes(c.file), utf8Lines({lineFor(1, "one"), lineFor(2, "second edit"), lineFor(3, "edited")}));
}

// A lock that never comes free refuses each request once, after the deadline;
// at the release nothing tries again, so a busy lock refuses at once.
TEST(PellwickLockTest, ALockBusyPastTheDeadlineOrAtTheReleaseRefusesEachRequestOnce) {
    for (const bool atRelease : {false, true}) {
        SCOPED_TRACE(atRelease ? "at the release" : "past the deadline");
        LockedCatalogue c;
        ASSERT_TRUE(c.other->isLocked());
        Catalog catalog(atRelease ? kGenerousWaitMs : 0, 20, 200);
        catalog.InitializeRuskel(c.file);
        QSignalSpy saved(&catalog, &Catalog::CatalogSaved);
        QSignalSpy failed(&catalog, &Catalog::CatalogSaveFailure);
        catalog.SaveCatalog(1, trackId(1), lineFor(1, "edit"));
        catalog.SaveCatalog(3, trackId(3), lineFor(3, "edit"));
        if (atRelease) catalog.Release();
        ASSERT_TRUE(waitUntil([&] { return failed.size() >= 2; }));
        ASSERT_EQ(failed.size(), 2);
        for (const QList<QVariant>& f : failed)
            EXPECT_EQ(f[0].toString(), QStringLiteral("The catalogue is locked by another writer"));
        EXPECT_TRUE(saved.isEmpty());
        EXPECT_FALSE(catalog.hasPending());
        EXPECT_EQ(readBytes(c.file), c.original);
    }
}

}  // namespace
