#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/SettingsRecords.h"

namespace velmora {

// The per-user settings store: an INI file, organisation and application
// "Velmora" (`$XDG_CONFIG_HOME/Velmora/Velmora.conf`, else
// `~/.config/Velmora/Velmora.conf`), one group per section, one text per key.
// The path is worked out at each use, so a changed XDG_CONFIG_HOME takes effect.
class SettingsStore {
public:
    static QString filePath();

    // The stored text, or nothing when the key (or its section) does not exist.
    static std::optional<QString> read(const QString& section, const QString& key);

    // Writes several keys of possibly several sections in one go, in the order
    // given, creating sections and keys as needed. Raises a failure when the
    // store cannot be written.
    struct Entry {
        QString section, key, value;
    };
    static void writeAll(const std::vector<Entry>& entries);
};

// Text conversions of stored values. A number is plain decimal text ("-" for a
// negative value) in the C locale; a fraction rounds half to even; a result
// outside the field's range fails. A flag is "True"/"False" in any case or a
// number (0 false, else true).
std::optional<qint64> parseStoredInteger(const QString& text, qint64 min, qint64 max);
std::optional<VbBool> parseStoredBool(const QString& text);
inline QString boolText(VbBool v) { return v != 0 ? QStringLiteral("True") : QStringLiteral("False"); }

// What the settings load sets up on one LED level meter of the console.
class LevelMeterSetup {
public:
    virtual ~LevelMeterSetup() = default;
    virtual void SetMeterBackgroundColor(qint32 bgr) = 0;
    virtual void SetLEDSize(qint16 size) = 0;
    virtual void SetLEDPitch(qint16 pitch) = 0;
};

// The meters the settings load sets up: the four wave-level meters
// (VUWaveLevelL(0), VUWaveLevelL(1), VUWaveLevelR(0), VUWaveLevelR(1)) and the two
// channel-volume meters (VUVol(0), VUVol(1)), in that order. Null entries are skipped.
struct SettingsMeters {
    std::vector<LevelMeterSetup*> waveLevel;
    std::vector<LevelMeterSetup*> volume;
};

// Reads every section but Hardware into the records and sets up the meters.
// A value that cannot be converted, or that is none of the values its key
// allows (a flag, the speed method 0 or 1), is logged ("StartupProcs",
// "GetGlobalParameters") and replaced by its default; reading goes on. A key
// read a second time keeps the value read first; a field read again from a
// second key takes that key's value only when it is stored and converts.
void GetGlobalParameters(const SettingsMeters& meters = {});

// Writes every record, Hardware included, in the store's key order. Raises a
// failure when the store cannot be written (the caller's trap logs it).
void SetGlobalParameters();

// Reads the output devices of the four players (section Hardware, default 0)
// into gHardware. A value that is not a 16-bit number is logged under
// `logModule`/`logProc` and means device 0.
void ReadHardwareSettings(const QString& logModule, const QString& logProc);

// True once GetGlobalParameters has run in this program run: shut-down writes
// the settings only then, so a run that never loaded them overwrites nothing.
bool settingsLoaded();
void resetSettingsLoadedForTesting();

// The default frequency list of the ten EQ bands, and the keys of band i.
inline constexpr const char* kDefaultEQFrequencies = "80~150~300~600~1200~2400~4800~9600~12000~15000";
inline constexpr qint16 kDefaultEQBandwidth = 6;

}  // namespace velmora
