/*
 * Converts between BPMs and pitch percentages and formats them as C-locale label text. scaledBpm
 * goes from a base BPM to a shown one and baseBpm goes back, both through playedSpeedPercent.
 * syncFollower derives the follower's percentage from its base BPM, and sendSpeed passes a
 * percentage to the engine according to the global speed method.
 */
#include "decks/TempoMath.h"

#include <QLocale>

#include "audio/AudioEngineInterface.h"
#include "core/SettingsRecords.h"
#include "core/Units.h"
#include "core/NumberText.h"

namespace velmora {

QString singleText(float value) { return QLocale::c().toString(double(value), 'g', 7); }

// Half-to-even on tenths: 127.25 becomes 1272.5, which rounds to 1272, giving 127.2.
double roundToTenth(double value) { return roundHalfEven(value * 10.0) / 10.0; }

QString bpmText(double shown) { return singleText(float(roundToTenth(shown))); }

float scaledBpm(float base, float pitchPercent) { return (playedSpeedPercent(pitchPercent) / 100.0f + 1.0f) * base; }

std::optional<double> readBpm(const QString& text) {
    const std::optional<double> v = readFiniteNumber(text);
    if (!v || *v <= 0) return std::nullopt;
    return v;
}

std::optional<SyncResult> syncFollower(int follower, std::optional<double> followerBase, std::optional<double> leaderShown) {
    if (!followerBase || !leaderShown || *followerBase <= 0 || *leaderShown <= 0) return std::nullopt;
    if (follower != 0 && follower != 1) return std::nullopt;
    SyncResult r;
    // A leader showing 128 over a follower base of 120 gives (128 / 120 - 1) x 100, about 6.67 %.
    r.percent = float((*leaderShown / *followerBase - 1.0) * 100.0);
    const float shown = scaledBpm(float(*followerBase), r.percent);
    // "A=B" shows the product as it stands, "B=A" rounds it to one decimal.
    r.shown = follower == 0 ? singleText(shown) : bpmText(shown);
    return r;
}

std::optional<double> baseBpm(std::optional<double> stored, std::optional<double> shown, float pitchPercent) {
    // A stored positive BPM wins even when a shown one exists.
    if (stored && *stored > 0) return stored;
    const double speed = playedSpeedPercent(pitchPercent) / 100.0 + 1.0;
    // Otherwise the shown BPM is divided by the speed factor, so 132 shown at a played speed of
    // +10 % (factor 1.1) gives 120; a factor of 0 or less would divide by zero or flip the sign.
    if (!shown || *shown <= 0 || speed <= 0) return std::nullopt;
    return *shown / speed;
}

void sendSpeed(AudioEngineInterface& dj, int deck, float percent) {
    if (gSpeedMethod == SpeedPitch)
        dj.SetPitch(deck, percent);
    else if (gSpeedMethod == SpeedStretch)
        dj.SetTempo(deck, percent);
}

}  // namespace velmora
