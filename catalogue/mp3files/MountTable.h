#pragma once
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace velmora {

// The drives the add-tracks wizard can scan are the mounted file systems.
// Their types are numbered as the wizard's boxes test them.
enum class DriveType : int { Unknown = 0, Removable = 1, Fixed = 2, Network = 3, CdRom = 4, RamDisk = 5 };

// One line of the mount table (/proc/self/mounts): the device, where it is
// mounted and its file-system type, with the table's octal escapes ("\040" for a
// blank) decoded.
struct MountEntry {
    QString device;
    QString mountPoint;
    QString fsType;
};

// What the block device behind a mount says of itself.
struct BlockDeviceFacts {
    bool removable = false;  // its "removable" flag is set
    bool optical = false;    // a CD/DVD drive
};

struct Drive {
    QString rootPath;  // the mount point
    DriveType type = DriveType::Fixed;
    QString device;
    QString fsType;
};

// Parses a mount table's text. Lines with fewer than three fields are skipped;
// nothing in the text can make it fail.
QList<MountEntry> parseMountTable(QByteArrayView text);

// The drive type of a mount, or nothing for a pseudo file system that is never
// scanned (proc, sysfs, cgroup, a container engine's own overlays, ...):
// iso9660, udf or an optical device is a CD-ROM; network file systems are
// network drives; a removable block device is removable; tmpfs and ramfs are RAM
// discs; everything else is a fixed disc.
std::optional<DriveType> classifyMount(const MountEntry& mount, const BlockDeviceFacts& facts);

// The drives of a mount table in its order, each mount point once (a later
// mount over the same point hides the earlier one). `facts` is asked about each
// device that is a block device path ("/dev/...").
QList<Drive> drivesFromMountTable(QByteArrayView text,
                                  const std::function<BlockDeviceFacts(const QString& device)>& facts);

// Every mount point of the table, pseudo file systems included: the folders a
// scan of one drive must not enter.
QList<QString> mountPointsOf(QByteArrayView text);

// The system's own answers: the mount table (the file named by
// VELMORA_MOUNT_TABLE when set, which tests use to point the scan at a fixture
// folder; else /proc/self/mounts) and the block devices' flags from /sys.
QByteArray readMountTable();
BlockDeviceFacts blockDeviceFacts(const QString& device);

}  // namespace velmora
