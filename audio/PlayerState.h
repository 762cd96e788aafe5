#pragma once
#include <cstdint>

namespace velmora {

// What a player is doing. The numbers are the ones the engine's callers, its
// events and the error log have always used, so they never change.
enum class PlayerStatus : std::int32_t {
    Empty = 0,    // nothing loaded
    Playing = 1,
    Paused = 2,
    Stopped = 3,  // stopped with a sound loaded
};

// A player's stored settings (SetProperty / GetProperty). The numbers are the
// engine's own keys; property 3 is kept and answered but drives nothing.
enum class PlayerProperty : int {
    Looping = 2,       // 0 off: a play ends at the end of the track or range
    Reserved = 3,
    LevelReports = 4,  // 1 on: VUMeterValueChange while the player plays
};

constexpr bool isKnownProperty(PlayerProperty property) {
    return property == PlayerProperty::Looping || property == PlayerProperty::Reserved ||
           property == PlayerProperty::LevelReports;
}

// The state a deck's three status lamps (stop, play, pause) show.
enum class PlayIcons : std::int32_t {
    None = -1,  // start-up, no track: all three unlit
    Stopped = 0,
    Playing = 1,
    Paused = 2,  // the pause lamp blinks
};

}  // namespace velmora
