/*
 * Widget-free helpers behind the options dialog. They read and range-check the two number boxes,
 * restore an unreadable box, build a device list from a name callback, find a row by name, pick a
 * player's device from a Hardware record, and store chosen devices into gHardware and
 * gHardwareNames. Apart from storeChosenDevices, each works only on its arguments.
 */
#include "shell/OptionsModel.h"

#include <cmath>

#include "core/NumberText.h"

namespace velmora {

namespace {
// The text as a whole number (half to even), or nothing for a text that is no
// number or lies outside [low, high]; then `refusal` is `message` with the
// bounds for its %1 and %2.
std::optional<int> wholeInRange(const QString& text, int low, int high, const QString& message, QString& refusal) {
    const std::optional<double> v = readFiniteNumber(text);
    // std::nearbyint rounds in the current rounding mode, which by default is to nearest with ties
    // to even. For the beat count, "2.5" and "1.5" both give 2 and are accepted, while "1.4" gives
    // 1 and is refused. The range is checked on the double, before the cast to int.
    const double rounded = v ? std::nearbyint(*v) : 0;
    if (!v || rounded < low || rounded > high) {
        refusal = message.arg(low).arg(high);
        return std::nullopt;
    }
    return int(rounded);
}
}  // namespace

OptionNumbersResult readOptionNumbers(const QString& warningText, const QString& beatsText) {
    OptionNumbersResult result;
    const std::optional<int> warning = wholeInRange(
        warningText, kMinWarningPeriod, kMaxWarningPeriod,
        QStringLiteral("The Track End Warning Period must be a whole number of seconds from %1 to %2."), result.message);
    // The warning box is checked first. When it fails, the beats box is not read, so the message
    // names only the warning box.
    if (!warning) return result;
    const std::optional<int> beats =
        wholeInRange(beatsText, kMinBPMBeats, kMaxBPMBeats,
                     QStringLiteral("The Manual BPM Beat Count must be a whole number from %1 to %2."), result.message);
    if (!beats) return result;
    // The ranges fit the narrower types, with maxima of 32767 and 255.
    result.numbers = OptionNumbers{qint16(*warning), quint8(*beats)};
    return result;
}

QString numberBoxOnLeave(const QString& text, int storedValue) {
    // Only whether the text reads as a finite number counts here. Out-of-range text stays in the
    // box and is refused by OK.
    if (readFiniteNumber(text)) return text;
    return QString::number(storedValue);
}

QVector<DeviceEntry> listOutputDevices(int count, const std::function<QString(int)>& nameOf) {
    QVector<DeviceEntry> entries;
    for (int i = 0; i <= count; ++i) {
        const QString name = nameOf(i).trimmed();
        // Blank names are skipped, so a row number can differ from the server index kept in its
        // entry.
        if (!name.isEmpty()) entries.push_back(DeviceEntry{i, name});
    }
    return entries;
}

int rowOfDevice(const QVector<DeviceEntry>& entries, const QString& name) {
    // With duplicate names, the first entry wins.
    for (int row = 0; row < entries.size(); ++row)
        if (entries.at(row).name == name) return row;
    return -1;
}

int deviceForPlayer(int player, PlayerRoute route, const Hardware& hardware) {
    if (player == 3 || route == PlayerRoute::Monitor) return hardware.OutputMonitor;
    switch (player) {
    case 0: return hardware.OutputDeck1PA;
    case 1: return hardware.OutputDeck2PA;
    default: return hardware.OutputJinglePA;
    }
}

std::array<bool, kDeviceLists> storeChosenDevices(const std::array<std::optional<DeviceEntry>, kDeviceLists>& chosen) {
    std::array<bool, kDeviceLists> stored{};
    for (int k = 0; k < kDeviceLists; ++k) {
        if (!chosen[size_t(k)]) continue;
        *hardwareIndexField(k) = qint16(chosen[size_t(k)]->index);
        gHardwareNames[size_t(k)] = chosen[size_t(k)]->name;
        stored[size_t(k)] = true;
    }
    return stored;
}

}  // namespace velmora
