/*
 * Turns the kernel's mount table into the drives the wizard can scan. parseMountTable splits each
 * line into device, mount point and type. classifyMount drops pseudo and container file systems
 * and picks a drive type for the rest. drivesFromMountTable keeps one drive per mount point in
 * table order, asking a caller-supplied function for block-device flags; blockDeviceFacts answers
 * that from /sys, and readMountTable supplies the text. mountPointsOf lists every mount point
 * unfiltered.
 */
#include "catalogue/mp3files/MountTable.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace velmora {

namespace {

// The names of one blank-separated list, as a set.
QSet<QString> nameSet(QLatin1StringView names) {
    QSet<QString> set;
    // SkipEmptyParts lets the list carry runs of blanks; a name given twice is stored once.
    for (const QString& name : QString(names).split(QLatin1Char(' '), Qt::SkipEmptyParts)) set.insert(name);
    return set;
}

// File systems that hold no user files: kernel interfaces, control groups,
// automounter triggers, desktop helpers' views of other places.
const QSet<QString>& pseudoTypes() {
    // A function-local static, built on the first call and shared by every later classification.
    static const QSet<QString> types = nameSet(QLatin1StringView(
        "proc sysfs devtmpfs devpts cgroup cgroup2 securityfs debugfs tracefs pstore bpf mqueue hugetlbfs "
        "configfs fusectl autofs binfmt_misc efivarfs rpc_pipefs nsfs selinuxfs sockfs pipefs anon_inodefs nfsd "
        "fuse.gvfsd-fuse fuse.portal fuse.lxcfs fuse.snapfuse none"));
    return types;
}

const QSet<QString>& networkTypes() {
    static const QSet<QString> types = nameSet(QLatin1StringView(
        "nfs nfs4 cifs smb3 smbfs sshfs fuse.sshfs ncpfs afs 9p ceph glusterfs fuse.glusterfs davfs fuse.davfs2 "
        "fuse.rclone fuse.s3fs coda lustre ocfs2 gfs2 fuse.curlftpfs ftpfs"));
    return types;
}

// Where container engines keep the layers and mounts of their containers.
const QStringList& containerInternals() {
    static const QStringList folders{
        QStringLiteral("/var/lib/docker/"),     QStringLiteral("/var/lib/containers/"),
        QStringLiteral("/var/lib/containerd/"), QStringLiteral("/run/containerd/"),
        QStringLiteral("/run/docker/"),         QStringLiteral("/var/lib/rancher/"),
        QStringLiteral("/run/containers/"),     QStringLiteral("/var/lib/kubelet/"),
    };
    return folders;
}

bool underAny(const QString& mountPoint, const QStringList& folders) {
    // The slash is added before the prefix test. That way "/var/lib/docker" itself counts as under
    // "/var/lib/docker/", but "/var/lib/dockerx" does not.
    const QString withSlash = mountPoint.endsWith(QLatin1Char('/')) ? mountPoint : mountPoint + QLatin1Char('/');
    for (const QString& f : folders)
        if (withSlash.startsWith(f)) return true;
    return false;
}

// The table's escapes: a backslash and three octal digits stand for one byte.
QByteArray unescape(QByteArrayView field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // An escape needs a backslash and three more bytes, the first digit 0..3 so the value fits
        // a byte. For example, "\040" gives (0<<6)|(4<<3)|0 = 32, a blank. Any other backslash is
        // copied unchanged.
        if (c == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], d = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                out += char(((a - '0') << 6) | ((b - '0') << 3) | (d - '0'));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool isOpticalName(const QString& device) {
    // Only the last path part is tested, so "/dev/sr0" gives "sr0". The sr and scd forms need one
    // or more digits and nothing else: "scd12" matches, "sr" and "sra" do not. cdrom and dvd match
    // on the prefix alone.
    const QString name = device.section(QLatin1Char('/'), -1);
    auto numbered = [&](QLatin1StringView prefix) {
        if (!name.startsWith(prefix) || name.size() == prefix.size()) return false;
        for (qsizetype i = prefix.size(); i < name.size(); ++i)
            if (!name[i].isDigit()) return false;
        return true;
    };
    return numbered(QLatin1StringView("sr")) || numbered(QLatin1StringView("scd")) ||
           name.startsWith(QLatin1StringView("cdrom")) || name.startsWith(QLatin1StringView("dvd"));
}

QByteArray readSmallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // At most 64 bytes, with whitespace trimmed so that a trailing newline does not spoil the
    // caller's comparison. A file that cannot be opened gives an empty array.
    return f.read(64).trimmed();
}

}  // namespace

QList<MountEntry> parseMountTable(QByteArrayView text) {
    QList<MountEntry> entries;
    qsizetype pos = 0;
    // Lines are cut at '\n' by hand; a last line without a newline is still read, and pos = end +
    // 1 then ends the loop.
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0) end = text.size();
        const QByteArrayView line = text.sliced(pos, end - pos);
        pos = end + 1;
        QList<QByteArrayView> fields;
        qsizetype i = 0;
        // Only the first three fields are collected, separated by blanks, tabs or carriage
        // returns; the rest of the line is never looked at.
        while (i < line.size() && fields.size() < 3) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
            const qsizetype start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            if (i > start) fields << line.sliced(start, i - start);
        }
        if (fields.size() < 3) continue;
        // Device and mount point are unescaped first, then decoded as file names; the type is read
        // as Latin-1.
        entries.push_back({QFile::decodeName(unescape(fields[0])), QFile::decodeName(unescape(fields[1])),
                           QString::fromLatin1(fields[2].toByteArray())});
    }
    return entries;
}

std::optional<DriveType> classifyMount(const MountEntry& mount, const BlockDeviceFacts& facts) {
    // The type is lower-cased, so "NFS" still counts as network. The order of the tests decides
    // overlaps: an optical drive marked removable is a CD-ROM, and a removable tmpfs is removable
    // rather than a RAM disc.
    const QString type = mount.fsType.toLower();
    if (pseudoTypes().contains(type)) return std::nullopt;
    if (type == QLatin1String("overlay") && underAny(mount.mountPoint, containerInternals())) return std::nullopt;
    if (type == QLatin1String("squashfs") && underAny(mount.mountPoint, {QStringLiteral("/snap/")}))
        return std::nullopt;
    if (type == QLatin1String("iso9660") || type == QLatin1String("udf") || facts.optical ||
        isOpticalName(mount.device))
        return DriveType::CdRom;
    if (networkTypes().contains(type)) return DriveType::Network;
    if (facts.removable) return DriveType::Removable;
    if (type == QLatin1String("tmpfs") || type == QLatin1String("ramfs")) return DriveType::RamDisk;
    return DriveType::Fixed;
}

QList<Drive> drivesFromMountTable(QByteArrayView text,
                                  const std::function<BlockDeviceFacts(const QString& device)>& facts) {
    QList<Drive> drives;
    QHash<QString, qsizetype> byMountPoint;
    for (const MountEntry& m : parseMountTable(text)) {
        const BlockDeviceFacts f =
            (facts && m.device.startsWith(QLatin1String("/dev/"))) ? facts(m.device) : BlockDeviceFacts{};
        const std::optional<DriveType> type = classifyMount(m, f);
        const auto seen = byMountPoint.constFind(m.mountPoint);
        // The earlier drive is marked with type -1 rather than removed, so the indices stored in
        // byMountPoint stay valid until the final removeIf.
        if (seen != byMountPoint.cend()) {
            // A mount over the same point hides the one below.
            drives[*seen].type = DriveType(-1);
            byMountPoint.erase(seen);
        }
        // A skipped pseudo mount still hides the drive below it. For example, "/dev/sda1 /mnt
        // ext4" followed by "proc /mnt proc" leaves no drive for /mnt.
        if (!type) continue;
        byMountPoint.insert(m.mountPoint, drives.size());
        drives.push_back({m.mountPoint, *type, m.device, m.fsType});
    }
    drives.removeIf([](const Drive& d) { return int(d.type) < 0; });
    return drives;
}

QList<QString> mountPointsOf(QByteArrayView text) {
    QList<QString> points;
    for (const MountEntry& m : parseMountTable(text)) points << m.mountPoint;
    return points;
}

QByteArray readMountTable() {
    // An unset or empty variable falls back to the kernel's table.
    const QByteArray own = qgetenv("VELMORA_MOUNT_TABLE");
    QFile f(own.isEmpty() ? QStringLiteral("/proc/self/mounts") : QFile::decodeName(own));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();  // the kernel's table reports no size: read to its end
}

BlockDeviceFacts blockDeviceFacts(const QString& device) {
    BlockDeviceFacts facts;
    // /dev/disk/by-label/... and the like are links to the real node.
    const QString node = QFileInfo(device).canonicalFilePath();
    const QString name = (node.isEmpty() ? device : node).section(QLatin1Char('/'), -1);
    // An empty name or one containing ".." gets all-false facts without reading /sys.
    if (name.isEmpty() || name.contains(QLatin1String(".."))) return facts;
    const QString sys = QStringLiteral("/sys/class/block/") + name;
    // A partition carries no flag of its own: its disc (the folder above) does.
    QString disc = sys;
    // The partition's entry is resolved to its real folder, and "/.." then names the disc above
    // it, whose flags are read.
    if (QFileInfo::exists(sys + QStringLiteral("/partition"))) disc = QFileInfo(sys).canonicalFilePath() + QStringLiteral("/..");
    facts.removable = readSmallFile(disc + QStringLiteral("/removable")) == "1";
    facts.optical = isOpticalName(name) || readSmallFile(disc + QStringLiteral("/device/type")) == "5";
    return facts;
}

}  // namespace velmora
