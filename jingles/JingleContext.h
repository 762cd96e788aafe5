#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "jingles/JingleSetFile.h"

namespace velmora {

class AudioEngineInterface;
class ConsolePanels;
class JingleEdit;
class JinglePad;
class JinglePanel;
class JingleProcess;
class JingleSlots;

// The jingle player: player 2 of the engine, shared by the pads and the editor.
inline constexpr int kJinglePlayer = 2;

// What the jingles call in the neighbouring parts of the console. Every hook may
// be left empty: an empty GetInput answers Cancel, the others do nothing.
struct JingleHooks {
    // The input box: 1 OK (the text trimmed into the first argument), 2 Cancel.
    std::function<int(QString& inputVal, const QString& caption, const QString& defaultText)> GetInput;
    // Tells the user why a request was refused (a set name, a track the editor
    // cannot cut). The console's box opens once the running handler has returned.
    std::function<void(const QString& message)> Notice;
    // Moves the keyboard focus to the search box.
    std::function<void()> FocusSearch;
    // The monitor volume (0..100), owned by the monitor knob, that the jingle
    // player takes when it is switched to the monitor output; empty: full volume.
    std::function<qint16()> MonitorVolume;
};

// The jingles' shared view of the console: the window, the engine, the hooks,
// the panel's widgets, the jingle that plays and the editor, so that the parts
// can reach each other.
struct JingleContext {
    ConsolePanels* window = nullptr;
    AudioEngineInterface* engine = nullptr;
    JingleHooks hooks;
    JinglePanel* panel = nullptr;
    JinglePad* pad = nullptr;
    JingleSlots* slotBoxes = nullptr;

    // The current set: what each of the ten pads plays.
    JingleSet jingleSlots{};
    // The pad whose jingle plays (its playing picture is kept); none when no pad plays.
    std::optional<int> playingPad;
    // The jingle player is routed to the monitor output instead of its PA output.
    bool onMonitor = false;
    bool padPlays(int index) const { return playingPad == index; }

    // ActiveJingle: the progress object of the pad that plays; empty when none.
    std::unique_ptr<JingleProcess> activeJingle;
    // JingleEditor: the editor, present while the jingle panel is shown.
    std::unique_ptr<JingleEdit> editor;

    // A millisecond tick count for the progress displays; tests step it by hand.
    std::function<qint64()> clock;

    AudioEngineInterface& dj() const;
    qint64 now() const;
    // Ends the jingle that plays as its end timer does: the progress object goes
    // and the editor's file goes back into the jingle player.
    void endActiveJingle();
};

}  // namespace velmora
