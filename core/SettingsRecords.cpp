/*
 * Defines the one in-memory instance of each settings record. It maps an output number to its
 * Hardware index field and stored key, and puts every record back to its start value.
 */
#include "core/SettingsRecords.h"

namespace velmora {

VUSettings gVUMeterSettings;
VUSettings gVUVolSettings;
GlobalColors gGlobalColors;
Hardware gHardware;
std::array<QString, kHardwareOutputs> gHardwareNames;
GlobalParams gGlobalParams;
std::array<EQBand, kEQBandCount + 1> gEQBands{};
SpeedMethod gSpeedMethod = SpeedPitch;

// The output must lie in 0..kHardwareOutputs-1. The table order matches hardwareIndexKey, so
// output 2 gives OutputJinglePA in both.
qint16* hardwareIndexField(int output) {
    qint16* const fields[kHardwareOutputs] = {&gHardware.OutputDeck1PA, &gHardware.OutputDeck2PA,
                                              &gHardware.OutputJinglePA, &gHardware.OutputMonitor};
    return fields[output];
}

const char* hardwareIndexKey(int output) {
    static const char* const keys[kHardwareOutputs] = {"OutputDeck1PA", "OutputDeck2PA", "OutputJinglePA",
                                                       "OutputMonitor"};
    return keys[output];
}

void resetSettingsRecords() {
    gVUMeterSettings = {};
    gVUVolSettings = {};
    gGlobalColors = {};
    gHardware = {};
    gHardwareNames = {};
    gGlobalParams = {};
    gEQBands = {};
    gSpeedMethod = SpeedPitch;
}

}  // namespace velmora
