#pragma once
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

#include "core/SettingsRecords.h"

namespace velmora {

// What the options dialog shows and stores, apart from its widgets: the
// reading and checking of its two number boxes, the four device lists and the
// device each player is bound to when "OK" is pressed.

// The number boxes' ranges. A beat count below 2 would leave the tap tempo
// nothing to average over (it divides by the count less one); a negative
// warning period has no meaning.
inline constexpr int kMinBPMBeats = 2;
inline constexpr int kMaxBPMBeats = 255;
inline constexpr int kMinWarningPeriod = 0;
inline constexpr int kMaxWarningPeriod = 32767;

// The two number boxes read together: either both values, or the message that
// says which box is wrong. Nothing is stored unless both read.
struct OptionNumbers {
    qint16 trkEndWrnPrd = 0;
    quint8 bpmBeats = 0;
};
struct OptionNumbersResult {
    std::optional<OptionNumbers> numbers;
    QString message;  // empty when the numbers read
};
OptionNumbersResult readOptionNumbers(const QString& warningText, const QString& beatsText);

// A number box losing the focus: the text stays when it reads as a number,
// otherwise the stored value comes back as plain decimal text.
QString numberBoxOnLeave(const QString& text, int storedValue);

// One entry of a device list: the server's index and the name shown.
struct DeviceEntry {
    int index = -1;
    QString name;
};
// The entries of a device list: every index from 0 to `count` inclusive whose
// name, trimmed, is not empty. The index equal to the count is asked too, and an
// empty name there adds nothing.
QVector<DeviceEntry> listOutputDevices(int count, const std::function<QString(int)>& nameOf);
// The row of the first entry named `name`, or -1.
int rowOfDevice(const QVector<DeviceEntry>& entries, const QString& name);

// The four device lists in store order (Deck 1, Deck 2, Jingles, Monitor).
inline constexpr int kDeviceLists = kHardwareOutputs;

// Which output each player listens to now: the deck or the jingle pad may have
// been switched to the monitor; the monitor player always listens there.
enum class PlayerRoute { PA, Monitor };

// The device a player is bound to after the lists were stored: its own PA
// device while it is routed to the PA, the monitor device while it is on the
// monitor (players 0 and 1 the decks, 2 the jingles, 3 the monitor player).
int deviceForPlayer(int player, PlayerRoute route, const Hardware& hardware);

// Stores the chosen devices: index and name of every list that has a
// selection (`chosen[k]` empty for a list without one). Returns which lists
// were stored.
std::array<bool, kDeviceLists> storeChosenDevices(const std::array<std::optional<DeviceEntry>, kDeviceLists>& chosen);

}  // namespace velmora
