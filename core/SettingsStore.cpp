#include "core/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>
#include <limits>

#include "core/ErrorLog.h"
#include "core/Trap.h"

namespace velmora {

namespace {

bool gSettingsLoaded = false;

QString configHome() {
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty()) return QString::fromLocal8Bit(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

QVariant rawValue(QSettings& s, const QString& section, const QString& key) {
    s.beginGroup(section);
    QVariant v = s.value(key);
    s.endGroup();
    return v;
}

// The INI reader turns a text with commas into a list; rejoin it so the text is
// seen as stored (it then fails as a number or flag, as it should).
QString variantText(const QVariant& v) {
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

// How one field is held in memory, so the table below can read and write it.
enum class Kind { I16, I32, U8, Bool, Speed, WaveMeters, VolMeters };

struct Step {
    Kind kind;
    const char* section;
    QString key;
    void* field;
    QString defaultText;
    bool secondKeyOfField = false;  // the field was read from another key before
};

QString numberDefault(qint64 v) { return QString::number(v); }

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
    add(Kind::Bool, "GlobalParams", "AutoSaveVolumeChanges", &p.AutoSaveVolChanges, T, true);
    add(Kind::Bool, "GlobalParams", "AutoSaveEQChanges", &p.AutoSaveEQChanges, T);
    add(Kind::Bool, "GlobalParams", "AutoLoadEQChanges", &p.AutoLoadEQChanges, T);
    add(Kind::Bool, "GlobalParams", "StartDeckOnFade", &p.StartDeckOnFade, T);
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
    switch (s.kind) {
    case Kind::I16: {
        auto v = parseStoredInteger(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
        if (!v) return false;
        *static_cast<qint16*>(s.field) = qint16(*v);
        return true;
    }
    case Kind::I32:
    case Kind::Speed: {
        auto v = parseStoredInteger(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        if (!v) return false;
        if (s.kind == Kind::Speed)
            *static_cast<SpeedMethod*>(s.field) = SpeedMethod(qint32(*v));
        else
            *static_cast<qint32*>(s.field) = qint32(*v);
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

void logBadValue(const QString& module, const QString& proc, const Step& s, const QString& text, const QString& what) {
    LogError(module, proc, ErrTypeMismatch,
             QStringLiteral("Type mismatch: %1/%2 holds \"%3\"; %4")
                 .arg(QString::fromLatin1(s.section), s.key, text, what));
}

// Only plain decimal text: ASCII digits, signs and points (the number reader
// then refuses more than one sign or point).
bool isPlainDecimal(const QString& t) {
    for (QChar c : t)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('+') && c != QLatin1Char('.'))
            return false;
    return true;
}

}  // namespace

QString SettingsStore::filePath() { return configHome() + QStringLiteral("/Velmora/Velmora.conf"); }

std::optional<QString> SettingsStore::read(const QString& section, const QString& key) {
    QSettings s(filePath(), QSettings::IniFormat);
    const QVariant v = rawValue(s, section, key);
    if (!v.isValid()) return std::nullopt;
    return variantText(v);
}

QString SettingsStore::readOr(const QString& section, const QString& key, const QString& defaultText) {
    return read(section, key).value_or(defaultText);
}

void SettingsStore::writeAll(const std::vector<Entry>& entries) {
    const QString path = filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        raise(ErrPathNotFound, QStringLiteral("Settings folder cannot be created: %1").arg(QFileInfo(path).absolutePath()));
    QSettings s(path, QSettings::IniFormat);
    if (!s.isWritable()) raise(ErrPermissionDenied, QStringLiteral("Settings store is not writable: %1").arg(path));
    for (const Entry& e : entries) {
        s.beginGroup(e.section);
        s.setValue(e.key, e.value);
        s.endGroup();
    }
    s.sync();
    if (s.status() != QSettings::NoError)
        raise(ErrPermissionDenied, QStringLiteral("Settings could not be written to %1").arg(path));
}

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

std::optional<VbBool> parseStoredBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return kVbTrue;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return kVbFalse;
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d) || !isPlainDecimal(t)) return std::nullopt;
    return d != 0 ? kVbTrue : kVbFalse;
}

void GetGlobalParameters(const SettingsMeters& meters) {
    const QString module = QStringLiteral("StartupProcs"), proc = QStringLiteral("GetGlobalParameters");
    trapped(module, proc, [&] {
        QSettings store(SettingsStore::filePath(), QSettings::IniFormat);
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
            const QVariant v = rawValue(store, QString::fromLatin1(s.section), s.key);
            if (!v.isValid()) {
                // A second key for a field already read leaves it as read.
                if (!s.secondKeyOfField) storeField(s, s.defaultText);
                continue;
            }
            const QString text = variantText(v);
            if (storeField(s, text)) continue;
            if (s.secondKeyOfField) {
                logBadValue(module, proc, s, text, QStringLiteral("the value read before is kept"));
            } else {
                logBadValue(module, proc, s, text, QStringLiteral("the default %1 is used").arg(s.defaultText));
                storeField(s, s.defaultText);
            }
        }
    });
    gSettingsLoaded = true;
}

void SetGlobalParameters() {
    std::vector<SettingsStore::Entry> out;
    for (const Step& s : readOrder()) {
        if (s.kind == Kind::WaveMeters || s.kind == Kind::VolMeters) continue;
        out.push_back({QString::fromLatin1(s.section), s.key, fieldText(s)});
        if (s.key == QLatin1String("MenuHighlightCol")) {
            const QString hw = QStringLiteral("Hardware");
            out.push_back({hw, QStringLiteral("OutputDeck1PA"), QString::number(gHardware.OutputDeck1PA)});
            out.push_back({hw, QStringLiteral("OutputDeck2PA"), QString::number(gHardware.OutputDeck2PA)});
            out.push_back({hw, QStringLiteral("OutputJinglePA"), QString::number(gHardware.OutputJinglePA)});
            out.push_back({hw, QStringLiteral("OutputMonitor"), QString::number(gHardware.OutputMonitor)});
        }
    }
    SettingsStore::writeAll(out);
}

void ReadHardwareSettings(const QString& logModule, const QString& logProc) {
    QSettings store(SettingsStore::filePath(), QSettings::IniFormat);
    const std::pair<const char*, qint16*> devices[] = {{"OutputDeck1PA", &gHardware.OutputDeck1PA},
                                                        {"OutputDeck2PA", &gHardware.OutputDeck2PA},
                                                        {"OutputJinglePA", &gHardware.OutputJinglePA},
                                                        {"OutputMonitor", &gHardware.OutputMonitor}};
    for (const auto& [key, field] : devices) {
        const QVariant v = rawValue(store, QStringLiteral("Hardware"), QString::fromLatin1(key));
        *field = 0;
        if (!v.isValid()) continue;
        const QString text = variantText(v);
        auto n = parseStoredInteger(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
        if (n) {
            *field = qint16(*n);
        } else {
            LogError(logModule, logProc, ErrTypeMismatch,
                     QStringLiteral("Type mismatch: Hardware/%1 holds \"%2\"; device 0 is used")
                         .arg(QString::fromLatin1(key), text));
        }
    }
}

bool settingsLoaded() { return gSettingsLoaded; }
void resetSettingsLoadedForTesting() { gSettingsLoaded = false; }

}  // namespace velmora
