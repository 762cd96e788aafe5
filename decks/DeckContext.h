#pragma once
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "decks/DeckControls.h"
#include "decks/PitchGlide.h"
#include "core/SettingsRecords.h"
#include "core/files/LineFormat.h"
#include "decks/TapTempoRun.h"
#include "playlists/PlaylistModel.h"

namespace velmora {

class AudioEngineInterface;
class ConsolePanels;
class DeckDisplay;
class DeckClock;
class DeckTransport;
class DeckLoader;
class ChannelMixer;
class AutoCrossFade;
class OutputRouting;
class TrackDetailEditors;
class DeckEqualiser;
class DeckMeters;
class DeckViews;
class DeckCues;
class DeckJog;
class PopUpMenuWindow;
class PitchControl;
class BpmControl;
class BpmSync;
class PitchResetGlide;

inline constexpr int kDeckCount = 2;

// Colours the deck displays share (0xBBGGRR).
inline constexpr qint32 kLitColour = 0xFFFF64;
inline constexpr qint32 kDimColour = 0x352900;
inline constexpr qint32 kWarningColour = 0x0000FF;
inline constexpr qint32 kBarWarningColour = 0x0000C8;
inline constexpr qint32 kBPMLoadedColour = 0xFFFF00;

// What the decks call in the neighbouring areas: the console's one way of
// wiring an area (see installDecks). Every hook may be left empty; an empty hook
// does nothing (or, where a result is needed, the fallback noted below runs).
struct DeckHooks {
    // The record (the Tag of lblSongNamePL1/2(row)) of a playlist view's row: view 1
    // for deck 0, view 2 for deck 1. Without it LoadMP3(deck, row) loads nothing.
    std::function<QString(int deck, int row)> playlistRowRecord;
    // The playlist views' redraws.
    std::function<void()> EstablishPLQTY;
    std::function<void()> ApplyPL1Results;
    std::function<void()> ApplyPL2Results;
    // The current playlist, whose entries the decks mark played and whose lines
    // they read and edit. While unset, the decks work on an empty playlist of their own.
    PlaylistModel* playlist = nullptr;
    // The console's save call (frmMain.SaveCatalog). It traps nothing: a failure
    // (no save server) reaches the caller's trap.
    std::function<void(qint32 plIndex, const QString& trackId, const QString& newDetail)> SaveCatalog;
    // The input box: 1 OK (text trimmed into the first argument), 2 Cancel.
    std::function<int(QString& inputVal, const QString& caption, const QString& defaultText)> GetInput;
    std::function<int(QString& categoryRet, const QString& existingCat, const QString& caption)> GetCategory;
    // The catalogue's categories that the category prompt offers; while empty, none can be listed.
    std::function<QStringList()> Categories;

    // Moves the keyboard focus to the search box (txtSearchCriteria).
    std::function<void()> FocusSearchBox;

    // Hooks into the neighbouring areas, filled as each joins the console (the
    // shell's dialogs and the jingles); an empty one does nothing.
    // The VU meter settings dialog: opens for the wave-level meters (0) or the
    // volume meters (1). The meters' settings buttons call it.
    std::function<void(VUFamily whichVU)> DisplayVUSettings;
    std::function<void(int slot, int state)> ResetJingleButtons;    // the jingle pad: its buttons' pictures
    std::function<void()> ClearJingleLevels;                        // the jingle pad: clears picJingVU(0..9)
};

// The colours a deck's time display was last painted in: none yet, the normal
// colours, or the end-of-track warning's.
enum class TimePaint { None, Normal, Warning };

// Whether an edit of a deck's track goes on to the catalogue, or stays in memory.
enum class SaveEdit { No, Yes };

// Where a deck plays: its own PA output or the monitor output.
enum class DeckOutput { PA, Monitor };

// One deck's state that lives beside its controls.
struct DeckState {
    // The track the deck holds: its catalogue line as loaded and as edited since,
    // "" when none. The deck works from it for as long as it holds the track,
    // whatever becomes of the playlist it was loaded from.
    QString loadedRecord;
    // The playlist entry the track was loaded from (the last entry of the track,
    // marked played by the load) and the playlist generation it belongs to; none
    // when the list had no entry of the track.
    std::optional<int> loadedEntry;
    quint64 loadedEntryGeneration = 0;
    std::optional<double> shownBpm;  // lblBPM(deck).Tag: the BPM the label shows; none when blank or no number
    float pitch = 0.0f;        // Pitch(deck).Tag: the percentage last applied to the player
    std::optional<qint16> volumeTarget;  // VFader1(deck).Tag: the glide's target, none before the first glide
    DeckOutput output = DeckOutput::PA;  // the routing buttons' selection
    int cueIndex = -1;         // CueIndex(deck)
    QString lengthText;        // msLengthText(deck)
    qint32 lengthMs = 0;       // mlLengthMS(deck)
    TimePaint paintState = TimePaint::None;  // the colours the time display was last painted in
    bool pauseBlink = false;   // tmrPaused's blink flag
    bool fastForward = false;  // the wind direction of this deck's held button

    // Tempo.
    bool speedUp = false;              // tmrSpeed(deck).Tag: the held speed button steps up
    TapTempoRun taps;                  // the deck's tap-tempo run
    // The pitch-reset button is armed: its picture shows it, the progress meter
    // asks for it, and the meter's release then marks a glide instead of seeking.
    bool defBPMArmed = false;
    struct GlideRange {
        float start = 0, end = 0;  // ms of the track
    };
    GlideRange defBPMRange;  // tmrDefBPM(deck).Tag: the stretch last marked on the meter
    PitchGlide glide;

    QTimer tmrTimeRefresh;  // 100 ms clock
    QTimer tmrPaused;       // 500 ms pause blink
    QTimer tmrFFRew;        // 250 ms wind step
    QTimer tmrVolAdjust;    // 10 ms fader glide
    QTimer tmrSpeed;        // fine-step auto-repeat: 1000 ms, then 250 ms
    QTimer tmrBPMTimeOut;   // ends a tap run: 2000 ms counting, 1000 ms computed
    QTimer tmrResetDefBPM;  // 5000 ms: disarms an unused pitch-reset button
    QTimer tmrDefBPM;       // 100 ms pitch-reset glide step
};

// The decks' shared view of the console: the window, the engine, the hooks, the
// per-deck state and each part of the decks, so the parts can call each other.
struct DeckContext {
    ConsolePanels* window = nullptr;
    AudioEngineInterface* engine = nullptr;
    DeckHooks hooks;
    std::array<DeckState, kDeckCount> decks;
    // The decks' controls on the console, built by the decks themselves.
    DeckControls controls;

    std::array<DeckDisplay*, kDeckCount> display{};
    DeckClock* clock = nullptr;
    DeckTransport* transport = nullptr;
    DeckLoader* loader = nullptr;
    ChannelMixer* mixer = nullptr;
    AutoCrossFade* autoFade = nullptr;
    OutputRouting* routing = nullptr;
    TrackDetailEditors* editors = nullptr;
    DeckEqualiser* equaliser = nullptr;
    DeckMeters* meters = nullptr;
    DeckViews* views = nullptr;
    DeckCues* cues = nullptr;
    DeckJog* jog = nullptr;
    // The pop-up window the decks opened last (EQ options, cue menu, jog step);
    // null once it closed.
    QPointer<PopUpMenuWindow> popUp;
    PitchControl* pitch = nullptr;
    BpmControl* bpm = nullptr;
    BpmSync* sync = nullptr;
    PitchResetGlide* glide = nullptr;

    // The playlist the decks use while the hooks name none: empty, and it stays so.
    mutable PlaylistModel noPlaylist;
    // Per track (its id and file: a catalogue edited by hand may give two tracks
    // one id): the line the deck held before the first of the track's saves
    // that the save server has not confirmed yet, or the older of them that it
    // stored since. A change the server gives up goes back to it: the catalogue
    // may not even be readable then.
    std::vector<QString> lineBeforeUnconfirmedSave;
    // The kept line of the track of `line`, or end().
    std::vector<QString>::iterator keptLineBefore(const QString& line);

    AudioEngineInterface& dj() const;
    // The playlist the hooks name, or the decks' own empty one.
    PlaylistModel& playlist() const { return hooks.playlist ? *hooks.playlist : noPlaylist; }
    DeckState& deck(int d);
    DeckDisplay& show(int d) const;
    // One deck's controls; raises a subscript failure for a deck other than 0 or 1.
    const DeckControlSet& deckControls(int d) const;
    // Whether the deck holds a track, and one field of it ("" when it holds none
    // or the line lacks the field).
    bool holdsTrack(int d);
    QString loadedField(int d, TrackField field);
    // The playlist index of the entry the deck was loaded from, while that entry
    // still holds the deck's track; none once the playlist was cleared or replaced.
    std::optional<int> linkedEntry(int d);
    // The one way the decks edit a field of the track a deck holds, in three
    // steps. Store: the field changes in the line of every deck that holds the
    // same track and in the playlist entry each of them was loaded from. Redraw:
    // `redraw` shows the change. Save, when `save` says so: the deck's line goes
    // to the save server under its track id, with its playlist index (0 when
    // none, so the confirmation changes no entry), and the line from before the
    // edit is kept until the server confirms or gives up the track's changes.
    // Raises, for the caller's trap,
    // when the deck holds no track or its line lacks the field (nothing changed),
    // or when a save is asked and there is no save call (stored and shown).
    void editLoadedTrack(int d, TrackField field, const QVariant& value, SaveEdit save,
                         const std::function<void()>& redraw = {});
    // Both playlist views redrawn: their rows show the entries' lines.
    void redrawPlaylists();
};

// Raises a subscript failure for a deck index other than 0 or 1.
void checkDeck(int deck);

}  // namespace velmora
