/*
 * Loads a playlist record onto a deck. LoadMP3 fetches the row's record through a hook, and
 * loadRecord splits it into fields and refuses a deck that is playing or paused. It resets speed,
 * pitch and tempo, starts the volume glide, shows the track details, then hands the file to the
 * engine. On success it records the loaded track, marks it played, sets up the EQ bands and lets
 * the equaliser apply its gains; on failure showNoTrack stops the deck's timers and dims its
 * display.
 */
#include "decks/DeckLoader.h"

#include <QFileInfo>

#include <QStringList>

#include "audio/AudioEngineInterface.h"
#include "controls/HFader.h"
#include "controls/ProgMeter.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/LineFormat.h"
#include "decks/ChannelMixer.h"
#include "decks/DeckClock.h"
#include "decks/DeckContext.h"
#include "decks/DeckDisplay.h"
#include "decks/DeckEqualiser.h"
#include "decks/DeckTransport.h"
#include "core/NumberText.h"
#include "playlists/PlaylistModel.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
const QString kProc = QStringLiteral("LoadMP3");

// A record with too few fields raises instead of yielding an empty text. The returned reference
// points into fields, which lives for the whole of loadRecord.
const QString& fieldOf(const QStringList& fields, TrackField field) {
    if (field >= fields.size())
        raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range: the record has no field %1").arg(field));
    return fields[field];
}
}  // namespace

// For example, "80.5" rounds half-to-even to 80, "150" gives 100, "0.4" rounds to 0 and gives 75,
// and a text readFiniteNumber rejects gives 75.
qint16 loadVolume(const QString& volumeField) {
    const std::optional<double> v = readFiniteNumber(volumeField);
    if (!v) return DeckLoader::kDefaultVolume;
    const double level = roundHalfEven(*v);
    // A level the fader cannot reach would leave the glide running for ever.
    if (level > 100) return 100;
    if (level < 1) return DeckLoader::kDefaultVolume;
    return qint16(level);
}

void DeckLoader::LoadMP3(int deck, int row) {
    // The hook runs inside the trap; if it fails, record stays empty, and a blank record loads
    // nothing.
    QString record;
    trapped(kModule, kProc, [&] {
        checkDeck(deck);
        if (m_ctx.hooks.playlistRowRecord) record = m_ctx.hooks.playlistRowRecord(deck, row);
    });
    if (!record.trimmed().isEmpty()) loadRecord(deck, record);
}

void DeckLoader::loadRecord(int deck, const QString& record) {
    trapped(kModule, kProc, [&] {
        checkDeck(deck);
        AudioEngineInterface& dj = m_ctx.dj();
        DeckState& st = m_ctx.deck(deck);
        DeckDisplay& show = m_ctx.show(deck);

        // A playing or paused deck is never reloaded.
        const PlayerStatus status = dj.GetPlayerStatus(deck);
        if (status != PlayerStatus::Empty && status != PlayerStatus::Stopped) return;

        // Speed, pitch and tempo are zeroed before anything else is loaded, so the new sound
        // starts from neutral settings.
        dj.ResetSpeed(deck, 0);
        dj.SetPitch(deck, 0.0f);
        dj.SetTempo(deck, 0.0f);

        const QStringList fields = splitRecord(record);
        const qint16 volume = loadVolume(fieldOf(fields, FieldVolume));

        HFader* pitch = m_ctx.deckControls(deck).pitch;
        pitch->setCurrPitch(0.0f);
        st.pitch = 0.0f;

        // The mixer glides the deck's volume toward the record's level.
        m_ctx.mixer->startGlide(deck, volume);

        const QString& song = fieldOf(fields, FieldSongName);
        const QString& artist = fieldOf(fields, FieldArtistName);
        const QString& bpm = fieldOf(fields, FieldBPM);
        show.showTrackDetails(song, artist, fieldOf(fields, FieldRating), fieldOf(fields, FieldCategory));
        show.lblBPM()->setForeColor(kLitColour);
        show.lblBPM()->setText(QStringLiteral("BPM: ") + bpm);
        // The label shows the raw BPM text, while shownBpm stays empty when that text is not a
        // finite number.
        st.shownBpm = readFiniteNumber(bpm);

        const QString& path = fieldOf(fields, FieldFilePath);
        // Only a regular file goes to the engine: opening a named pipe or a
        // device to read can wait for ever, and the console would freeze.
        const QFileInfo file(path);
        // Only a path that exists and is neither a file nor a directory counts as special. A
        // missing path falls through to the engine, whose failure is logged with its LastError.
        const bool special = file.exists() && !file.isFile() && !file.isDir();
        // Such a file still empties the player, as a failed load does (an empty
        // name is the engine's one way to unload).
        if (special ? (dj.LoadSound(deck, QString()), true) : !dj.LoadSound(deck, path)) {
            // The file is missing or unreadable: the deck shows no track, stays
            // loadable, and nothing is marked played.
            const QString why = special ? QStringLiteral("Not a regular file: ") + path : dj.LastError(deck);
            LogError(kModule, kProc, ErrFileNotFound,
                     QStringLiteral("Cannot load \"%1\" onto deck %2: %3").arg(path).arg(deck + 1).arg(why));
            showNoTrack(deck);
            return;
        }
        st.loadedRecord = record;
        // A cue index of -1 means no cue point is selected for the new track.
        st.cueIndex = -1;

        const float pitchNow = pitch->CurrPitch();
        // The fader's value is read back and sent by the speed method in force; any other method
        // sends neither pitch nor tempo.
        if (gSpeedMethod == SpeedPitch)
            dj.SetPitch(deck, pitchNow);
        else if (gSpeedMethod == SpeedStretch)
            dj.SetTempo(deck, pitchNow);

        const int entry = m_ctx.playlist().MarkTrackPlayed(fieldOf(fields, FieldTrackID), record);
        // Only a positive entry is kept, together with the playlist's generation at load time.
        st.loadedEntry = entry > 0 ? std::optional<int>(entry) : std::nullopt;
        st.loadedEntryGeneration = m_ctx.playlist().PlaylistGeneration();

        // Every band is set up from gEQBands (1-based) before applyOnLoad sends gains to it.
        for (int band = 1; band <= kEQBandCount; ++band)
            dj.SetupEQBand(deck, band, qint32(gEQBands[size_t(band)].Frequency), gEQBands[size_t(band)].Bandwidth, -1);
        m_ctx.equaliser->applyOnLoad(deck);

        if (m_ctx.hooks.EstablishPLQTY) m_ctx.hooks.EstablishPLQTY();
        m_ctx.redrawPlaylists();
    });
}

void DeckLoader::showNoTrack(int deck) {
    DeckState& st = m_ctx.deck(deck);
    DeckDisplay& show = m_ctx.show(deck);
    // Both timers stop first, so neither the volume glide nor the clock touches the cleared deck.
    st.tmrVolAdjust.stop();
    st.tmrTimeRefresh.stop();
    st.loadedRecord.clear();
    st.shownBpm.reset();
    st.paintState = TimePaint::None;
    st.loadedEntry.reset();
    show.clearTrackLabels();
    show.lblBPM()->setForeColor(kDimColour);
    show.lblTime()->setForeColor(kDimColour);
    show.lblTimeRem()->setForeColor(kDimColour);
    show.showPosition(1, 0, 0, 0, 0);
    show.showLength(1, 0, 0, 0);
    show.progMeter()->Prog(0);
    m_ctx.clock->DrawTrackInfoStuff(deck, kDimColour);
    m_ctx.transport->SetPlayIcons(deck, PlayIcons::None);
}

}  // namespace velmora
