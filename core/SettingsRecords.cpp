#include "core/SettingsRecords.h"

namespace velmora {

VUSettings gVUMeterSettings;
VUSettings gVUVolSettings;
GlobalColors gGlobalColors;
Hardware gHardware;
GlobalParams gGlobalParams;
std::array<EQBand, kEQBandCount + 1> gEQBands{};
SpeedMethod gSpeedMethod = SpeedPitch;

void resetSettingsRecords() {
    gVUMeterSettings = {};
    gVUVolSettings = {};
    gGlobalColors = {};
    gHardware = {};
    gGlobalParams = {};
    gEQBands = {};
    gSpeedMethod = SpeedPitch;
}

}  // namespace velmora
