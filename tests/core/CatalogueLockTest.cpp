// The catalogue lock: a lock left empty by a writer killed between creating its
// lock file and writing into it is taken over; a held lock, or an empty one that
// may still be in the making, is not.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

#include "common/FullDisc.h"
#include "common/TestEnv.h"
#include "core/files/CatalogueLock.h"

using namespace velmora;
using velmora::test::writeBytes;

namespace {

bool setModified(const QString& path, qint64 secondsFromNow) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(secondsFromNow), QFileDevice::FileModificationTime);
}

TEST(CatalogueLockTest, AnEmptyLockWithNoHolderIsTakenOverOnceItIsNoLongerFresh) {
    enum Holder { None, Filling, Holding };
    struct Case {
        const char* name;
        Holder holder;
        qint64 modifiedAgo;  // seconds since the lock file was last written
        bool taken;
    };
    for (const Case& c : {Case{"left empty by a killed writer", None, 10, true},
                          Case{"empty and just made (its writer may not have filled it yet)", None, -30, false},
                          Case{"empty and flocked by a writer about to fill it", Filling, 10, false},
                          Case{"held by a live writer", Holding, 10, false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString catalogue = dir.path() + QStringLiteral("/MP3Tracks.clg");
        const QString lockPath = CatalogueLock::lockPathFor(catalogue);
        writeBytes(catalogue, "line\r\n");
        std::unique_ptr<CatalogueLock> holder;
        QFile filling(lockPath);
        if (c.holder == Holding) {
            holder = std::make_unique<CatalogueLock>(catalogue, 0);
            ASSERT_TRUE(holder->isLocked());
        } else {
            writeBytes(lockPath, QByteArray());
        }
        if (c.holder == Filling) {
            ASSERT_TRUE(filling.open(QIODevice::ReadOnly));
            ASSERT_EQ(::flock(filling.handle(), LOCK_EX | LOCK_NB), 0);
        }
        ASSERT_TRUE(setModified(lockPath, -c.modifiedAgo));

        CatalogueLock lock(catalogue, 200);
        EXPECT_EQ(lock.isLocked(), c.taken);
        EXPECT_EQ(lock.busy(), !c.taken);
        EXPECT_TRUE(QFile::exists(lockPath));
    }
}

}  // namespace

// A lock file that cannot be written (a full disc, a file-size limit) is told
// by its cause, not as an unknown failure; once there is room it is taken.
TEST(CatalogueLockTest, ALockThatCannotBeWrittenSaysWhy) {
    test::TempHome home;
    const QString catalogue = home.file(QStringLiteral("Catalogs/MP3Tracks.clg"));
    writeBytes(catalogue, "");
    {
        test::FileSizeLimit limit(4);
        CatalogueLock lock(catalogue, 0);
        EXPECT_FALSE(lock.isLocked());
        EXPECT_FALSE(lock.busy());
        EXPECT_TRUE(lock.error().contains(QStringLiteral("File too large"))) << lock.error().toStdString();
        EXPECT_TRUE(lock.error().contains(CatalogueLock::lockPathFor(catalogue))) << lock.error().toStdString();
    }
    EXPECT_TRUE(CatalogueLock(catalogue, 0).isLocked());

    test::SmallFileSystem disc(home.file(QStringLiteral("small")), 8);
    if (!disc.mounted()) GTEST_SKIP() << disc.whyNot().toStdString();
    const QString onDisc = home.file(QStringLiteral("small/MP3Tracks.clg"));
    writeBytes(onDisc, "");
    disc.fill();
    {
        CatalogueLock lock(onDisc, 0);
        EXPECT_FALSE(lock.isLocked());
        EXPECT_TRUE(lock.error().contains(QStringLiteral("No space left on device"))) << lock.error().toStdString();
    }
    disc.freeSpace();
    EXPECT_TRUE(CatalogueLock(onDisc, 0).isLocked());
}
