#pragma once
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "common/ErrorLog.h"
#include "common/TestEnv.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/files/DataFolder.h"
#include "common/CatalogueLine.h"
#include "core/files/LineFormat.h"
#include "playlists/PlaylistModel.h"
#include "playlists/Playlists.h"
#include "shell/ConsoleWindow.h"

namespace velmora::test {

// A catalogue line of track `number` with the fields the playlist shows.
inline QString trackLine(int number, const QString& song, const QString& artist = QStringLiteral("Artist"),
                         const QString& category = QStringLiteral("HOUSE"), const QString& bpm = QStringLiteral("120")) {
    return TrackRecord().id(trackId(number)).song(song).artist(artist).category(category)
        .dateAdded(QStringLiteral("01/02/2026")).filePath(QStringLiteral("/music/%1.mp3").arg(number)).bpm(bpm)
        .line();
}

// A fresh data folder, empty playlist and start-up settings for every test.
class PlaylistTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModuleState();
        resetSettingsRecords();
        model().setCurrentName(QStringLiteral("20260212"));
    }
    void TearDown() override {
        area.reset();
        console.reset();
    }

    // The playlists' area on a console of its own, installed at first use.
    Playlists& playlists() {
        if (!area) {
            if (!console) console = std::make_unique<ConsoleWindow>();
            area = installPlaylists(*console);
            area->setPlayedShown(true);  // as the console load leaves it
            defaultPrompts = area->hooks();
        }
        return *area;
    }
    // The area's current playlist.
    PlaylistModel& model() { return playlists().model(); }
    // The options menu's questions; an empty one asks as the area does by default.
    struct Prompts {
        decltype(PlaylistHooks::GetInput) getInput;
        decltype(PlaylistHooks::Confirm) confirm;
    };
    void setPlaylistPrompts(Prompts prompts) {
        PlaylistHooks& hooks = playlists().hooks();
        hooks.GetInput = prompts.getInput ? prompts.getInput : defaultPrompts.GetInput;
        hooks.Confirm = prompts.confirm ? prompts.confirm : defaultPrompts.Confirm;
    }

    // Writes the catalogue, one line per record, each ended by CR LF.
    void writeCatalogue(const QStringList& lines) const {
        writeBytes(catalogueFile(), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }
    void writePlaylist(const QString& name, const QByteArray& bytes) const {
        writeBytes(playlistFilePath(name), bytes);
    }
    QByteArray playlistBytes(const QString& name) const { return readBytes(playlistFilePath(name)); }

    QStringList entryIds() { return model().PlaylistTrackIds(); }
    // What loading a track onto a deck does to the list (the decks' loader and its
    // hooks): every entry of the track played, both views recounted and redrawn.
    // Answers the entry the deck then names (0 for none).
    int markPlayed(const QString& trackId) {
        const int last = model().MarkTrackPlayed(trackId);
        playlists().EstablishPLQTY();
        playlists().ApplyPL1Results();
        playlists().ApplyPL2Results();
        return last;
    }
    void addPlayedEntries(int count) {
        for (int i = 0; i < count; ++i) model().AppendPlaylistEntry(PlayListEntry{QStringLiteral("TRKID%1").arg(1000 + i),
                                                                         trackLine(1000 + i, QStringLiteral("P")), true});
    }

    TempHome home;
    std::unique_ptr<ConsoleWindow> console;
    std::unique_ptr<Playlists> area;
    PlaylistHooks defaultPrompts;
};

}  // namespace velmora::test
