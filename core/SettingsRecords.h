#pragma once
#include <QString>
#include <QtGlobal>
#include <array>

namespace velmora {

// The settings the console keeps between sessions, held in memory while it runs.
// Colours are 0xBBGGRR numbers; flags are 16 bits wide, true = -1, false = 0.
using VbBool = qint16;
inline constexpr VbBool kVbTrue = -1;
inline constexpr VbBool kVbFalse = 0;

// One family of LED level meters.
struct VUSettings {
    qint32 BackColor = 0;  // background and falling blind
    qint32 HighColor = 0;  // zone from level 100 up
    qint32 MidColor = 0;   // zone from level 73 to 99
    qint32 LowColor = 0;   // zone up to level 72
    qint16 LEDPitch = 0;   // width of the LED separator lines, pixels
    qint16 LEDSize = 0;    // number of LED separator lines
};

struct GlobalColors {
    qint32 MenuBackCol = 0;       // kept in the store; nothing reads it
    qint32 MenuForeCol = 0;       // label buttons of menus and dialogs
    qint32 MenuHighlightCol = 0;  // those label buttons under the pointer
};

// Output device indices of the four players.
struct Hardware {
    qint16 OutputDeck1PA = 0;   // player 0
    qint16 OutputDeck2PA = 0;   // player 1
    qint16 OutputJinglePA = 0;  // player 2
    qint16 OutputMonitor = 0;   // player 3 and any player switched to the monitor
};

struct GlobalParams {
    qint16 TrkEndWrnPrd = 0;  // track-end warning period, seconds
    quint8 BPMBeats = 0;      // taps the tap tempo averages
    qint16 MonVol = 0;        // monitor volume 0..100
    VbBool StartDeckOnFade = kVbFalse;
    VbBool AutoSaveVolChanges = kVbFalse;
    VbBool AutoLoadVolChanges = kVbFalse;
    VbBool AutoSaveEQChanges = kVbFalse;
    VbBool AutoLoadEQChanges = kVbFalse;
    VbBool PerTrackEQ = kVbFalse;
    VbBool PreventOutputChgOnPlaying = kVbFalse;
    VbBool SwitchOutputToPAOnPlay = kVbFalse;
    qint16 JogInterval = 0;   // jog step in ms, 0..500
};

struct EQBand {
    qint16 Frequency = 0;  // centre frequency, Hz
    qint16 Bandwidth = 0;  // passed to the engine's band set-up
};

// The two meter families: the four wave-level meters and the two volume meters.
enum VUFamily : qint32 { WaveLevelMeters = 0, VolumeMeters = 1 };

// Which of the engine's two speed settings a pitch fader drives.
enum SpeedMethod : qint32 { SpeedPitch = 0, SpeedStretch = 1 };

inline constexpr int kEQBandCount = 10;

// Module variables: one instance each for the whole program (UI thread only).
extern VUSettings gVUMeterSettings;  // the four wave-level meters
extern VUSettings gVUVolSettings;    // the two channel-volume meters
extern GlobalColors gGlobalColors;
extern Hardware gHardware;
// The names of the four output devices, stored beside their indices (keys
// "OutputDeck1PAName" ... "OutputMonitorName"): the server's list changes order
// when a device comes or goes, and a name present at start-up wins over its index.
inline constexpr int kHardwareOutputs = 4;
extern std::array<QString, kHardwareOutputs> gHardwareNames;
// The index fields in key order: OutputDeck1PA, OutputDeck2PA, OutputJinglePA, OutputMonitor.
qint16* hardwareIndexField(int output);
const char* hardwareIndexKey(int output);
extern GlobalParams gGlobalParams;
extern std::array<EQBand, kEQBandCount + 1> gEQBands;  // bands 1..10; entry 0 unused
extern SpeedMethod gSpeedMethod;

// Puts every record back to its start value (zero and false), as at program start.
void resetSettingsRecords();

}  // namespace velmora
