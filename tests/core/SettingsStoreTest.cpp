#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <sys/stat.h>

#include "common/ErrorLog.h"
#include "common/TestEnv.h"
#include "core/SettingsFile.h"
#include "core/SettingsRecords.h"
#include "core/SettingsStore.h"
#include "core/Trap.h"
#include "core/files/DataFolder.h"

using namespace velmora;
using velmora::test::logRecordsFor;

namespace {

// Records what the settings load does to one meter.
struct MeterSpy : LevelMeterSetup {
    QStringList calls;
    void SetMeterBackgroundColor(qint32 c) override { calls << QStringLiteral("Back %1").arg(c); }
    void SetLEDSize(qint16 s) override { calls << QStringLiteral("Size %1").arg(s); }
    void SetLEDPitch(qint16 p) override { calls << QStringLiteral("Pitch %1").arg(p); }
};

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettingsRecords();
        resetSettingsLoadedForTesting();
    }
    void TearDown() override { resetSettingsRecords(); }

    void storeIni(const QByteArray& ini) {
        QDir().mkpath(QFileInfo(SettingsStore::filePath()).absolutePath());
        test::writeBytes(SettingsStore::filePath(), ini);
    }
    QString stored(const QString& section, const QString& key) {
        return SettingsStore::read(section, key).value_or(QStringLiteral("<missing>"));
    }

    test::TempHome home;
};

TEST_F(SettingsStoreTest, EmptyStoreGivesEveryDefaultAndSetsUpTheMeters) {
    MeterSpy wave[4], vol[2];
    GetGlobalParameters({{&wave[0], &wave[1], &wave[2], &wave[3]}, {&vol[0], &vol[1]}});

    EXPECT_EQ(gVUMeterSettings.LEDSize, 31);
    EXPECT_EQ(gVUMeterSettings.LEDPitch, 1);
    EXPECT_EQ(gVUMeterSettings.BackColor, 0x352900);
    EXPECT_EQ(gVUMeterSettings.HighColor, 205);
    EXPECT_EQ(gVUMeterSettings.MidColor, 57825);
    EXPECT_EQ(gVUMeterSettings.LowColor, 16776960);
    EXPECT_EQ(gVUVolSettings.LEDSize, 105);
    EXPECT_EQ(gVUVolSettings.BackColor, 0);
    EXPECT_EQ(gVUVolSettings.HighColor, 255);
    EXPECT_EQ(gVUVolSettings.MidColor, 65535);
    EXPECT_EQ(gVUVolSettings.LowColor, 65280);
    EXPECT_EQ(gGlobalColors.MenuBackCol, 16711680);
    EXPECT_EQ(gGlobalColors.MenuForeCol, 16777215);
    EXPECT_EQ(gGlobalColors.MenuHighlightCol, 51200);
    EXPECT_EQ(gGlobalParams.MonVol, 75);
    EXPECT_EQ(gGlobalParams.JogInterval, 100);
    EXPECT_EQ(gGlobalParams.TrkEndWrnPrd, 30);
    EXPECT_EQ(gGlobalParams.BPMBeats, 8);
    for (VbBool flag : {gGlobalParams.StartDeckOnFade, gGlobalParams.PerTrackEQ, gGlobalParams.AutoSaveVolChanges,
                        gGlobalParams.AutoLoadVolChanges, gGlobalParams.AutoSaveEQChanges,
                        gGlobalParams.AutoLoadEQChanges, gGlobalParams.PreventOutputChgOnPlaying,
                        gGlobalParams.SwitchOutputToPAOnPlay})
        EXPECT_EQ(flag, kVbTrue);
    const int freqs[] = {0, 80, 150, 300, 600, 1200, 2400, 4800, 9600, 12000, 15000};
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(gEQBands[i].Frequency, freqs[i]) << "band " << i;
        EXPECT_EQ(gEQBands[i].Bandwidth, 6) << "band " << i;
    }
    EXPECT_EQ(gEQBands[0].Frequency, 0);
    EXPECT_EQ(gSpeedMethod, SpeedPitch);
    EXPECT_TRUE(settingsLoaded());

    const QStringList waveExpected{"Back 3483904", "Size 31", "Pitch 1"};
    for (auto& m : wave) EXPECT_EQ(m.calls, waveExpected);
    const QStringList volExpected{"Back 0", "Size 105", "Pitch 1"};
    for (auto& m : vol) EXPECT_EQ(m.calls, volExpected);
    EXPECT_EQ(logRecordsFor(QStringLiteral("GetGlobalParameters")), 0);
}

// Each stored text and what the field holds after the load; a value that does
// not convert is logged once and replaced by the default, and later keys still load.
TEST_F(SettingsStoreTest, ConversionsAndBadValues) {
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        std::function<qint64()> field;
        qint64 expected;
        bool logged;
    };
    const Case cases[] = {
        {"GlobalParams", "JogInterval", "2.5", [] { return gGlobalParams.JogInterval; }, 2, false},
        {"GlobalParams", "JogInterval", "3.5", [] { return gGlobalParams.JogInterval; }, 4, false},
        {"GlobalParams", "JogInterval", "-7", [] { return gGlobalParams.JogInterval; }, 0, true},  // held within 0..500
        {"GlobalParams", "JogInterval", "900", [] { return gGlobalParams.JogInterval; }, 500, true},
        {"GlobalParams", "JogInterval", "500", [] { return gGlobalParams.JogInterval; }, 500, false},
        {"GlobalParams", "PerTrackEQ", "1", [] { return gGlobalParams.PerTrackEQ; }, kVbTrue, false},
        {"GlobalParams", "PerTrackEQ", "0", [] { return gGlobalParams.PerTrackEQ; }, kVbFalse, false},
        {"GlobalParams", "PerTrackEQ", "fAlSe", [] { return gGlobalParams.PerTrackEQ; }, kVbFalse, false},
        {"GlobalParams", "PerTrackEQ", "yes", [] { return gGlobalParams.PerTrackEQ; }, kVbTrue, true},
        {"GlobalParams", "MonVol", "40000", [] { return gGlobalParams.MonVol; }, 75, true},
        {"GlobalParams", "BPMBeats", "300", [] { return gGlobalParams.BPMBeats; }, 8, true},
        {"GlobalParams", "BPMBeats", "", [] { return gGlobalParams.BPMBeats; }, 8, true},
        {"VUMeterSettings", "LEDPitch", "abc", [] { return gVUMeterSettings.LEDPitch; }, 1, true},
        {"VUMeterSettings", "BackColor", "0x10", [] { return gVUMeterSettings.BackColor; }, 0x352900, true},
        {"GlobalParams", "Speed", "1", [] { return qint64(gSpeedMethod); }, SpeedStretch, false},
        // The speed method is one of two: any other number is junk like a word.
        {"GlobalParams", "Speed", "0", [] { return qint64(gSpeedMethod); }, SpeedPitch, false},
        {"GlobalParams", "Speed", "7", [] { return qint64(gSpeedMethod); }, SpeedPitch, true},
        {"GlobalParams", "Speed", "-1", [] { return qint64(gSpeedMethod); }, SpeedPitch, true},
        {"GlobalParams", "Speed", "2", [] { return qint64(gSpeedMethod); }, SpeedPitch, true},
        {"GlobalParams", "Speed", "stretch", [] { return qint64(gSpeedMethod); }, SpeedPitch, true},
    };
    for (const Case& c : cases) {
        test::TempHome caseHome;
        resetSettingsRecords();
        // A later key with a stored value shows that reading went on.
        storeIni(QStringLiteral("[%1]\n%2=%3\n[EQParams]\nBandwidth10=9\n")
                     .arg(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString::fromLatin1(c.text))
                     .toUtf8());
        GetGlobalParameters();
        const QString label = QStringLiteral("%1/%2=%3").arg(c.section, c.key, c.text);
        EXPECT_EQ(c.field(), c.expected) << label.toStdString();
        EXPECT_EQ(logRecordsFor(QStringLiteral("GetGlobalParameters")), c.logged ? 1 : 0) << label.toStdString();
        EXPECT_EQ(gEQBands[10].Bandwidth, 9) << label.toStdString();
        EXPECT_EQ(gGlobalParams.TrkEndWrnPrd, 30) << label.toStdString();
    }
}

// "-1" for True, as a settings file written by another program may hold it: every
// Boolean key reads it as True, quietly.
TEST_F(SettingsStoreTest, MinusOneReadsAsTrueForEveryBooleanKey) {
    struct Case {
        const char* key;
        VbBool* field;
    };
    GlobalParams& p = gGlobalParams;
    const Case cases[] = {
        {"StartDeckOnFade", &p.StartDeckOnFade},
        {"PerTrackEQ", &p.PerTrackEQ},
        {"AutoSaveVolChanges", &p.AutoSaveVolChanges},
        {"AutoSaveVolumeChanges", &p.AutoSaveVolChanges},
        {"AutoLoadVolChanges", &p.AutoLoadVolChanges},
        {"AutoSaveEQChanges", &p.AutoSaveEQChanges},
        {"AutoLoadEQChanges", &p.AutoLoadEQChanges},
        {"PreventOutputChgOnPlaying", &p.PreventOutputChgOnPlaying},
        {"SwitchOutputToPAOnPlay", &p.SwitchOutputToPAOnPlay},
    };
    for (const Case& c : cases) {
        test::TempHome caseHome;
        resetSettingsRecords();
        storeIni(QStringLiteral("[GlobalParams]\n%1=-1\n").arg(QString::fromLatin1(c.key)).toUtf8());
        GetGlobalParameters();
        EXPECT_EQ(*c.field, kVbTrue) << c.key;
        EXPECT_EQ(logRecordsFor(QStringLiteral("GetGlobalParameters")), 0) << c.key;
    }
}

TEST_F(SettingsStoreTest, FieldReadFromTwoKeys) {
    // The later key decides when it is stored...
    storeIni("[GlobalParams]\nAutoSaveVolChanges=False\nAutoSaveVolumeChanges=True\n");
    GetGlobalParameters();
    EXPECT_EQ(gGlobalParams.AutoSaveVolChanges, kVbTrue);
    SetGlobalParameters();
    EXPECT_EQ(stored("GlobalParams", "AutoSaveVolChanges"), "True");
    EXPECT_EQ(stored("GlobalParams", "AutoSaveVolumeChanges"), "True");

    // ...but a missing or broken later key leaves the value read first.
    for (const char* second : {"", "AutoSaveVolumeChanges=maybe\n"}) {
        test::TempHome caseHome;
        resetSettingsRecords();
        storeIni(QByteArray("[GlobalParams]\nAutoSaveVolChanges=False\n") + second);
        GetGlobalParameters();
        EXPECT_EQ(gGlobalParams.AutoSaveVolChanges, kVbFalse) << second;
    }
}

TEST_F(SettingsStoreTest, EqualiserKeysAreNumberedWithoutLeadingZero) {
    storeIni("[EQParams]\nFrequency2=222\nFrequency10=14000\nBandwidth10=3\nFrequency01=1\n");
    GetGlobalParameters();
    EXPECT_EQ(gEQBands[1].Frequency, 80);
    EXPECT_EQ(gEQBands[2].Frequency, 222);
    EXPECT_EQ(gEQBands[3].Frequency, 300);
    EXPECT_EQ(gEQBands[10].Frequency, 14000);
    EXPECT_EQ(gEQBands[10].Bandwidth, 3);
}

TEST_F(SettingsStoreTest, SaveOnEmptyStoreWritesEveryKeyWithDefaults) {
    GetGlobalParameters();
    gHardware = {1, 2, 3, -1};
    SetGlobalParameters();

    QSettings s(SettingsStore::filePath(), QSettings::IniFormat);
    QStringList keys = s.allKeys();
    EXPECT_EQ(keys.size(), 6 + 6 + 3 + 4 + 14 + 20) << keys.join(' ').toStdString();
    const std::pair<const char*, const char*> expected[] = {
        {"VUMeterSettings/LEDSize", "31"},          {"VUMeterSettings/BackColor", "3483904"},
        {"VUVolSettings/LEDSize", "105"},           {"VUVolSettings/LowColor", "65280"},
        {"GlobalColors/MenuBackCol", "16711680"},   {"GlobalColors/MenuHighlightCol", "51200"},
        {"Hardware/OutputDeck1PA", "1"},            {"Hardware/OutputMonitor", "-1"},
        {"GlobalParams/MonVol", "75"},              {"GlobalParams/StartDeckOnFade", "True"},
        {"GlobalParams/AutoSaveVolumeChanges", "True"}, {"GlobalParams/BPMBeats", "8"},
        {"GlobalParams/Speed", "0"},                {"EQParams/Frequency1", "80"},
        {"EQParams/Frequency10", "15000"},          {"EQParams/Bandwidth10", "6"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(s.value(key).toString(), value) << key;
    EXPECT_FALSE(keys.contains("GlobalParams/ShowPlayed"));
}

TEST_F(SettingsStoreTest, SaveAfterLoadWritesWhatWasReadInItsWrittenForm) {
    storeIni("[GlobalParams]\nPerTrackEQ=1\nJogInterval=2.5\nMonVol=12\nSpeed=7\n[Other]\nKeep=me\n");
    GetGlobalParameters();
    SetGlobalParameters();
    EXPECT_EQ(stored("GlobalParams", "PerTrackEQ"), "True");
    EXPECT_EQ(stored("GlobalParams", "Speed"), "0") << "a junk speed method is not written back";
    EXPECT_EQ(stored("GlobalParams", "JogInterval"), "2");
    EXPECT_EQ(stored("GlobalParams", "MonVol"), "12");
    EXPECT_EQ(stored("Other", "Keep"), "me") << "nothing is deleted from the store";
}

TEST_F(SettingsStoreTest, UnwritableStoreRaisesAndLoggingCallerGoesOn) {
    // A file where the settings folder should be: the store cannot be written.
    QDir().mkpath(home.configPath());
    test::writeBytes(home.configPath() + QStringLiteral("/Velmora"), "not a folder");
    GetGlobalParameters();
    EXPECT_FALSE(trapped(QStringLiteral("frmMain"), QStringLiteral("Form_Unload"), [] { SetGlobalParameters(); }));
    EXPECT_EQ(logRecordsFor(QStringLiteral("Form_Unload")), 1);
}

TEST_F(SettingsStoreTest, HardwareDevicesMissingOrNotSixteenBitNumbersReadAsDeviceZero) {
    storeIni("[Hardware]\nOutputDeck1PA=2\nOutputDeck2PA=abc\nOutputJinglePA=99999\n");
    gHardware = {7, 7, 7, 7};
    ReadHardwareSettings(QStringLiteral("MainLoadProcs"), QStringLiteral("FormLoad"));
    EXPECT_EQ(gHardware.OutputDeck1PA, 2);
    EXPECT_EQ(gHardware.OutputDeck2PA, 0) << "not a number means device 0";
    EXPECT_EQ(gHardware.OutputJinglePA, 0) << "beyond 16 bits means device 0";
    EXPECT_EQ(gHardware.OutputMonitor, 0) << "missing means device 0";
    EXPECT_EQ(logRecordsFor(QStringLiteral("FormLoad")), 2);
}

// A device name with a blank at either end ("USB Audio ") is the device's whole
// name: written and read back, it is the same name, also for the settings library.
TEST_F(SettingsStoreTest, ADeviceNameWithABlankAtEitherEndComesBackWhole) {
    const std::array<QString, kHardwareOutputs> names = {QStringLiteral("USB Audio "), QStringLiteral(" Front"),
                                                         QStringLiteral(" Both Ends "), QStringLiteral("Plain Name")};
    gHardwareNames = names;
    SetGlobalParameters();
    gHardwareNames = {};
    ReadHardwareSettings(QStringLiteral("MainLoadProcs"), QStringLiteral("FormLoad"));
    EXPECT_EQ(gHardwareNames, names);
    QSettings library(SettingsStore::filePath(), QSettings::IniFormat);
    EXPECT_EQ(library.value(QStringLiteral("Hardware/OutputDeck1PAName")).toString(), names[0]);
    EXPECT_EQ(library.value(QStringLiteral("Hardware/OutputJinglePAName")).toString(), names[2]);
    EXPECT_EQ(logRecordsFor(QStringLiteral("FormLoad")), 0);
}

// A file the store does not fully understand (junk bytes, UTF-16, Windows-1252
// text, lines that are not key=value) is reported line by line, read as far as
// it is sound, and at the save keeps every line and comment it did not
// understand in its place; its original is kept once as ".bak".
TEST_F(SettingsStoreTest, AFileNotFullyUnderstoodIsReportedReadAsFarAsSoundAndKeptLineForLine) {
    struct Case {
        const char* name;
        QByteArray ini;
        int badLine;  // the first line reported
    };
    const QByteArray utf16 = QByteArray("\xFF\xFE") + QByteArray::fromRawData(
        reinterpret_cast<const char*>(u"[GlobalParams]\nMonVol=20\n"), 2 * 25);
    const Case cases[] = {
        {"junk", QByteArray("; kept comment\r\n[GlobalParams]\r\nMonVol=12\r\n\x01\x9f\xff") + '\0' + "garbage\r\nJogInterval=7\r\n", 4},
        {"utf16", utf16, 1},
        {"windows-1252", QByteArray("[GlobalParams]\nMonVol=12\nNote=caf\xe9\n# comment\nJogInterval=7\n"), 3},
        {"not key=value", QByteArray("[GlobalParams]\nMonVol=12\njust some words\n[broken\nJogInterval=7"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettingsRecords();
        resetSettingsLoadedForTesting();
        QFile::remove(SettingsStore::filePath() + QStringLiteral(".bak"));
        QFile::remove(errorLogFile());
        storeIni(c.ini);
        GetGlobalParameters();
        const QString log = test::errorLog();
        EXPECT_EQ(logRecordsFor(QStringLiteral("GetGlobalParameters")), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("line %1: ").arg(c.badLine))) << log.toStdString();
        if (QByteArray(c.name) != "utf16") {
            EXPECT_EQ(gGlobalParams.MonVol, 12) << "the sound lines are read";
            EXPECT_EQ(gGlobalParams.JogInterval, 7);
        }

        gGlobalParams.MonVol = 40;
        SetGlobalParameters();
        const QByteArray written = test::readBytes(SettingsStore::filePath());
        EXPECT_EQ(test::readBytes(SettingsStore::filePath() + QStringLiteral(".bak")), c.ini) << "the original is kept";
        // Every line of the original is still there, in its order, but the one changed.
        QList<QByteArray> before = c.ini.split('\n'), after = written.split('\n');
        qsizetype at = 0;
        for (const QByteArray& line : before) {
            if (line.startsWith("MonVol=")) continue;
            const qsizetype found = after.indexOf(line, at);
            EXPECT_GE(found, at) << "line lost or moved: " << line.toStdString();
            if (found >= 0) at = found + 1;
        }
        EXPECT_EQ(stored("GlobalParams", "MonVol"), QStringLiteral("40"));

        // The copy is made once: a later save leaves it as it was.
        gGlobalParams.MonVol = 41;
        SetGlobalParameters();
        EXPECT_EQ(test::readBytes(SettingsStore::filePath() + QStringLiteral(".bak")), c.ini);
        EXPECT_EQ(stored("GlobalParams", "MonVol"), QStringLiteral("41"));
    }
}

// What the program writes comes back byte for byte when nothing changed, and a
// sound file gets no ".bak".
TEST_F(SettingsStoreTest, AFileWrittenByTheProgramComesBackByteForByte) {
    GetGlobalParameters();
    gHardware = {1, 2, 3, 0};
    SetGlobalParameters();
    const QByteArray first = test::readBytes(SettingsStore::filePath());
    ASSERT_FALSE(first.isEmpty());
    resetSettingsRecords();
    resetSettingsLoadedForTesting();
    GetGlobalParameters();
    ReadHardwareSettings(QStringLiteral("MainLoadProcs"), QStringLiteral("FormLoad"));
    SetGlobalParameters();
    EXPECT_EQ(test::readBytes(SettingsStore::filePath()), first);
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::filePath() + QStringLiteral(".bak")));
    EXPECT_EQ(logRecordsFor(QStringLiteral("GetGlobalParameters")), 0);
    // The desktop's settings library reads it as the program does.
    QSettings q(SettingsStore::filePath(), QSettings::IniFormat);
    EXPECT_EQ(q.value(QStringLiteral("Hardware/OutputJinglePA")).toString(), QStringLiteral("3"));
    EXPECT_EQ(q.value(QStringLiteral("GlobalParams/StartDeckOnFade")).toString(), QStringLiteral("True"));
}

// A huge stored value is quoted in the log by its first 200 characters and its length.
TEST_F(SettingsStoreTest, AHugeValueIsQuotedShortInTheLog) {
    const QByteArray huge(1000000, 'x');
    storeIni("[GlobalParams]\nMonVol=" + huge + "\n");
    GetGlobalParameters();
    const QByteArray log = test::readBytes(errorLogFile());
    EXPECT_LT(log.size(), 2000) << "the value is not copied whole";
    EXPECT_TRUE(log.contains("\"" + QByteArray(200, 'x') + "\"... (1000000 characters in all)")) << log.left(600).toStdString();
    EXPECT_EQ(gGlobalParams.MonVol, 75);
}

// A named pipe at the settings file's name is neither read nor written.
TEST_F(SettingsStoreTest, ANamedPipeAtTheStoresNameIsRefusedWithoutWaiting) {
    QDir().mkpath(QFileInfo(SettingsStore::filePath()).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(SettingsStore::filePath()).constData(), 0600), 0);
    GetGlobalParameters();
    EXPECT_EQ(gGlobalParams.MonVol, 75) << "the defaults apply";
    EXPECT_TRUE(test::errorLog().contains(QStringLiteral("Not a regular file")));
    EXPECT_FALSE(trapped(QStringLiteral("frmMain"), QStringLiteral("Form_Unload"), [] { SetGlobalParameters(); }));
    EXPECT_EQ(QFileInfo(SettingsStore::filePath()).isFile(), false) << "the pipe stays";
}

}  // namespace

// A value set in any file reads back from the written bytes: a NUL inside the
// value, a file whose last line ends in a CR alone, a byte order mark at the
// start of a line after the first, as where two files were joined (inputs the
// fuzzer found), and one before a key on the first line.
TEST(SettingsFileTest, AValueSetReadsBackFromTheWrittenFile) {
    struct Case {
        QByteArray file;
        QString section;
        QString value;
    };
    const Case cases[] = {
        {"", QStringLiteral("Options"), QString(QChar(0))},
        {"", QStringLiteral("Options"), QStringLiteral("a") + QChar(0) + QStringLiteral("b\t\"q\" ")},
        {"+\r", QStringLiteral("Options"), QString()},
        {"[Options]\r", QStringLiteral("Options"), QStringLiteral("7")},
        {"[Options]\r\nOther=1\r", QStringLiteral("Options"), QStringLiteral("7")},
        {"x=1\r", QStringLiteral("General"), QStringLiteral("7")},
        {"[Options]\n\xEF\xBB\xBFValue=\"  old\n", QStringLiteral("Options"), QStringLiteral("x=y")},
        {"[Options]\r\n\xEF\xBB\xBFValue=1\r\n", QStringLiteral("Options"), QStringLiteral("22")},
        {"\xEF\xBB\xBFValue=1\r\n[Options]\r\n", QStringLiteral("General"), QStringLiteral("22")},
    };
    for (const Case& c : cases) {
        SettingsFile f = SettingsFile::parse(c.file);
        f.setValue(c.section, QStringLiteral("Value"), c.value);
        const QByteArray written = f.bytes();
        const SettingsFile reread = SettingsFile::parse(written);
        EXPECT_EQ(reread.value(c.section, QStringLiteral("Value")), std::optional<QString>(c.value))
            << "file " << c.file.toStdString() << " wrote " << written.toStdString();
        EXPECT_TRUE(reread.problems().empty() || !c.file.isEmpty()) << written.toStdString();
    }
}

// A key held twice (a hand-edited file) reads as its last line. Setting the
// value it reads as changes no byte; setting another value rewrites both lines,
// so either reads back as set (an input the fuzzer found).
TEST(SettingsFileTest, AKeyHeldTwiceIsLeftAloneWhenItsValueStaysAndRewrittenWholeWhenItChanges) {
    const QByteArray file = "[Playlist]\nName=\" [[old]\nName=\" \n";
    SettingsFile same = SettingsFile::parse(file);
    ASSERT_EQ(same.value(QStringLiteral("Playlist"), QStringLiteral("Name")), std::optional<QString>(QString()));
    same.setValue(QStringLiteral("Playlist"), QStringLiteral("Name"), QString());
    EXPECT_EQ(same.bytes(), file);

    SettingsFile changed = SettingsFile::parse(file);
    changed.setValue(QStringLiteral("Playlist"), QStringLiteral("Name"), QStringLiteral("Friday"));
    EXPECT_EQ(changed.bytes(), QByteArray("[Playlist]\nName=Friday\nName=Friday\n"));
}
