#pragma once
#include <QList>
#include <QString>
#include <array>
#include <vector>

#include "audio/engine/OutputBackend.h"

namespace velmora {

// The engine's output devices and the device mixes ("slots") playing into them.
// Device 0 is the server's default output, whichever that is at the moment;
// devices 1.. are the outputs sorted by server name at first sight, outputs
// seen later added at the end, so a device number never changes within a run.
// An output id of "" is no output: a player routed there is silenced.
class OutputDevices {
public:
    static constexpr int kDefaultDevice = 0;
    static constexpr int kNoSlot = -1;  // the player is silenced
    static constexpr int kSlots = 8;

    explicit OutputDevices(OutputBackend& backend) : m_backend(backend) {}

    // Adds the outputs the backend lists that are not known yet.
    void refreshDevices();
    // Devices 0..deviceCount() are valid.
    int deviceCount() const { return int(m_devices.size()); }
    bool validDevice(int device) const { return device >= kDefaultDevice && device <= deviceCount(); }
    // "Default output" for device 0, the output's readable name for the others,
    // "" for a device that does not exist.
    QString deviceName(int device) const;
    // The output id a device plays into now; "" for none.
    QString resolve(int device) const;
    // Whether the backend lists output `id` now.
    bool present(const QString& id) const;

    // The slot that plays into output `id`, opened when none does yet; kNoSlot
    // (logged) when it cannot be opened or every slot is in use.
    int slotFor(const QString& id);
    // The slot playing into output `id`, without opening one.
    int openSlotOf(const QString& id) const;
    QString slotOutput(int slot) const { return m_slotIds[size_t(slot)]; }
    // Closes the slots whose output went away and answers them.
    std::vector<int> closeVanished();

private:
    struct Device {
        QString id;
        QString name;
    };
    OutputBackend& m_backend;
    QList<Device> m_devices;  // devices 1..
    std::array<QString, kSlots> m_slotIds;
};

}  // namespace velmora
