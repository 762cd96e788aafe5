// The mount table: nothing in it makes the parse fail; entries carry all three
// fields; the drives list each mount point once and classify as documented.
#include "FuzzCheck.h"
#include "catalogue/mp3files/MountTable.h"

#include <QSet>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QList<MountEntry> entries = parseMountTable(text);
        FUZZ_CHECK(entries.size() <= text.count('\n') + 1);
        for (const MountEntry& e : entries) {
            // The type is never empty; a device or mount point made only of a
            // byte-order mark decodes to "" (the kernel never writes one: its
            // mount points start with "/").
            FUZZ_CHECK(!e.fsType.isEmpty());
            for (bool removable : {false, true})
                for (bool optical : {false, true}) {
                    const std::optional<DriveType> type = classifyMount(e, {removable, optical});
                    if (type && (optical || e.fsType == QLatin1String("iso9660") || e.fsType == QLatin1String("udf")))
                        FUZZ_CHECK(*type == DriveType::CdRom);
                }
        }
        FUZZ_CHECK(mountPointsOf(text).size() == entries.size());

        bool flip = false;
        const QList<Drive> drives = drivesFromMountTable(text, [&flip](const QString& device) {
            FUZZ_CHECK(device.startsWith(QLatin1String("/dev/")));
            flip = !flip;
            return BlockDeviceFacts{flip, false};
        });
        QSet<QString> points;
        for (const Drive& d : drives) {
            FUZZ_CHECK(!points.contains(d.rootPath));
            points.insert(d.rootPath);
        }
        FUZZ_CHECK(drives.size() <= entries.size());
    } catch (...) {
        FUZZ_CHECK(!"an exception left the mount-table reader");
    }
    return 0;
}
