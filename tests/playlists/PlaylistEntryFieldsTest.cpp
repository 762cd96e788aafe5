// The field accessors on a playlist entry's line, addressed by the playlist index.
#include <gtest/gtest.h>

#include <QLocale>

#include "common/CatalogueLine.h"
#include "common/ErrorLog.h"
#include "common/TestEnv.h"
#include "core/Clock.h"
#include "core/ModuleState.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "playlists/PlaylistModel.h"

using namespace velmora;
using velmora::test::logRecordsFor;

namespace {

class PlaylistEntryFields : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModuleState();
        // Entry 1 holds four parts: the empty text, an id, a title and an artist.
        playlist.AppendPlaylistEntry({QStringLiteral("TRKID1"), test::catalogueLine("TRKID1", {"Title", "Artist"}), false});
    }
    void TearDown() override { ResetModuleState(); }
    test::TempHome home;
    PlaylistModel playlist;
};

}  // namespace

TEST_F(PlaylistEntryFields, FieldReadersFollowTheTableOfIndices) {
    struct Case {
        const char* accessor;
        const char* index;
        int field;
        const char* expected;
        bool logged;
    };
    const Case cases[] = {
        {"GetMP3Parameters", "1", 3, "Artist", false},
        {"GetMP3Parameters", " 1 ", 2, "Title", false},
        {"GetMP3Parameters", "1", 0, "", false},
        {"GetMP3Parameters", " 0 ", 2, "", false},  // the guard: nothing read, nothing logged
        {"GetMP3Parameters", "", 2, "", false},
        {"GetMP3Parameters", "2", 1, "", true},  // one past the last entry
        {"GetMP3Parameters", "x1", 1, "", true},
        {"GetMP3Parameters", "1", 4, "", true},  // beyond the line's parts
        {"GetMP3Parameters", "1", -1, "", true},
        {"GetMP3Parameters", "00", 1, "", true},  // element 0 is the placeholder: no fields at all
        {"ExtractField", "1", 1, "TRKID1", false},
        {"ExtractField", "0", 1, "", true},  // no guard here
        {"ExtractField", "", 1, "", true},
        {"ExtractField", "2", 1, "", true},
    };
    for (const Case& c : cases) {
        const QString accessor = QString::fromLatin1(c.accessor);
        const int before = logRecordsFor(accessor);
        const QString got = accessor == QLatin1String("ExtractField") ? playlist.ExtractField(QString::fromLatin1(c.index), TrackField(c.field))
                                                                      : playlist.GetMP3Parameters(QString::fromLatin1(c.index), TrackField(c.field));
        SCOPED_TRACE(QStringLiteral("%1(\"%2\", %3)").arg(accessor, QString::fromLatin1(c.index)).arg(c.field).toStdString());
        EXPECT_EQ(got, QString::fromUtf8(c.expected));
        EXPECT_EQ(logRecordsFor(accessor) - before, c.logged ? 1 : 0);
    }
    const QString log = test::errorLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Module: modGeneral\r\nProcedureName: ExtractField\r\n")));
}

TEST_F(PlaylistEntryFields, SetReplacesOneFieldAndHandsBackTheLine) {
    QString newRecord = QStringLiteral("caller's");
    playlist.SetMP3Parameters(QStringLiteral("1"), FieldSongName, QStringLiteral("New Title"), newRecord);
    const QString expected = test::catalogueLine("TRKID1", {"New Title", "Artist"});
    EXPECT_EQ(playlist.PlaylistEntryAt(1).Detail, expected);
    EXPECT_EQ(newRecord, expected);
    EXPECT_EQ(logRecordsFor(QStringLiteral("SetMP3Parameters")), 0);
}

TEST_F(PlaylistEntryFields, FailedSetChangesNeitherEntryNorRecord) {
    const QString detail = playlist.PlaylistEntryAt(1).Detail;
    for (const auto& [index, field] : {std::pair{"1", 9}, std::pair{"2", 1}, std::pair{"one", 1}}) {
        QString newRecord = QStringLiteral("caller's");
        playlist.SetMP3Parameters(QString::fromLatin1(index), TrackField(field), 5, newRecord);
        EXPECT_EQ(newRecord, QStringLiteral("caller's"));
        EXPECT_EQ(playlist.PlaylistEntryAt(1).Detail, detail);
    }
    EXPECT_EQ(logRecordsFor(QStringLiteral("SetMP3Parameters")), 3);

    QString untouched = QStringLiteral("kept");
    playlist.SetMP3Parameters(QStringLiteral(" 0"), FieldTrackID, QStringLiteral("x"), untouched);  // the guard: silently nothing
    EXPECT_EQ(untouched, QStringLiteral("kept"));
    EXPECT_EQ(logRecordsFor(QStringLiteral("SetMP3Parameters")), 3);
}

TEST_F(PlaylistEntryFields, SetKeepsTheLineWholeAndNumbersInTheCLocale) {
    setRegionalLocaleForTesting(QLocale(QLocale::German, QLocale::Germany));
    QString newRecord;
    // CR, LF and the separator's first character would split or shift the line.
    playlist.SetMP3Parameters(QStringLiteral("1"), FieldArtistName, QStringLiteral("A\r\nB\u00A6\u00B2\u00A6C"), newRecord);
    EXPECT_EQ(newRecord, test::catalogueLine("TRKID1", {"Title", "A  B \u00B2 C"}));
    EXPECT_EQ(splitRecord(newRecord).size(), 4);
    EXPECT_EQ(logRecordsFor(QStringLiteral("SetMP3Parameters")), 1);

    playlist.SetMP3Parameters(QStringLiteral("1"), FieldSongName, 128.5, newRecord);
    EXPECT_EQ(playlist.GetMP3Parameters(QStringLiteral("1"), FieldSongName), QStringLiteral("128.5"));
    setRegionalLocaleForTesting(QLocale::c());
}

TEST_F(PlaylistEntryFields, EmptyDetailHasNoFields) {
    playlist.AppendPlaylistEntry({QStringLiteral("TRKID9"), QString(), false});
    EXPECT_EQ(playlist.GetMP3Parameters(QStringLiteral("2"), FieldEmpty), QString());
    EXPECT_EQ(logRecordsFor(QStringLiteral("GetMP3Parameters")), 1);
}
