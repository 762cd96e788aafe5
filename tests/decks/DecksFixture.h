/*
 * Provides DecksFixture, a console window with the decks installed on a RecordingAudioEngine and a
 * two-track playlist, and deckTrackLine, which builds catalogue lines. Before the window and decks
 * are built, SetUp resets the module state and settings, sets the global parameters, EQ bands and
 * hardware, starts four players and clears the engine's call log. The decks' hooks write into
 * hookCalls, saves and rows for the tests to read. TearDown destroys the decks before the window
 * and then resets the shared state again. The PrintTo overloads make QString and QStringList
 * values readable in gtest failure messages.
 */
#pragma once
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "common/RecordingAudioEngine.h"
#include "common/ErrorLog.h"
#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/ImageButton.h"
#include "controls/VFader.h"
#include "common/ConsoleControls.h"
#include "common/CatalogueLine.h"
#include "common/TestEnv.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "decks/Decks.h"
#include "shell/ConsoleWindow.h"
#include "common/PlaylistEntries.h"

namespace velmora::test {

// A catalogue line with the given fields 1..12 (missing ones empty).
inline QString deckTrackLine(const QString& id, const QString& song, const QString& artist, const QString& category,
                             const QString& rating, const QString& path, const QString& volume = QStringLiteral("75"),
                             const QString& bpm = QStringLiteral("120"),
                             const QString& eq = QStringLiteral("0~0~0~0~0~0~0~0~0~0"),
                             const QString& cues = QStringLiteral("0~0~0~0~0~0~0~0~0~0")) {
    // Every line gets the same date added, so two lines built from the same arguments compare
    // equal.
    return TrackRecord().id(id).song(song).artist(artist).category(category).rating(rating)
        .dateAdded(QStringLiteral("01/02/2024")).filePath(path).volume(volume).bpm(bpm).eq(eq).cues(cues).line();
}

// The console window with the decks built in, on a recording engine, and a
// small playlist; each hook call is noted in `hookCalls`.
class DecksFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModuleState();
        resetSettingsRecords();
        gGlobalParams.TrkEndWrnPrd = 30;
        gGlobalParams.MonVol = 75;
        // Bands are indexed 1 to kEQBandCount. Band b gets frequency 100 times b, so band 3 gets
        // 300, and a second value of 6.
        for (int b = 1; b <= kEQBandCount; ++b) gEQBands[size_t(b)] = {qint16(100 * b), 6};
        gHardware = {2, 2, 2, 1};
        // The engine must report four players. clearCalls then drops the start-up calls, so
        // commands() sees only what the test causes.
        ASSERT_EQ(engine.InitPlayers(4, 0, 2, 2, 2, 1), 4);
        engine.clearCalls();
        window = std::make_unique<ConsoleWindow>();
        DeckHooks hooks;
        hooks.playlist = &playlist;
        hooks.EstablishPLQTY = [this] { hookCalls << QStringLiteral("EstablishPLQTY"); };
        hooks.ApplyPL1Results = [this] { hookCalls << QStringLiteral("ApplyPL1Results"); };
        hooks.ApplyPL2Results = [this] { hookCalls << QStringLiteral("ApplyPL2Results"); };
        hooks.SaveCatalog = [this](qint32 i, const QString& id, const QString& line) {
            // Each save is recorded as index|id|line, for example "1|TRKID1|" followed by the line
            // for the first playlist entry.
            saves << QStringLiteral("%1|%2|%3").arg(i).arg(id, line);
        };
        // Rows are looked up by the key "deck/row"; a key no test has set yields an empty QString.
        hooks.playlistRowRecord = [this](int deck, int row) { return rows.value(QStringLiteral("%1/%2").arg(deck).arg(row)); };
        decks = installDecks(*window, engine, hooks);
        // The start-up's places: cross-fader knobs at 50, channel faders at 75.
        test::crossFader(*window)->setCurrVolume(0, 50);
        test::crossFader(*window)->setCurrVolume(1, 50);
        test::channelFader(*window, 0)->setCurrVolume(75);
        test::channelFader(*window, 1)->setCurrVolume(75);

        lineA = deckTrackLine("TRKID1", "Alpha", "Artist A", "Pop", "3", home.file("a.mp3"), "40");
        lineB = deckTrackLine("TRKID2", "Bravo", "Artist B", "Progressive", "4", home.file("b.mp3"));
        // Appended in this order, so lineA is entry 1 and lineB entry 2 in the tests'
        // PlaylistEntryAt calls.
        playlist.AppendPlaylistEntry({"TRKID1", lineA, false});
        playlist.AppendPlaylistEntry({"TRKID2", lineB, false});
    }
    void TearDown() override {
        // The decks are released before the window they were installed on.
        decks.reset();
        window.reset();
        ResetModuleState();
        resetSettingsRecords();
    }

    // The calls recorded since the last clear, with the status queries left out.
    QStringList commands() const {
        QStringList out;
        // Keeps every recorded call except GetPlayerStatus queries, in the order they were made.
        for (const QString& c : engine.calls)
            if (!c.startsWith(QLatin1String("GetPlayerStatus"))) out << c;
        return out;
    }

    TempHome home;
    PlaylistModel playlist;  // the decks' playlist, named in their hooks
    RecordingAudioEngine engine;
    std::unique_ptr<ConsoleWindow> window;
    std::unique_ptr<Decks> decks;
    QStringList hookCalls;
    QStringList saves;
    QHash<QString, QString> rows;
    QString lineA, lineB;
};

}  // namespace velmora::test

// Readable failures for the recorded call lists.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Joins the entries with " | " inside brackets, so a mismatch shows every entry of both lists.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }
QT_END_NAMESPACE
