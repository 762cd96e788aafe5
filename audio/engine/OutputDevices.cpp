/*
 * Keeps the list of output devices, which refreshDevices only ever extends, gives each a unique
 * readable name, and maps a device number to the output id it plays into. Device 0 resolves
 * through the backend's default at each call, so it follows the default as it changes. slotFor
 * hands out one of the 8 slots per output id, reusing a slot already open for that id, and
 * closeVanished frees the slots whose output the backend no longer lists.
 */
#include "audio/engine/OutputDevices.h"

#include <algorithm>

#include "core/ErrorLog.h"
#include "core/Trap.h"

namespace velmora {

namespace {
const QString kModule = QStringLiteral("AudioEngine");
const QLatin1String kDefaultDeviceName("Default output");
}  // namespace

void OutputDevices::refreshDevices() {
    QList<OutputInfo> outs = m_backend.outputs();
    // Sorted by id, so outputs found in the same refresh get device numbers in id order.
    std::sort(outs.begin(), outs.end(), [](const OutputInfo& a, const OutputInfo& b) { return a.id < b.id; });
    for (const OutputInfo& o : outs) {
        const bool known = std::any_of(m_devices.begin(), m_devices.end(), [&](const Device& d) { return d.id == o.id; });
        if (known) continue;
        // Names are unique and never read as the default output's.
        const QString base = o.description.trimmed().isEmpty() ? o.id : o.description.trimmed();
        QString name = base;
        auto taken = [&](const QString& n) {
            return n.compare(kDefaultDeviceName, Qt::CaseInsensitive) == 0 ||
                   std::any_of(m_devices.begin(), m_devices.end(), [&](const Device& d) { return d.name == n; });
        };
        // Two outputs described "Speakers" become "Speakers" and "Speakers (2)"; an output
        // described "default output" in any case also gets " (2)", so it never reads as device 0.
        for (int k = 2; taken(name); ++k) name = base + QStringLiteral(" (%1)").arg(k);
        m_devices.append({o.id, name});
    }
}

QString OutputDevices::deviceName(int device) const {
    if (device == kDefaultDevice) return kDefaultDeviceName;
    // Device 1 is m_devices[0], since device 0 has no entry.
    if (validDevice(device)) return m_devices[device - 1].name;
    return QString();
}

QString OutputDevices::resolve(int device) const {
    if (device == kDefaultDevice) return m_backend.defaultOutput();
    if (validDevice(device)) return m_devices[device - 1].id;
    return QString();
}

bool OutputDevices::present(const QString& id) const {
    if (id.isEmpty()) return false;
    const QList<OutputInfo> outs = m_backend.outputs();
    return std::any_of(outs.begin(), outs.end(), [&](const OutputInfo& o) { return o.id == id; });
}

int OutputDevices::slotFor(const QString& id) {
    const QString proc = QStringLiteral("SetOutputDevice");
    // A slot already open for this id is shared, so two devices resolving to the same output, such
    // as the default and its named device, feed one slot.
    const int open = openSlotOf(id);
    if (open != kNoSlot) return open;
    for (int s = 0; s < kSlots; ++s) {
        // An empty id marks a free slot.
        if (!m_slotIds[size_t(s)].isEmpty()) continue;
        if (!m_backend.openSlot(s, id)) {
            LogError(kModule, proc, ErrAudio, QStringLiteral("Cannot open output ") + id);
            return kNoSlot;
        }
        m_slotIds[size_t(s)] = id;
        return s;
    }
    LogError(kModule, proc, ErrAudio, QStringLiteral("Too many outputs in use"));
    return kNoSlot;
}

int OutputDevices::openSlotOf(const QString& id) const {
    if (id.isEmpty()) return kNoSlot;
    for (int s = 0; s < kSlots; ++s)
        if (m_slotIds[size_t(s)] == id) return s;
    return kNoSlot;
}

std::vector<int> OutputDevices::closeVanished() {
    std::vector<int> closed;
    for (int s = 0; s < kSlots; ++s) {
        QString& id = m_slotIds[size_t(s)];
        // Each check asks the backend for its current list.
        if (id.isEmpty() || present(id)) continue;
        LogError(kModule, QStringLiteral("OutputsChanged"), ErrAudio, QStringLiteral("Output ") + id + QStringLiteral(" disappeared"));
        m_backend.closeSlot(s);
        id.clear();
        closed.push_back(s);
    }
    return closed;
}

}  // namespace velmora
