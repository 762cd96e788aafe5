#pragma once
#include <QtGlobal>
#include <array>

namespace velmora {

class AudioEngineInterface;
class ConsoleSurface;

// The console's load procedure: empties the search results and the playlist,
// gives the console its idle look, reads the output devices and creates the four
// players, sets up the views and volumes, and shows played playlist entries.
class MainLoadProcs {
public:
    enum class Result { Done, SoundCardFailure };

    MainLoadProcs(ConsoleSurface& console, AudioEngineInterface& engine) : m_console(console), m_engine(engine) {}

    // Traps its own failures ("MainLoadProcs", "FormLoad"): a failing step skips
    // the rest and the Load goes on. Only a refusal to create the players is
    // reported to the caller, which shows the sound-card error and ends.
    Result FormLoad();

    // The master knob position for an output volume: float(v / 100) * 142,
    // rounded half to even, minus 90, at most 49. Raises on a 16-bit overflow.
    static qint16 MasterKnobFor(int outputVolume);

private:
    // A stored device name present in the engine's list wins over its stored
    // index; a missing one leaves the index and is logged.
    void resolveStoredOutputNames();
    // The names of the devices the players now use, to be stored beside their indices.
    void learnOutputNames();

    ConsoleSurface& m_console;
    AudioEngineInterface& m_engine;
    std::array<bool, 4> m_missingNames{};
};

}  // namespace velmora
