// The assembled console fed damaged files: a garbled catalogue, settings store,
// genre table or playlist, and catalogue lines naming files that are no MP3.
// Each must leave a running console, a record in the error log, and every
// stored byte as it was.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <QTest>

#include "common/ConsoleControls.h"
#include "ConsoleFixture.h"
#include "catalogue/ui/SearchArea.h"
#include "controls/ImageButton.h"
#include "core/files/TextFile.h"
#include "decks/DeckDisplay.h"
#include "decks/DeckTransport.h"
#include "decks/Decks.h"
#include "playlists/PlaylistViews.h"
#include "playlists/PlaylistModel.h"
#include "playlists/Playlists.h"

namespace velmora::test {
namespace {

// The field separator, written as raw bytes, that joins the fields of the lines built by hand
// below.
const QByteArray kSep("\xC2\xA6\xC2\xB2\xC2\xA6");

QString todaysPlaylist() { return playlistsFolder() + QLatin1Char('/') + kToday + QStringLiteral(".plt"); }
QString settingsFile(const TempHome& home) { return home.configPath() + QStringLiteral("/Velmora/Velmora.conf"); }

// A fixed seed makes QRandomGenerator give the same sequence on every run, so a failing case
// writes the same junk again; bounded(256) gives byte values 0 to 255.
QByteArray junkBytes(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes) c = char(random.bounded(256));
    return bytes;
}

class HostileInput : public ConsoleTest {
protected:
    // Runs a search through the criteria box (or "Get All" for an empty term)
    // and waits for it to end; false when it has not ended within the time.
    bool search(const QString& term) {
        // An empty term selects the "Get All" mode by its text. Any other term resets the mode
        // list to its first entry and submits the term from the criteria box with Return.
        SearchArea* area = surface->searchArea();
        if (term.isEmpty()) {
            area->searchModeList()->setCurrentIndex(area->searchModeList()->findText(QStringLiteral("Get All")));
            area->cboSearchFor_Click();
        } else {
            area->searchModeList()->setCurrentIndex(0);
            area->criteriaBox()->setText(term);
            QTest::keyClick(area->criteriaBox(), Qt::Key_Return);
        }
        // The wait is allowed up to 20000 ms, because searches over megabytes of junk or a
        // ten-megabyte line may run long.
        return runUntil([&] { return !area->isSearching(); }, 20000);
    }
    void close() {
        // close() expects exactly one exit, with code 0, so each test that uses it must clear
        // exits before a second start.
        program->requestClose();
        EXPECT_EQ(exits, QList<int>{0});
    }
};

// ---- the catalogue ----------------------------------------------------------

struct CatalogueCase {
    const char* name;
    std::function<QByteArray(const QByteArray& goodLine)> bytes;  // null: a folder stands there
    // Only cases where the good line stays readable set this; in the others the test just requires
    // the search to end.
    bool findsAlpha;                                              // the good line is found by its title
};

class GarbledCatalogue : public HostileInput, public ::testing::WithParamInterface<CatalogueCase> {};

// For each damage the test writes the file, runs a title search and a "Get All", closes, and then
// checks that the catalogue and its backup hold exactly the bytes written.
TEST_P(GarbledCatalogue, ConsoleRunsSearchesAndKeepsEveryByte) {
    const CatalogueCase& c = GetParam();
    const QByteArray good = addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440).toUtf8();
    QByteArray original;
    if (c.bytes) {
        original = c.bytes(good);
        writeBytes(catalogueFile(), original);
    } else {
        // In the folder case the file is removed and a folder is made at its path, holding a file
        // of its own so the test can prove the folder's contents are left alone.
        QFile::remove(catalogueFile());
        ASSERT_TRUE(QDir().mkpath(catalogueFile()));
        writeBytes(catalogueFile() + QStringLiteral("/inside"), "kept");
    }
    start();
    ASSERT_TRUE(search(QStringLiteral("Alpha"))) << "the search never ended";
    if (c.findsAlpha) {
        EXPECT_EQ(surface->searchArea()->tracksFoundLabel()->text(), "Found: 1");
    }
    ASSERT_TRUE(search(QString())) << "Get All never ended";
    close();

    if (c.bytes) {
        EXPECT_EQ(readBytes(catalogueFile()), original) << "the catalogue is kept byte for byte";
        // The backup made from a damaged catalogue must equal the original bytes as well, not a
        // cleaned or cut version of them.
        EXPECT_EQ(readBytes(backupFile()), original) << "and backed up whole";
    } else {
        EXPECT_TRUE(QFileInfo(catalogueFile()).isDir());
        EXPECT_EQ(readBytes(catalogueFile() + QStringLiteral("/inside")), QByteArray("kept"));
        EXPECT_TRUE(errorLog().contains(QStringLiteral("Not a regular file"))) << errorLog().toStdString();
    }
}

// The lambda at the end names each instantiated test after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    EveryDamage, GarbledCatalogue,
    ::testing::Values(
        CatalogueCase{"WhenItIsEmpty", [](const QByteArray&) { return QByteArray(); }, false},
        CatalogueCase{"WhenAFolderStandsInItsPlace", nullptr, false},
        CatalogueCase{"WhenBinaryJunkSurroundsALine",
                      [](const QByteArray& good) {
                          // Fixed seeds 7 and 8 put 64 KiB of junk before the good line and 4 KiB
                          // after it.
                          return junkBytes(65536, 7) + "\r\n" + good + "\r\n" + junkBytes(4096, 8);
                      },
                      false},
        CatalogueCase{"WhenItHoldsNulBytes",
                      [](const QByteArray& good) {
                          // The explicit lengths 5 and 9 are needed because a QByteArray built
                          // from a char pointer alone stops at the first NUL byte.
                          return QByteArray("\0\0\0\r\n", 5) + good + "\r\n" + kSep + "TRKID2" + kSep +
                                 QByteArray("Nul\0Title", 9) + kSep + "Bo\r\n";
                      },
                      true},
        CatalogueCase{"WhenItHoldsATenMegabyteLine",
                      [](const QByteArray& good) { return good + "\r\n" + QByteArray(10 * 1024 * 1024, 'x'); }, true},
        CatalogueCase{"WhenLinesHaveTooFewFields",
                      [](const QByteArray& good) {
                          // The file holds a line with no separator, a line with only an id, a
                          // line with an id and a title, and a blank line, all before the good
                          // line.
                          return "just text\r\n" + kSep + "TRKID5\r\n" + kSep + "TRKID6" + kSep + "Only Title\r\n\r\n" +
                                 good + "\r\n";
                      },
                      true},
        CatalogueCase{"WhenItMixesTwoEncodings",
                      [](const QByteArray& good) {
                          // The first added line is written in UTF-8; the last is written in a
                          // different encoding from the rest of the file, so the file mixes two
                          // encodings.
                          return good + "\r\n" + kSep + "TRKID2" + kSep + "Caf\xC3\xA9" + kSep + "Z\r\n" + "\xA6\xB2\xA6" +
                                 "TRKID3\xA6\xB2\xA6" + "Na\xEFve\xA6\xB2\xA6Y\r\n";
                      },
                      true},
        CatalogueCase{"WhenLinesEndInACarriageReturnOnly",
                      [](const QByteArray& good) {
                          // Every line ends in a bare carriage return and the file holds no line
                          // feed at all.
                          return good + "\r" + kSep + "TRKID2" + kSep + "Beta" + kSep + "B\r" + kSep + "TRKID3" + kSep +
                                 "Gamma" + kSep + "C\r";
                      },
                      true},
        CatalogueCase{"WhenItStartsWithAByteOrderMark", [](const QByteArray& good) { return "\xEF\xBB\xBF" + good + "\r\n"; }, true}),
    [](const ::testing::TestParamInfo<CatalogueCase>& info) { return std::string(info.param.name); });

// ---- the settings store -----------------------------------------------------

struct SettingsCase {
    const char* name;
    // The raw bytes written as the settings file, whatever they hold.
    QByteArray ini;
    const char* logged;  // a text the error log must hold, or null
    bool keepsOwnKey;    // a key of no use to the console survives the close
};

class GarbledSettings : public HostileInput, public ::testing::WithParamInterface<SettingsCase> {};

// The console starts, loads and plays a track with sound that stays finite, and
// ends; values it cannot use are logged and replaced by defaults.
TEST_P(GarbledSettings, ConsoleStartsPlaysAndEnds) {
    const SettingsCase& c = GetParam();
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    // A playlist for today holding TRKID1, so row 0 of the first view shows Alpha Sine, ready to
    // be clicked.
    writeBytes(todaysPlaylist(), "TRKID1\r\n");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile(home)).absolutePath()));
    writeBytes(settingsFile(home), c.ini);
    // The read-back confirms the settings bytes are on disk unchanged before the console starts.
    ASSERT_EQ(readBytes(settingsFile(home)), c.ini);
    start();
    QTest::mouseClick(surface->playlists()->views()->songCell(0, 0), Qt::LeftButton);
    DeckDisplay& deck1 = surface->decks()->display(0);
    ASSERT_TRUE(runUntil([&] { return deck1.lblCurrSongName()->text() == "Alpha Sine"; }));
    QTest::mouseClick(test::consoleButton(*window, QStringLiteral("imgPlayButt"), 0), Qt::LeftButton);
    // Ten blocks of 4410 frames are rendered, two floats per frame; every sample is checked for
    // NaN or infinity and its magnitude is tracked.
    std::vector<float> out(2 * 4410);
    float peak = 0;
    bool finite = true;
    for (int block = 0; block < 10; ++block) {
        engine->renderOffline(0, out.data(), 4410);
        // Engine events and Qt events are handled after each block, so whatever the render raised
        // reaches the console before the next block.
        engine->deliverEvents();
        QCoreApplication::processEvents();
        for (float v : out) {
            finite = finite && std::isfinite(v);
            peak = std::max(peak, std::abs(v));
        }
    }
    stepDeckClocks();
    EXPECT_TRUE(finite) << "the sound holds no NaN or infinity";
    // 4.0 is a loose upper bound; the checks guard against runaway gain from junk settings rather
    // than measuring the level.
    EXPECT_LE(peak, 4.0f);
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Playing);
    close();
    if (c.logged) {
        EXPECT_TRUE(errorLog().contains(QLatin1String(c.logged))) << errorLog().toStdString();
    }
    if (c.keepsOwnKey) {
        QSettings after(settingsFile(home), QSettings::IniFormat);
        EXPECT_EQ(after.value(QStringLiteral("Notes/Mine")).toString(), "keep me");
        // Only the cases that set keepsOwnKey put junk into MonVol ("loud" or
        // 99999999999999999999); after close the store must hold 75 in its place, and the
        // unrelated Notes/Mine key must survive.
        EXPECT_EQ(after.value(QStringLiteral("GlobalParams/MonVol")).toString(), "75") << "the default replaced junk";
    }
}

// The binary junk case logs nothing the test demands; the in-range and stray-key cases only have
// to leave a console that plays and closes.
INSTANTIATE_TEST_SUITE_P(
    EveryDamage, GarbledSettings,
    ::testing::Values(
        SettingsCase{"WhenTheyAreBinaryJunk", junkBytes(8192, 3), nullptr, false},
        SettingsCase{"WhenValuesHaveTheWrongTypes",
                     "[Notes]\nMine=keep me\n[GlobalParams]\nMonVol=loud\nStartDeckOnFade=perhaps\nJogInterval=1e999\n"
                     "BPMBeats=-3\nSpeed=fast\n[VUMeterSettings]\nLEDSize=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5QJunk)\n"
                     "LEDPitch=@ByteArray(\\xff)\n[EQParams]\nFrequency1=1,2,3\n",
                     "Type mismatch", true},
        SettingsCase{"WhenNumbersAreHuge",
                     "[Notes]\nMine=keep me\n[GlobalParams]\nMonVol=99999999999999999999\nJogInterval=1e308\n"
                     "[VUMeterSettings]\nLEDSize=40000\nBackColor=-2147483649\n[EQParams]\nFrequency1=1e30\n"
                     "Bandwidth1=-1e30\n[Hardware]\nOutputDeck1PA=99999\n",
                     "Type mismatch", true},
        SettingsCase{"WhenValuesAreAbsurdButInRange",
                     "[GlobalParams]\nMonVol=-32768\nJogInterval=0\nTrkEndWrnPrd=-1\nBPMBeats=0\nSpeed=99\n"
                     "[VUMeterSettings]\nLEDSize=0\nLEDPitch=0\n[VUVolSettings]\nLEDSize=-5\nLEDPitch=-7\n"
                     "[EQParams]\nFrequency1=0\nFrequency2=-100\nFrequency10=32767\nBandwidth1=0\nBandwidth2=-5\n"
                     "Bandwidth3=32767\n",
                     nullptr, false},
        SettingsCase{"WhenSectionsAreMissingAndKeysStray",
                     "MonVol=3\n[]\n=\n[Hardware]\nOutputDeck1PA=7\nOutputMonitor=-1\n[[GlobalParams]\nMonVol=1\n",
                     nullptr, false}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// ---- the genre table ----------------------------------------------------------

// A damaged genre table is logged; the console it leaves behind must still be
// usable: its controls are enabled.
TEST_F(HostileInput, DamagedGenreTableIsLoggedAndLeavesAUsableConsole) {
    const QByteArray tables[] = {
        QByteArray("0") + kSep + "Blues\r\n\r\n",                  // a blank last line, as editors leave it
        QByteArray("0") + kSep + "Blues\r\n80" + kSep + "Far\r\n",  // a number past 79
        QByteArray("zero") + kSep + "Blues\r\n",                    // no number
        junkBytes(2048, 11),
    };
    // The run index is shown by SCOPED_TRACE, so a failure names which table caused it.
    int run = 0;
    for (const QByteArray& table : tables) {
        SCOPED_TRACE(run);
        writeBytes(genresFile(), table);
        // The error log is removed before each run, so the check for "Genres.gnr" can only be met
        // by the current table.
        QFile::remove(errorLogFile());
        start();
        // A fatal assertion inside start() ends only that helper, not this test, so the loop must
        // stop here by hand.
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_TRUE(errorLog().contains(QStringLiteral("Genres.gnr"))) << errorLog().toStdString();
        EXPECT_TRUE(surface->searchArea()->criteriaBox()->isEnabled()) << "the search box takes input";
        EXPECT_TRUE(test::consoleButton(*window, QStringLiteral("imgPlayButt"), 0)->isEnabled()) << "the decks take input";
        EXPECT_EQ(readBytes(genresFile()), table) << "the table is only read";
        close();
        // Destroying the program and resetting module state, settings records and exits lets the
        // next start() begin as a fresh process would, and lets close() again expect a single exit
        // of 0.
        program.reset();
        ResetModuleState();
        resetSettingsRecords();
        resetSettingsLoadedForTesting();
        exits.clear();
        ++run;
    }
}

// A line kept because it reads in neither encoding (a UTF-8 line with a stray
// byte): a search by a field passes it over; "Get All" lists every line, so it
// shows as a blank row and counts in "Found", as the README says.
TEST_F(HostileInput, AnUnreadableLineIsPassedOverBySearchesAndListedBlankByGetAll) {
    const QByteArray good = addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440).toUtf8();
    // The second line's title holds the byte 0xFF, which is not valid UTF-8, so that line cannot
    // be read in either encoding.
    const QByteArray stored = good + "\r\n" + kSep + "TRKID2" + kSep + "Alpha \xFF Stray" + kSep + "Ann\r\n";
    writeBytes(catalogueFile(), stored);
    start();
    SearchArea* area = surface->searchArea();
    auto song = [&](int row) { return area->grid().cell(ResultGrid::ColSong, row)->text(); };
    // Both lines contain "Alpha", yet only one is found: the unreadable line is passed over by a
    // field search.
    ASSERT_TRUE(search(QStringLiteral("Alpha")));
    EXPECT_EQ(area->tracksFoundLabel()->text(), QStringLiteral("Found: 1"));
    EXPECT_EQ(song(1), QStringLiteral("Alpha Sine"));
    EXPECT_EQ(song(2), QString());
    ASSERT_TRUE(search(QString()));
    EXPECT_EQ(area->tracksFoundLabel()->text(), QStringLiteral("Found: 2"));
    EXPECT_EQ(song(1), QStringLiteral("Alpha Sine"));
    EXPECT_EQ(song(2), QString()) << "a blank row";
    // The blank row still carries the stored line in its tag, so the row is not empty inside.
    EXPECT_FALSE(area->grid().cell(ResultGrid::ColSong, 2)->tag().isEmpty()) << "that holds the line";
    close();
    EXPECT_EQ(readBytes(catalogueFile()), stored);
}

// ---- playlists ------------------------------------------------------------------

TEST_F(HostileInput, JunkPlaylistsLoadWhatTheyCanAndStayAsTheyWere) {
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    // 30000 bytes of junk come first. After them follow a valid id, an id with a NUL inside, an
    // overlong id, an id wrapped in separators, and a 3 MiB line.
    QByteArray today = junkBytes(30000, 5);
    // "TRKID\0" "1" is written as two literals so that the NUL escape is not merged with the digit
    // into one octal escape; the length 9 keeps the NUL.
    today += "\r\nTRKID1\r\n" + QByteArray("TRKID\0" "1\r\n", 9) + "TRKID99999999999999999999\r\n" +
             kSep + "TRKID1" + kSep + "\r\n" + QByteArray(3 * 1024 * 1024, 'T') + "\r\n";
    // 20000 copies of an id absent from the catalogue test that many misses are logged without
    // halting the load.
    for (int i = 0; i < 20000; ++i) today += "TRKID404\r\n";
    writeBytes(todaysPlaylist(), today);
    start();
    PlaylistViews* views = surface->playlists()->views();
    ASSERT_TRUE(views);
    EXPECT_EQ(views->songCell(0, 0)->text(), "Alpha Sine");
    // Of all the ids in the junk file, only TRKID1 has a catalogue line, so exactly one entry is
    // visible.
    EXPECT_EQ(playlist().VisiblePlaylistCount(true), 1) << "only the id found in the catalogue shows";
    EXPECT_TRUE(errorLog().contains(QStringLiteral("BuildPlaylist"))) << "the ids not found are logged";
    ASSERT_TRUE(search(QStringLiteral("Alpha")));
    close();
    EXPECT_EQ(readBytes(todaysPlaylist()), today) << "the file is kept as it was";
}

// ---- names typed into a prompt ---------------------------------------------------

// A title typed with the field separator and another track's id in it must not
// split the line or reach the other track.
TEST_F(HostileInput, TypedTitleWithTheSeparatorStaysInsideItsOwnField) {
    const QString one = addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    const QString two = addTrack(QStringLiteral("TRKID2"), QStringLiteral("Beta Sine"), QStringLiteral("Bob"), 660);
    writeBytes(todaysPlaylist(), "TRKID1\r\n");
    start();
    QTest::mouseClick(surface->playlists()->views()->songCell(0, 0), Qt::LeftButton);
    DeckDisplay& deck1 = surface->decks()->display(0);
    ASSERT_TRUE(runUntil([&] { return deck1.lblCurrSongName()->text() == "Alpha Sine"; }));
    // The typed title holds the separator's characters, the other track's id and a relative path,
    // which are all the ways it could try to break out of its field.
    const QString hostile = QStringLiteral("Evil\u00A6\u00B2\u00A6TRKID2\u00A6\u00B2\u00A6../../x");
    answerNextInputBox(hostile);
    QTest::mouseDClick(deck1.lblCurrSongName(), Qt::LeftButton);
    // Exactly one prompt was shown, with its caption and default value joined by "|": the current
    // title offered as the default.
    ASSERT_EQ(promptCaptions, QStringList{"New Song Name|Alpha Sine"});
    ASSERT_TRUE(runUntil([&] { return readBytes(catalogueFile()).contains("Evil"); }));
    const QStringList lines = splitLines(QString::fromUtf8(readBytes(catalogueFile())));
    // Two lines means the typed separators did not split off a new line.
    ASSERT_EQ(lines.size(), 2);
    const QStringList fields = splitRecord(lines[0]);
    EXPECT_EQ(fields.size(), int(TrackFieldCount));
    EXPECT_EQ(fields.value(FieldTrackID), "TRKID1");
    EXPECT_EQ(fields.value(FieldSongName), QStringLiteral("Evil \u00B2 TRKID2 \u00B2 ../../x"));
    // Fields from index 3 onward must match the original line, so only the title changed.
    EXPECT_EQ(fields.mid(3), splitRecord(one).mid(3)) << "the other fields are kept";
    EXPECT_EQ(lines[1], two) << "the other track is untouched";
    // Either log message is accepted as the record that the separator in the title was dealt with.
    EXPECT_TRUE(errorLog().contains(QStringLiteral("SetMP3Parameters")) || errorLog().contains(QStringLiteral("became a space")))
        << errorLog().toStdString();
    close();
}

// ---- files a catalogue line points at -------------------------------------------

TEST_F(HostileInput, TrackFilesThatAreNoPlayableMp3LeaveTheDeckEmptyAndLoadable) {
    const QString good = addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    const QByteArray mp3 = readBytes(home.file(QStringLiteral("TRKID1.mp3")));
    // Over 1000 bytes ensures the half file still holds frames while the 300-byte head is cut well
    // short.
    ASSERT_GT(mp3.size(), 1000);
    writeBytes(home.file(QStringLiteral("half.mp3")), mp3.left(mp3.size() / 2));
    writeBytes(home.file(QStringLiteral("head.mp3")), mp3.left(300));
    writeBytes(home.file(QStringLiteral("empty.mp3")), QByteArray());
    writeBytes(home.file(QStringLiteral("text.mp3")), "this is not an MP3 at all\r\n");
    writeBytes(home.file(QStringLiteral("junk.mp3")), junkBytes(200000, 9));
    QDir().mkpath(home.file(QStringLiteral("folder.mp3")));
    // A named pipe with no writer: opening it to read would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file(QStringLiteral("pipe.mp3"))).constData(), 0600), 0);
    struct Bad {
        const char* file;
        bool plays;  // a file cut in half still holds frames
    };
    // missing.mp3 is never created; the other seven exist but hold nothing playable except
    // half.mp3.
    const Bad bad[] = {{"missing.mp3", false}, {"head.mp3", false}, {"empty.mp3", false}, {"text.mp3", false},
                       {"junk.mp3", false},    {"folder.mp3", false}, {"pipe.mp3", false}, {"half.mp3", true}};
    QStringList lines{good};
    QByteArray playlist("TRKID1\r\n");
    // Ids start at 2, because 1 belongs to the good track.
    int n = 2;
    for (const Bad& b : bad) {
        const QString id = trackId(n++);
        lines << TrackRecord().id(id).song(QString::fromLatin1(b.file)).artist("X")
            .filePath(home.file(QString::fromLatin1(b.file))).line();
        playlist += id.toUtf8() + "\r\n";
    }
    const QByteArray catalogue = joinLinesCrLf(lines).toUtf8();
    writeBytes(catalogueFile(), catalogue);
    writeBytes(todaysPlaylist(), playlist);
    start();
    PlaylistViews* views = surface->playlists()->views();
    DeckDisplay& deck1 = surface->decks()->display(0);
    for (int i = 0; i < int(std::size(bad)); ++i) {
        SCOPED_TRACE(bad[i].file);
        // View 1 scrolled as far as it goes towards the entry of the bad file.
        const int scrolled = std::min(i + 1, views->scrollBar(0)->maximum());
        views->scrollBar(0)->setValue(scrolled);
        PlaylistCell* cell = views->songCell(0, i + 1 - scrolled);
        ASSERT_TRUE(runUntil([&] { return cell->text() == QString::fromLatin1(bad[i].file); })) << cell->text().toStdString();
        QTest::mouseClick(cell, Qt::LeftButton);
        if (bad[i].plays) {
            ASSERT_TRUE(runUntil([&] { return deck1.lblCurrSongName()->text() == QString::fromLatin1(bad[i].file); }));
            // A loaded half file must wait, stopped, until Play is pressed.
            EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Stopped);
            QTest::mouseClick(test::consoleButton(*window, QStringLiteral("imgPlayButt"), 0), Qt::LeftButton);
            play(500);
            EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Playing);
            // Stopping the half file leaves the deck in the same stopped state the next case
            // expects.
            surface->decks()->transport().imgStopButt_Click(0);
            EXPECT_TRUE(runUntil([&] { return engine->GetPlayerStatus(0) == PlayerStatus::Stopped; }));
            continue;
        }
        // Waiting on the log line naming the file shows the load was attempted and refused, rather
        // than never started.
        ASSERT_TRUE(runUntil([&] { return errorLog().contains(QString::fromLatin1(bad[i].file)); }))
            << errorLog().toStdString();
        EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Empty) << "nothing is loaded";
        // The deck stays loadable: the good track goes on it afterwards.
        views->scrollBar(0)->setValue(0);
        ASSERT_TRUE(runUntil([&] { return views->songCell(0, 0)->text() == "Alpha Sine"; }));
        QTest::mouseClick(views->songCell(0, 0), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return deck1.lblCurrSongName()->text() == "Alpha Sine"; }));
        EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Stopped);
    }
    close();
    // Loading bad files must not rewrite any catalogue line.
    EXPECT_EQ(readBytes(catalogueFile()), catalogue);
    // The pipe is refused as what it is; nothing claims a name was missing.
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Not a regular file: ") + home.file(QStringLiteral("pipe.mp3"))));
    EXPECT_FALSE(errorLog().contains(QStringLiteral("No file name given"))) << errorLog().toStdString();
}

}  // namespace
}  // namespace velmora::test
