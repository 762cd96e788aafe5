#include "decks/TempoMath.h"

#include <QLocale>

#include "audio/AudioEngineInterface.h"
#include "core/SettingsRecords.h"
#include "core/Units.h"
#include "core/NumberText.h"

namespace velmora {

QString singleText(float value) { return QLocale::c().toString(double(value), 'g', 7); }

double roundToTenth(double value) { return roundHalfEven(value * 10.0) / 10.0; }

QString bpmText(double shown) { return singleText(float(roundToTenth(shown))); }

float scaledBpm(float base, float pitchPercent) { return (pitchPercent / 100.0f + 1.0f) * base; }

std::optional<double> readBpm(const QString& text) {
    const std::optional<double> v = readFiniteNumber(text);
    if (!v || *v <= 0) return std::nullopt;
    return v;
}

std::optional<SyncResult> syncFollower(int follower, std::optional<double> shownA, std::optional<double> shownB) {
    if (!shownA || !shownB || *shownA <= 0 || *shownB <= 0) return std::nullopt;
    if (follower != 0 && follower != 1) return std::nullopt;
    const double own = follower == 0 ? *shownA : *shownB;
    const double other = follower == 0 ? *shownB : *shownA;
    // The ratio is held as a single; the percentage is worked out from it in
    // double precision and held as a single again.
    const float ratio = float(other / own);
    SyncResult r;
    r.percent = float(double(ratio) * 100.0 - 100.0);
    const float shown = float(own * double(ratio));
    // "A=B" shows the product as it stands, "B=A" rounds it to one decimal.
    r.shown = follower == 0 ? singleText(shown) : bpmText(shown);
    return r;
}

void sendSpeed(AudioEngineInterface& dj, int deck, float percent) {
    if (gSpeedMethod == SpeedPitch)
        dj.SetPitch(deck, percent);
    else if (gSpeedMethod == SpeedStretch)
        dj.SetTempo(deck, percent);
}

}  // namespace velmora
