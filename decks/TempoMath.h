#pragma once
#include <QString>
#include <optional>

namespace velmora {

class AudioEngineInterface;

// The arithmetic of the decks' tempo: BPM label text, the BPM a pitch gives and
// the percentage that matches one deck to the other. Numbers are single floats
// where the labels and the catalogue show a single's digits, and every text is
// C-locale.

// A single float as the console writes it: at most seven significant digits,
// no exponent for tempo-sized values, "." as the decimal mark ("126", "127.3").
QString singleText(float value);

// Half-to-even rounding to one decimal.
double roundToTenth(double value);

// The BPM label's number: `shown` rounded to one decimal, as text.
QString bpmText(double shown);

// A stored BPM played at `pitchPercent`: (pitch / 100 + 1) x base, as a single,
// the pitch taken to the speed the engine plays (-90 to +100 %), so the label
// shows what is heard.
float scaledBpm(float base, float pitchPercent);

// A BPM read from a label or a catalogue field: a finite number in the C locale
// or else the user's; nothing for "", a word, 0 or less.
std::optional<double> readBpm(const QString& text);

// What "A=B" (follower 0) or "B=A" (follower 1) does to the following deck: the
// percentage it plays at and the BPM its label then shows (as text).
struct SyncResult {
    float percent = 0;
    QString shown;
};
// The percentage replaces the follower's pitch, so it is worked out from the
// follower's own BPM at pitch 0, `followerBase` (its track's stored BPM): base x
// (1 + percent / 100) is then the leader's shown BPM from any pitch the follower
// stood at. Nothing when either BPM is missing, no number, or not above 0: the
// match would divide by zero or stop the following deck.
std::optional<SyncResult> syncFollower(int follower, std::optional<double> followerBase, std::optional<double> leaderShown);

// The follower's BPM at pitch 0: its track's stored BPM, or, for a track without
// one (a BPM tapped away from pitch 0 is shown but not stored), the shown BPM
// taken back to pitch 0 from the speed that plays.
std::optional<double> baseBpm(std::optional<double> stored, std::optional<double> shown, float pitchPercent);

// Sends a deck's speed the way the speed method in force says: with pitch
// (method 0), by time-stretch (1), or not at all (any other value).
void sendSpeed(AudioEngineInterface& dj, int deck, float percent);

}  // namespace velmora
