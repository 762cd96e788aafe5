// Drives the real pellwick program over its JSON lines and checks the catalogue
// bytes it leaves behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>

#include "common/Cp1252Table.h"
#include "common/PellwickHarness.h"
#include "common/TestEnv.h"

using namespace velmora;
using namespace velmora::test;
using velmora::pellwick::Event;

namespace {

// A catalogue where a short id (TRKID1) also stands inside another track's
// field, a line occurs twice and the last line has no line end.
struct SampleCatalogue {
    QString trk12 = catalogueLine("TRKID12", {"TRKID1", "Sigur Rós", "Post-rock", "", "5", "01.02.2003", "/m/ágætis.mp3", "75", "0", "0~0~0~0~0~0~0~0~0~0", "0~0~0~0~0~0~0~0~0~0"});
    QString trk1 = catalogueLine("TRKID1", {"Café del Mar", "Björk", "Chill", "", "4", "02.02.2003", "/m/café.mp3", "75", "120", "0~0~0~0~0~0~0~0~0~0", "0~0~0~0~0~0~0~0~0~0"});
    QString trk10 = catalogueLine("TRKID10", {"日本の歌", "Ünïcødé", "J-Pop", "", "3", "03.02.2003", "/m/歌.mp3", "80", "128.5", "1~2~3~4~5~6~7~8~9~10", "0~0~0~0~0~0~0~0~0~0"});
    QString trk7 = catalogueLine("TRKID7", {"Last € line", "Ärzte", "Rock", "", "2", "04.02.2003", "/m/last.mp3", "75", "0", "0~0~0~0~0~0~0~0~0~0", "0~0~0~0~0~0~0~0~0~0"});
    QStringList lines() const { return {trk12, trk1, trk10, trk10, trk7}; }
    QByteArray bytes() const { return utf8Lines(lines(), /*lastLineEnd=*/false); }
};

class PellwickTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString catalogue() const { return dir.path() + QStringLiteral("/MP3Tracks.clg"); }

    // Starts pellwick on the catalogue, sends the saves, waits for one answer each.
    std::vector<Event> runSaves(PellwickHarness& p, const std::vector<pellwick::SaveRequest>& saves, size_t answers) {
        EXPECT_TRUE(p.start());
        p.init(catalogue());
        for (const auto& s : saves) p.save(s.index, s.trackId, s.detail);
        EXPECT_TRUE(p.waitForEvents(answers + 1)) << "answers so far: " << p.answers().size();
        return p.answers();
    }
};

TEST_F(PellwickTest, ReplacesOnlyTheLineWhoseIdFieldMatchesByteForByte) {
    const SampleCatalogue s;
    struct Case {
        QString id;
        QString newLine;
        QStringList expected;
    };
    const QString new1 = catalogueLine("TRKID1", {"Café del Mar (longer remix title)", "Björk", "Chill", "", "5", "02.02.2003", "/m/café.mp3", "60", "121", "0~0~0~0~0~0~0~0~0~0", "1000~0~0~0~0~0~0~0~0~0"});
    const QString new10 = catalogueLine("TRKID10", {"歌", "Ü", "J", "", "1", "03.02.2003", "/m/歌.mp3", "80", "0", "0", "0"});
    const QString new12 = catalogueLine("TRKID12", {"Renamed", "Sigur Rós", "Post-rock", "", "5", "01.02.2003", "/m/ágætis.mp3", "75", "0", "0~0~0~0~0~0~0~0~0~0", "0~0~0~0~0~0~0~0~0~0"});
    const QString new7 = catalogueLine("TRKID7", {"Last € line, edited", "Ärzte", "Rock", "", "2", "04.02.2003", "/m/last.mp3", "75", "0", "0~0~0~0~0~0~0~0~0~0", "0~0~0~0~0~0~0~0~0~0"});
    const std::vector<Case> cases = {
        // TRKID1 stands first in the TRKID12 line's song name: only its own line changes.
        {"TRKID1", new1, {s.trk12, new1, s.trk10, s.trk10, s.trk7}},
        // Both identical copies are replaced.
        {"TRKID10", new10, {s.trk12, s.trk1, new10, new10, s.trk7}},
        {"TRKID12", new12, {new12, s.trk1, s.trk10, s.trk10, s.trk7}},
        // The last line without CR LF is found; the file then ends with CR LF.
        {"TRKID7", new7, {s.trk12, s.trk1, s.trk10, s.trk10, new7}},
        // An unchanged line still reports saved; only the missing last line end is added.
        {"TRKID1", s.trk1, {s.trk12, s.trk1, s.trk10, s.trk10, s.trk7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString() + " -> " + c.newLine.left(40).toStdString());
        writeBytes(catalogue(), s.bytes());
        PellwickHarness p;
        const auto answers = runSaves(p, {{17, c.id, c.newLine}}, 1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].kind, Event::Saved);
        EXPECT_EQ(answers[0].index, 17);
        EXPECT_EQ(answers[0].detail, c.newLine);
        EXPECT_EQ(readBytes(catalogue()), utf8Lines(c.expected));
    }
}

TEST_F(PellwickTest, UnknownIdIsEntryNotFoundAndLeavesTheFileUntouched) {
    const SampleCatalogue s;
    struct Case {
        const char* name;
        QByteArray bytes;
        QString id;
    };
    // TRKID1 exists only inside another field, TRKID101 nowhere; the legacy file
    // is not converted by a request that changes nothing.
    const QByteArray legacy = QByteArray("\xA6\xB2\xA6TRKID3\xA6\xB2\xA6" "Caf\xE9\r\n");
    const std::vector<Case> cases = {
        {"id only inside a field", utf8Lines({s.trk12, s.trk10}), "TRKID1"},
        {"longer id", s.bytes(), "TRKID101"},
        {"empty file", QByteArray(), "TRKID1"},
        {"legacy file", legacy, "TRKID4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(catalogue(), c.bytes);
        const FileIdentity before = identityOf(catalogue());
        PellwickHarness p;
        const auto answers = runSaves(p, {{3, c.id, catalogueLine(c.id, {"x"})}}, 1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].kind, Event::Failure);
        EXPECT_EQ(answers[0].reason, QStringLiteral("Entry Not Found"));
        EXPECT_EQ(answers[0].trackId, c.id);
        EXPECT_EQ(answers[0].index, 3);
        EXPECT_TRUE(p.closeAndWait());
        EXPECT_EQ(readBytes(catalogue()), c.bytes);
        EXPECT_EQ(identityOf(catalogue()), before);
    }
}

TEST_F(PellwickTest, BurstForThreeTracksLandsAllThreeAndTheNewestPerTrack) {
    const SampleCatalogue s;
    writeBytes(catalogue(), s.bytes());
    const QString first1 = catalogueLine("TRKID1", {"first edit"});
    const QString new1 = catalogueLine("TRKID1", {"second edit"});
    const QString new10 = catalogueLine("TRKID10", {"ten"});
    const QString new12 = catalogueLine("TRKID12", {"twelve"});
    const QString missing = catalogueLine("TRKID99", {"nowhere"});
    PellwickHarness p;
    // All within the 100 ms window; the one failure holds back none of the others.
    const auto answers = runSaves(p, {{1, "TRKID1", first1}, {2, "TRKID10", new10}, {9, "TRKID99", missing}, {3, "TRKID12", new12}, {4, "TRKID1", new1}}, 4);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].kind, Event::Saved);
    EXPECT_EQ(answers[0].index, 4);  // the newer request for TRKID1 took the older one's place
    EXPECT_EQ(answers[0].detail, new1);
    EXPECT_EQ(answers[1].detail, new10);
    EXPECT_EQ(answers[2].kind, Event::Failure);
    EXPECT_EQ(answers[2].trackId, QStringLiteral("TRKID99"));
    EXPECT_EQ(answers[3].detail, new12);
    EXPECT_EQ(readBytes(catalogue()), utf8Lines({new12, new1, new10, new10, s.trk7}));
    // No answer for the superseded request.
    EXPECT_TRUE(p.closeAndWait());
    EXPECT_EQ(p.answers().size(), 4u);
}

TEST_F(PellwickTest, ReleaseWritesWhatIsPendingBeforeExiting) {
    const SampleCatalogue s;
    struct Case {
        const char* name;
        int signal;  // 0: standard input closed
    };
    for (const Case& c : {Case{"stdin closed", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
        SCOPED_TRACE(c.name);
        writeBytes(catalogue(), s.bytes());
        const QString new10 = catalogueLine("TRKID10", {c.name});
        PellwickHarness p;
        // A signal is handled while both requests are still unread in the pipe.
        if (c.signal != 0) p.holdInputUntilSignal();
        ASSERT_TRUE(p.start());
        p.init(catalogue());
        p.save(5, "TRKID10", new10);
        if (c.signal == 0) {
            EXPECT_TRUE(p.closeAndWait());
        } else {
            ::kill(pid_t(p.process().processId()), c.signal);
            EXPECT_TRUE(p.waitForExit());
        }
        EXPECT_EQ(p.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.process().exitCode(), 0);
        ASSERT_EQ(p.answers().size(), 1u);
        EXPECT_EQ(p.answers()[0].kind, Event::Saved);
        EXPECT_EQ(readBytes(catalogue()), utf8Lines({s.trk12, s.trk1, new10, new10, s.trk7}));
    }
}

TEST_F(PellwickTest, RefusesBadRequestsAndKeepsRunning) {
    const SampleCatalogue s;
    writeBytes(catalogue(), s.bytes());
    const FileIdentity before = identityOf(catalogue());
    const QString sep = kFieldSeparator;
    struct Case {
        QByteArray line;
        const char* reasonPart;
    };
    const std::vector<Case> cases = {
        {pellwick::saveCommandLine({1, "", sep + sep + "x"}), "empty track id"},
        {pellwick::saveCommandLine({1, "TRKID1\r", sep + "TRKID1\r" + sep}), "track id contains a line break"},
        {pellwick::saveCommandLine({1, "TRKID1", sep + "TRKID1" + sep + "a\nb"}), "detail contains a line break"},
        {pellwick::saveCommandLine({1, "TRKID1", "TRKID1" + sep + "x"}), "does not begin with the field separator"},
        {pellwick::saveCommandLine({1, "TRKID1", sep + "TRKID12" + sep + "x"}), "field 1 of the detail is not the track id"},
        {"not json at all\n", "Malformed message"},
        {"[1,2,3]\n", "not a JSON object"},
        {"{\"op\":\"delete\",\"trackId\":\"TRKID1\"}\n", "unknown op"},
        {"{\"op\":\"save\",\"index\":1.5,\"trackId\":\"TRKID1\",\"detail\":\"x\"}\n", "integer index"},
        {"{\"op\":\"save\",\"index\":1,\"detail\":\"x\"}\n", "trackId"},
        {"{\"op\":\"save\",\"index\":1,\"trackId\":\"TRKID1\"}\n", "detail text"},
        {"{\"op\":\"init\"}\n", "catalogFile"},
    };
    const std::vector<Case>& refused = cases;
    PellwickHarness p;
    ASSERT_TRUE(p.start());
    p.init(catalogue());
    for (const Case& c : refused) p.send(c.line);
    ASSERT_TRUE(p.waitForEvents(refused.size() + 1));
    const auto answers = p.answers();
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].line.toStdString());
        EXPECT_EQ(answers[i].kind, Event::Failure);
        EXPECT_TRUE(answers[i].reason.contains(QString::fromUtf8(refused[i].reasonPart))) << answers[i].reason.toStdString();
    }
    // Request failures name the request, so the console can tell which one failed.
    EXPECT_EQ(answers[1].trackId, QStringLiteral("TRKID1\r"));
    EXPECT_EQ(answers[1].index, 1);
    EXPECT_EQ(readBytes(catalogue()), s.bytes());
    EXPECT_EQ(identityOf(catalogue()), before);

    // Still running: a good request afterwards is written.
    const QString new1 = catalogueLine("TRKID1", {"after refusals"});
    p.save(2, "TRKID1", new1);
    ASSERT_TRUE(p.waitForEvents(refused.size() + 2));
    EXPECT_EQ(p.answers().back().kind, Event::Saved);
    EXPECT_EQ(readBytes(catalogue()), utf8Lines({s.trk12, new1, s.trk10, s.trk10, s.trk7}));
}

TEST_F(PellwickTest, MissingCatalogueIsAFailureAndIsNeverCreated) {
    PellwickHarness p;
    ASSERT_TRUE(p.start());
    // Before any init.
    p.save(1, "TRKID1", catalogueLine("TRKID1", {"x"}));
    ASSERT_TRUE(p.waitForEvents(2));
    EXPECT_EQ(p.answers()[0].kind, Event::Failure);
    EXPECT_TRUE(p.answers()[0].reason.contains("init missing"));

    p.init(catalogue());
    p.save(2, "TRKID1", catalogueLine("TRKID1", {"y"}));
    ASSERT_TRUE(p.waitForEvents(3));
    EXPECT_EQ(p.answers()[1].kind, Event::Failure);
    EXPECT_EQ(p.answers()[1].index, 2);
    EXPECT_TRUE(p.answers()[1].reason.startsWith("Catalogue not found")) << p.answers()[1].reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(catalogue()));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // Once the catalogue is there, the same server writes to it.
    const QString line = catalogueLine("TRKID1", {"z"});
    writeBytes(catalogue(), utf8Lines({catalogueLine("TRKID1", {"old"})}));
    p.save(3, "TRKID1", line);
    ASSERT_TRUE(p.waitForEvents(4));
    EXPECT_EQ(p.answers()[2].kind, Event::Saved);
    EXPECT_EQ(readBytes(catalogue()), utf8Lines({line}));
}

TEST_F(PellwickTest, LegacyCatalogueIsConvertedWholeOnItsFirstRewrite) {
    // Windows-1252: the separator is A6 B2 A6, é is E9, € is 80; one LF-only line.
    const QByteArray sep("\xA6\xB2\xA6");
    const QByteArray legacy = sep + "TRKID1" + sep + "Caf\xE9\r\n" + sep + "TRKID2" + sep + "5 \x80\n" + sep + "TRKID3" + sep + "na\xEFve\r\n";
    writeBytes(catalogue(), legacy);
    const QString new2 = catalogueLine("TRKID2", {"10 €"});
    PellwickHarness p;
    const auto answers = runSaves(p, {{1, "TRKID2", new2}}, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, Event::Saved);
    EXPECT_EQ(readBytes(catalogue()), utf8Lines({catalogueLine("TRKID1", {"Café"}), new2, catalogueLine("TRKID3", {"naïve"})}));
}

TEST_F(PellwickTest, UpperHalfWindows1252LineSurvivesRewritesByteForByte) {
    const QByteArray sep("\xA6\xB2\xA6");
    const QByteArray legacy = sep + "TRKID1" + sep + "Up " + cp1252UpperHalfBytes() + "\r\n" + sep + "TRKID2" + sep + "old\r\n";
    writeBytes(catalogue(), legacy);
    const QString kept = catalogueLine("TRKID1", {QStringLiteral("Up ") + cp1252UpperHalfText()});
    // The first rewrite converts the file to UTF-8; the second works on that.
    for (const char* value : {"new", "newer"}) {
        SCOPED_TRACE(value);
        const QString new2 = catalogueLine("TRKID2", {QString::fromLatin1(value)});
        PellwickHarness p;
        const auto answers = runSaves(p, {{1, "TRKID2", new2}}, 1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].kind, Event::Saved);
        EXPECT_EQ(readBytes(catalogue()), utf8Lines({kept, new2}));
    }
}

// A byte-order mark in front of Windows-1252 text is dropped, not converted:
// TRKID1 on line 1 is found, and no "ï»¿" is written.
TEST_F(PellwickTest, AByteOrderMarkBeforeWindows1252TextIsDroppedNotConverted) {
    const QByteArray sep("\xA6\xB2\xA6");
    writeBytes(catalogue(), "\xEF\xBB\xBF" + sep + "TRKID1" + sep + "Caf\xE9\r\n" + sep + "TRKID2" + sep + "x\r\n");
    const QString new1 = catalogueLine("TRKID1", {"Café 2"});
    PellwickHarness p;
    const auto answers = runSaves(p, {{1, "TRKID1", new1}}, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, Event::Saved) << answers[0].reason.toStdString();
    EXPECT_EQ(readBytes(catalogue()), utf8Lines({new1, catalogueLine("TRKID2", {"x"})}));
}

// Lines ended by a carriage return alone are not understood as lines: the
// failure says so instead of "Entry Not Found", and the file stays as it is.
TEST_F(PellwickTest, CarriageReturnOnlyLineEndsAreReportedAsNotUnderstood) {
    const QByteArray bytes = utf8Lines({catalogueLine("TRKID1", {"a"}), catalogueLine("TRKID2", {"b"})}).replace("\r\n", "\r");
    writeBytes(catalogue(), bytes);
    PellwickHarness p;
    const auto answers = runSaves(p, {{2, "TRKID2", catalogueLine("TRKID2", {"c"})}}, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, Event::Failure);
    EXPECT_NE(answers[0].reason, QStringLiteral("Entry Not Found"));
    EXPECT_TRUE(answers[0].reason.contains(QStringLiteral("line ends are not understood"))) << answers[0].reason.toStdString();
    EXPECT_TRUE(p.closeAndWait());
    EXPECT_EQ(readBytes(catalogue()), bytes);
}

}  // namespace
