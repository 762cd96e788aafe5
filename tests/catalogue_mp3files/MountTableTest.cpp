/*
 * Tests the mount-table reader: parseMountTable splits mount-table text into entries, and
 * drivesFromMountTable sorts them into drive types. The block-device facts come from a callback,
 * so no real device is read. mountPointsOf lists the mount points the file scan stops at. A seeded
 * fuzz run feeds random bytes through the parser and the classifier.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "catalogue/mp3files/MountTable.h"

namespace velmora {
namespace {

// The table uses the kernel's escape "\040", and it adds an unusable line and an empty one.
const QByteArray kSampleTable =
    "sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n"
    "udev /dev devtmpfs rw,nosuid,relatime 0 0\n"
    "/dev/sda2 / ext4 rw,relatime 0 0\n"
    "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
    "tmpfs /run tmpfs rw,nosuid,nodev 0 0\n"
    "/dev/sda1 /boot/efi vfat rw 0 0\n"
    "/dev/sdb1 /media/dj/USB\\040STICK vfat rw,nosuid,nodev 0 0\n"
    "/dev/sr0 /media/dj/AUDIO_CD iso9660 ro 0 0\n"
    "/dev/sdc1 /media/dj/DVD udf ro 0 0\n"
    "/dev/sr1 /media/dj/odd ext2 ro 0 0\n"
    "nas:/export/music /mnt/nas nfs4 rw 0 0\n"
    "//server/share /mnt/share cifs rw 0 0\n"
    "dj@host:/music /mnt/ssh fuse.sshfs rw 0 0\n"
    "overlay /var/lib/docker/overlay2/0123/merged overlay rw 0 0\n"
    "/dev/loop3 /snap/core/123 squashfs ro 0 0\n"
    "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
    "/dev/sdd1 /srv/old ext4 rw 0 0\n"
    "/dev/sdd2 /srv/old xfs rw 0 0\n"  // mounted over the line above: only this one is seen
    "short line\n"
    "\n";

// Only /dev/sdb1 reports as removable; every other device gets default facts.
BlockDeviceFacts sampleFacts(const QString& device) {
    BlockDeviceFacts f;
    f.removable = device == QLatin1String("/dev/sdb1");
    return f;
}

// Of 19 usable lines, 11 become drives. sysfs, proc, devtmpfs, cgroup2, overlay, squashfs and the
// gvfs mount are dropped, and tmpfs counts as a RAM disk. /srv/old appears once, with the later
// xfs line winning.
TEST(MountTable, ClassifiesEachMountLikeTheWindowsDriveTypes) {
    const QList<Drive> drives = drivesFromMountTable(kSampleTable, sampleFacts);
    struct Expected {
        QString root;
        DriveType type;
    } expected[] = {
        {"/", DriveType::Fixed},
        {"/run", DriveType::RamDisk},
        {"/boot/efi", DriveType::Fixed},
        {"/media/dj/USB STICK", DriveType::Removable},  // the table's "\040" is a blank
        {"/media/dj/AUDIO_CD", DriveType::CdRom},
        {"/media/dj/DVD", DriveType::CdRom},
        {"/media/dj/odd", DriveType::CdRom},  // an optical device, whatever its file system
        {"/mnt/nas", DriveType::Network},
        {"/mnt/share", DriveType::Network},
        {"/mnt/ssh", DriveType::Network},
        {"/srv/old", DriveType::Fixed},
    };
    ASSERT_EQ(drives.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(drives[qsizetype(i)].rootPath, expected[i].root);
        EXPECT_EQ(int(drives[qsizetype(i)].type), int(expected[i].type)) << expected[i].root.toStdString();
    }
    EXPECT_EQ(drives.back().fsType, QStringLiteral("xfs"));
}

// All 19 parsed lines count, pseudo file systems included. Both /srv/old lines are kept and the
// short line is not.
TEST(MountTable, ListsEveryMountPointForTheScanToStopAt) {
    const QList<QString> points = mountPointsOf(kSampleTable);
    EXPECT_TRUE(points.contains(QStringLiteral("/proc")));
    EXPECT_TRUE(points.contains(QStringLiteral("/media/dj/USB STICK")));
    EXPECT_EQ(points.size(), 19);
}

// The fixed seed repeats the same bytes on every run, and every third round adds escapes and a
// trailing backslash. Each entry must have a file-system type and must classify with empty facts.
TEST(MountTable, AnyBytesParseWithoutHarm) {
    QRandomGenerator rng(18);
    for (int round = 0; round < 200; ++round) {
        QByteArray junk(int(rng.bounded(300)), '\0');
        for (char& c : junk) c = char(rng.bounded(256));
        if (round % 3 == 0) junk += "\\0\\9\\\\ / x\n\\";
        for (const MountEntry& m : parseMountTable(junk)) {
            EXPECT_FALSE(m.fsType.isEmpty());
            classifyMount(m, {});
        }
    }
}

}  // namespace
}  // namespace velmora
