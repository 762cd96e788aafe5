/*
 * Loads the INI settings store into the in-memory records and writes them back, both driven by one
 * table (readOrder) that gives each field its section, key, kind and default text.
 * GetGlobalParameters walks the table, converting each stored text with storeField and falling
 * back to the default. It sets up the level meters when it reaches the two marker rows, which come
 * after their family's fields. SetGlobalParameters walks the same table with fieldText, slots the
 * Hardware entries in after MenuHighlightCol, and hands the list to writeAll, which edits a fresh
 * parse of the file and writes only when the bytes change. Every reader loads the file anew; only
 * the loaded flag and the once-per-run report flag persist between calls.
 */
#include "core/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/ErrorLog.h"
#include "core/SettingsFile.h"
#include "core/Trap.h"
#include "core/files/QuotedInput.h"
#include "core/files/RegularFile.h"
#include "core/files/TextFile.h"

namespace velmora {

namespace {

// Set after GetGlobalParameters' trapped call returns; read by settingsLoaded and cleared only by
// resetSettingsLoadedForTesting.
bool gSettingsLoaded = false;

// The variable is read at each call; when it is unset or empty, the home folder's .config is used.
QString configHome() {
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty()) return QString::fromLocal8Bit(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

// The store as read from its file: empty when there is none, refused when
// something other than a regular file stands at its name (a pipe would block
// the start-up for ever).
struct LoadedStore {
    SettingsFile file;
    // True whenever something stands at the path, even when it could not be read; writeAll uses it
    // to tell a new file from an unchanged one.
    bool exists = false;
    // The bytes as read, compared with the rewritten output and copied to the .bak file.
    QByteArray original;
    QString error;  // set when the file is there but cannot be read
};

// A missing path gives an empty store with exists false. An unreadable file sets error and leaves
// file empty, so every lookup returns nothing and defaults apply.
LoadedStore loadStore() {
    LoadedStore store;
    const QString path = SettingsStore::filePath();
    if (pathKind(path) == PathKind::Missing) return store;
    store.exists = true;
    if (!readRegularFile(path, &store.original, &store.error)) return store;
    store.file = SettingsFile::parse(store.original);
    return store;
}

// Shared by GetGlobalParameters and ReadHardwareSettings, so whichever of them runs first reports.
bool gProblemsReported = false;

// A store that cannot be read, or holds lines that are not understood, is
// reported once a run, by its first reader: which lines and what was wrong.
// The sound lines are still read, and the others are kept at the next write.
void reportStoreProblems(const LoadedStore& store, const QString& module, const QString& proc) {
    // The flag is set before anything is checked, so a clean file also uses up the one report.
    if (gProblemsReported) return;
    gProblemsReported = true;
    const QString path = SettingsStore::filePath();
    // An unreadable store also goes to stderr, and no line list follows.
    if (!store.error.isEmpty()) {
        const QString text = QStringLiteral("The settings store is not read: %1").arg(store.error);
        std::fprintf(stderr, "velmora: %s\n", qPrintable(text));
        LogError(module, proc, ErrPathFileAccess, text);
        return;
    }
    const auto& problems = store.file.problems();
    if (problems.empty()) return;
    // At most 20 problems are listed: with 25, the first 20 appear followed by "... and 5 more".
    constexpr size_t kShown = 20;
    QString text = QStringLiteral("The settings file %1 has lines that are not understood; they are kept as they are "
                                  "and the rest is read:")
                       .arg(path);
    for (size_t i = 0; i < problems.size() && i < kShown; ++i)
        text += QStringLiteral("\r\nline %1: %2").arg(problems[i].line).arg(problems[i].what);
    if (problems.size() > kShown) text += QStringLiteral("\r\n... and %1 more").arg(problems.size() - kShown);
    LogError(module, proc, ErrTypeMismatch, text);
}

// How one field is held in memory, so the table below can read and write it.
enum class Kind { I16, I32, U8, Bool, Speed, WaveMeters, VolMeters };

// One table row: a field in memory and where it lives in the store. The WaveMeters and VolMeters
// marker rows have an empty section and key and a null field; they only mark where meter set-up
// happens.
struct Step {
    Kind kind;
    const char* section;
    QString key;
    void* field;
    QString defaultText;
    bool secondKeyOfField = false;  // the field was read from another key before
};

QString numberDefault(qint64 v) { return QString::number(v); }

// Rebuilt at each call; its order is both the read order and the write order. AutoSaveEQChanges,
// AutoLoadEQChanges and StartDeckOnFade each appear in two identical rows. On read, keysRead skips
// the second row; on write, both rows set the same text.
std::vector<Step> readOrder() {
    std::vector<Step> t;
    auto add = [&t](Kind k, const char* sec, const char* key, void* f, QString def, bool second = false) {
        t.push_back(Step{k, sec, QString::fromLatin1(key), f, std::move(def), second});
    };
    const QString T = QStringLiteral("True");
    add(Kind::I16, "VUMeterSettings", "LEDSize", &gVUMeterSettings.LEDSize, numberDefault(31));
    add(Kind::I16, "VUMeterSettings", "LEDPitch", &gVUMeterSettings.LEDPitch, numberDefault(1));
    add(Kind::I32, "VUMeterSettings", "BackColor", &gVUMeterSettings.BackColor, numberDefault(3483904));
    add(Kind::I32, "VUMeterSettings", "HighColor", &gVUMeterSettings.HighColor, numberDefault(205));
    add(Kind::I32, "VUMeterSettings", "MidColor", &gVUMeterSettings.MidColor, numberDefault(57825));
    add(Kind::I32, "VUMeterSettings", "LowColor", &gVUMeterSettings.LowColor, numberDefault(16776960));
    // Comes after the six VUMeterSettings rows, so the wave-level meters are set up with the
    // values just read or defaulted.
    add(Kind::WaveMeters, "", "", nullptr, {});
    add(Kind::I16, "VUVolSettings", "LEDSize", &gVUVolSettings.LEDSize, numberDefault(105));
    add(Kind::I16, "VUVolSettings", "LEDPitch", &gVUVolSettings.LEDPitch, numberDefault(1));
    add(Kind::I32, "VUVolSettings", "BackColor", &gVUVolSettings.BackColor, numberDefault(0));
    add(Kind::I32, "VUVolSettings", "HighColor", &gVUVolSettings.HighColor, numberDefault(255));
    add(Kind::I32, "VUVolSettings", "MidColor", &gVUVolSettings.MidColor, numberDefault(65535));
    add(Kind::I32, "VUVolSettings", "LowColor", &gVUVolSettings.LowColor, numberDefault(65280));
    add(Kind::VolMeters, "", "", nullptr, {});
    add(Kind::I32, "GlobalColors", "MenuBackCol", &gGlobalColors.MenuBackCol, numberDefault(16711680));
    add(Kind::I32, "GlobalColors", "MenuForeCol", &gGlobalColors.MenuForeCol, numberDefault(16777215));
    add(Kind::I32, "GlobalColors", "MenuHighlightCol", &gGlobalColors.MenuHighlightCol, numberDefault(51200));
    auto& p = gGlobalParams;
    add(Kind::I16, "GlobalParams", "MonVol", &p.MonVol, numberDefault(75));
    add(Kind::Bool, "GlobalParams", "StartDeckOnFade", &p.StartDeckOnFade, T);
    add(Kind::Bool, "GlobalParams", "PerTrackEQ", &p.PerTrackEQ, T);
    add(Kind::Bool, "GlobalParams", "AutoSaveVolChanges", &p.AutoSaveVolChanges, T);
    add(Kind::Bool, "GlobalParams", "AutoLoadVolChanges", &p.AutoLoadVolChanges, T);
    add(Kind::Bool, "GlobalParams", "AutoSaveEQChanges", &p.AutoSaveEQChanges, T);
    add(Kind::Bool, "GlobalParams", "AutoLoadEQChanges", &p.AutoLoadEQChanges, T);
    add(Kind::Bool, "GlobalParams", "PreventOutputChgOnPlaying", &p.PreventOutputChgOnPlaying, T);
    add(Kind::Bool, "GlobalParams", "SwitchOutputToPAOnPlay", &p.SwitchOutputToPAOnPlay, T);
    add(Kind::I16, "GlobalParams", "JogInterval", &p.JogInterval, numberDefault(100));
    add(Kind::I16, "GlobalParams", "TrkEndWrnPrd", &p.TrkEndWrnPrd, numberDefault(30));
    add(Kind::U8, "GlobalParams", "BPMBeats", &p.BPMBeats, numberDefault(8));
    // A second key for the field already filled from AutoSaveVolChanges. A stored, valid value
    // here overrides the first; otherwise the first stays. On write, both keys get the same text.
    add(Kind::Bool, "GlobalParams", "AutoSaveVolumeChanges", &p.AutoSaveVolChanges, T, true);
    add(Kind::Bool, "GlobalParams", "AutoSaveEQChanges", &p.AutoSaveEQChanges, T);
    add(Kind::Bool, "GlobalParams", "AutoLoadEQChanges", &p.AutoLoadEQChanges, T);
    add(Kind::Bool, "GlobalParams", "StartDeckOnFade", &p.StartDeckOnFade, T);
    // Band i takes item i-1 of the list, so Frequency1 defaults to 80 and Frequency10 to 15000.
    const QStringList freqs = QString::fromLatin1(kDefaultEQFrequencies).split(QLatin1Char('~'));
    for (int i = 1; i <= kEQBandCount; ++i) {
        t.push_back(Step{Kind::I16, "EQParams", QStringLiteral("Frequency%1").arg(i), &gEQBands[i].Frequency,
                         freqs.value(i - 1)});
        t.push_back(Step{Kind::I16, "EQParams", QStringLiteral("Bandwidth%1").arg(i), &gEQBands[i].Bandwidth,
                         numberDefault(kDefaultEQBandwidth)});
    }
    add(Kind::Speed, "GlobalParams", "Speed", &gSpeedMethod, numberDefault(SpeedPitch));
    return t;
}

// Converts `text` for a field of `kind` and stores it; false when it does not convert.
bool storeField(const Step& s, const QString& text) {
    // On a failed conversion the field keeps its previous value. The marker kinds store nothing
    // and report success.
    switch (s.kind) {
    case Kind::I16: {
        // A fraction is rounded first, so "12.6" stores 13, while "40000" is out of the 16-bit
        // range and fails.
        auto v = parseStoredInteger(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
        if (!v) return false;
        *static_cast<qint16*>(s.field) = qint16(*v);
        return true;
    }
    case Kind::I32: {
        auto v = parseStoredInteger(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        if (!v) return false;
        *static_cast<qint32*>(s.field) = qint32(*v);
        return true;
    }
    case Kind::Speed: {
        // Only the two methods the pitch fader knows: any other number would
        // leave the fader driving neither pitch nor stretch.
        auto v = parseStoredInteger(text, SpeedPitch, SpeedStretch);
        if (!v) return false;
        *static_cast<SpeedMethod*>(s.field) = SpeedMethod(qint32(*v));
        return true;
    }
    case Kind::U8: {
        auto v = parseStoredInteger(text, 0, 255);
        if (!v) return false;
        *static_cast<quint8*>(s.field) = quint8(*v);
        return true;
    }
    case Kind::Bool: {
        auto v = parseStoredBool(text);
        if (!v) return false;
        *static_cast<VbBool*>(s.field) = *v;
        return true;
    }
    default:
        return true;
    }
}

// The text written back for a row. Flags always become True or False, so a stored "1" is rewritten
// as "True". Marker rows give empty text, but SetGlobalParameters skips them.
QString fieldText(const Step& s) {
    switch (s.kind) {
    case Kind::I16: return QString::number(*static_cast<const qint16*>(s.field));
    case Kind::I32: return QString::number(*static_cast<const qint32*>(s.field));
    case Kind::Speed: return QString::number(qint32(*static_cast<const SpeedMethod*>(s.field)));
    case Kind::U8: return QString::number(*static_cast<const quint8*>(s.field));
    case Kind::Bool: return boolText(*static_cast<const VbBool*>(s.field));
    default: return {};
    }
}

// Each setter call is trapped on its own, so a meter that fails one setter still gets the others,
// and the remaining meters are still set up.
void setUpMeters(const std::vector<LevelMeterSetup*>& meters, const VUSettings& v) {
    const QString module = QStringLiteral("StartupProcs"), proc = QStringLiteral("GetGlobalParameters");
    // Background on all, then size on all, then pitch on all: each meter redraws
    // once per call, so the order is the one the meters expect.
    for (auto* m : meters)
        if (m) trapped(module, proc, [&] { m->SetMeterBackgroundColor(v.BackColor); });
    for (auto* m : meters)
        if (m) trapped(module, proc, [&] { m->SetLEDSize(v.LEDSize); });
    for (auto* m : meters)
        if (m) trapped(module, proc, [&] { m->SetLEDPitch(v.LEDPitch); });
}

// The stored text goes through quotedInput before it enters the message.
void logBadValue(const QString& module, const QString& proc, const Step& s, const QString& text, const QString& what) {
    LogError(module, proc, ErrTypeMismatch,
             QStringLiteral("Type mismatch: %1/%2 holds %3; %4")
                 .arg(QString::fromLatin1(s.section), s.key, quotedInput(text), what));
}

// Only plain decimal text: ASCII digits, signs and points (the number reader
// then refuses more than one sign or point).
bool isPlainDecimal(const QString& t) {
    // Empty text passes here. parseStoredInteger rejects it beforehand, and the number conversion
    // rejects it in parseStoredBool.
    for (QChar c : t)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('+') && c != QLatin1Char('.'))
            return false;
    return true;
}

}  // namespace

QString SettingsStore::filePath() { return configHome() + QStringLiteral("/Velmora/Velmora.conf"); }

// Loads and parses the whole file at each call, and reports no problems. An unreadable file reads
// as if every key were missing.
std::optional<QString> SettingsStore::read(const QString& section, const QString& key) {
    return loadStore().file.value(section, key);
}

// Read-modify-write: the file is parsed anew, so comments, unknown keys and lines changed by
// others since start-up survive, and only the given keys are set.
void SettingsStore::writeAll(const std::vector<Entry>& entries) {
    const QString path = filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        raise(ErrPathNotFound, QStringLiteral("Settings folder cannot be created: %1").arg(QFileInfo(path).absolutePath()));
    LoadedStore store = loadStore();
    // A store that exists but cannot be read is not overwritten: its parse is empty, so writing
    // would replace its content with the entries alone.
    if (!store.error.isEmpty()) raise(ErrPermissionDenied, QStringLiteral("Settings are not written: %1").arg(store.error));
    for (const Entry& e : entries) store.file.setValue(e.section, e.key, e.value);
    const QByteArray out = store.file.bytes();
    // Nothing changed: the file keeps its bytes (and its inode).
    if (store.exists && out == store.original) return;
    QString error;
    // A file with lines this program does not understand is kept once, as it
    // was, before the first rewrite that changes it.
    if (store.exists && !store.file.problems().empty()) {
        const QString bak = path + QStringLiteral(".bak");
        // The copy is made only when no .bak exists yet, so an earlier copy is never replaced.
        if (pathKind(bak) == PathKind::Missing && !writeFileAtomic(bak, store.original, &error))
            raise(ErrPermissionDenied, QStringLiteral("The settings file's copy cannot be kept: %1").arg(error));
    }
    if (!writeFileAtomic(path, out, &error))
        raise(ErrPermissionDenied, QStringLiteral("Settings could not be written: %1").arg(error));
}

// Goes through double so fractions are accepted. nearbyint rounds ties to even in the default
// mode: "2.5" gives 2, "3.5" gives 4. The range check applies to the rounded value, so "32767.4"
// fits a 16-bit field, while "32767.5" rounds to 32768 and fails.
std::optional<qint64> parseStoredInteger(const QString& text, qint64 min, qint64 max) {
    const QString t = text.trimmed();
    if (t.isEmpty() || !isPlainDecimal(t)) return std::nullopt;
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    const double r = std::nearbyint(d);
    if (r < double(min) || r > double(max)) return std::nullopt;
    return qint64(r);
}

// The words are tried first, then any plain decimal: "0" and "0.0" give false; "-1", "2" and "0.5"
// give true; "yes" fails.
std::optional<VbBool> parseStoredBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return kVbTrue;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return kVbFalse;
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d) || !isPlainDecimal(t)) return std::nullopt;
    return d != 0 ? kVbTrue : kVbFalse;
}

// Loads the store once for all rows and reports its problems. The loaded flag is set after the
// trapped call returns.
void GetGlobalParameters(const SettingsMeters& meters) {
    const QString module = QStringLiteral("StartupProcs"), proc = QStringLiteral("GetGlobalParameters");
    trapped(module, proc, [&] {
        const LoadedStore store = loadStore();
        reportStoreProblems(store, module, proc);
        QSet<QString> keysRead;
        for (const Step& s : readOrder()) {
            if (s.kind == Kind::WaveMeters) {
                setUpMeters(meters.waveLevel, gVUMeterSettings);
                continue;
            }
            if (s.kind == Kind::VolMeters) {
                setUpMeters(meters.volume, gVUVolSettings);
                continue;
            }
            const QString id = QString::fromLatin1(s.section) + QLatin1Char('/') + s.key;
            if (keysRead.contains(id)) continue;  // read already: the first value stands
            keysRead.insert(id);
            const std::optional<QString> v = store.file.value(QString::fromLatin1(s.section), s.key);
            if (!v) {
                // A second key for a field already read leaves it as read.
                if (!s.secondKeyOfField) storeField(s, s.defaultText);
                continue;
            }
            const QString text = *v;
            if (storeField(s, text)) continue;
            // A bad value under a second key keeps what the first key gave, rather than resetting
            // to the default.
            if (s.secondKeyOfField) {
                logBadValue(module, proc, s, text, QStringLiteral("the value read before is kept"));
            } else {
                logBadValue(module, proc, s, text, QStringLiteral("the default %1 is used").arg(s.defaultText));
                storeField(s, s.defaultText);
            }
        }
        // The jog step is a number of ms the step panel can show: 0..500.
        const qint16 jog = std::clamp<qint16>(gGlobalParams.JogInterval, 0, 500);
        // A stored 800 fits 16 bits and reads as 800, then is clamped to 500 and logged; -5
        // becomes 0.
        if (jog != gGlobalParams.JogInterval) {
            LogError(module, proc, ErrOverflow,
                     QStringLiteral("GlobalParams/JogInterval holds %1; %2 is used").arg(gGlobalParams.JogInterval).arg(jog));
            gGlobalParams.JogInterval = jog;
        }
    });
    gSettingsLoaded = true;
}

// Builds the entry list from the records' current values, so every table key is written, defaults
// included. Nothing in it changes the Hardware records.
void SetGlobalParameters() {
    std::vector<SettingsStore::Entry> out;
    for (const Step& s : readOrder()) {
        if (s.kind == Kind::WaveMeters || s.kind == Kind::VolMeters) continue;
        out.push_back({QString::fromLatin1(s.section), s.key, fieldText(s)});
        // The Hardware entries follow MenuHighlightCol: the four index keys first, then the names
        // that are known.
        if (s.key == QLatin1String("MenuHighlightCol")) {
            const QString hw = QStringLiteral("Hardware");
            for (int o = 0; o < kHardwareOutputs; ++o)
                out.push_back({hw, QString::fromLatin1(hardwareIndexKey(o)), QString::number(*hardwareIndexField(o))});
            // Each name beside its index; a run that learnt no name leaves the stored one.
            for (int o = 0; o < kHardwareOutputs; ++o)
                if (!gHardwareNames[size_t(o)].isEmpty())
                    out.push_back({hw, QString::fromLatin1(hardwareIndexKey(o)) + QStringLiteral("Name"),
                                   gHardwareNames[size_t(o)]});
        }
    }
    SettingsStore::writeAll(out);
}

// Each field is zeroed before the lookup, so a missing key means device 0. The names are read
// whether or not the index converts. A missing name becomes empty, which SetGlobalParameters then
// leaves out of the write.
void ReadHardwareSettings(const QString& logModule, const QString& logProc) {
    const LoadedStore store = loadStore();
    reportStoreProblems(store, logModule, logProc);
    for (int o = 0; o < kHardwareOutputs; ++o) {
        const char* key = hardwareIndexKey(o);
        qint16* field = hardwareIndexField(o);
        gHardwareNames[size_t(o)] =
            store.file.value(QStringLiteral("Hardware"), QString::fromLatin1(key) + QStringLiteral("Name")).value_or(QString());
        const std::optional<QString> v = store.file.value(QStringLiteral("Hardware"), QString::fromLatin1(key));
        *field = 0;
        if (!v) continue;
        const QString text = *v;
        auto n = parseStoredInteger(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
        if (n) {
            *field = qint16(*n);
        } else {
            LogError(logModule, logProc, ErrTypeMismatch,
                     QStringLiteral("Type mismatch: Hardware/%1 holds %2; device 0 is used")
                         .arg(QString::fromLatin1(key), quotedInput(text)));
        }
    }
}

bool settingsLoaded() { return gSettingsLoaded; }
// Clears both once-per-run flags, so a test can load and report again.
void resetSettingsLoadedForTesting() {
    gSettingsLoaded = false;
    gProblemsReported = false;
}

}  // namespace velmora
