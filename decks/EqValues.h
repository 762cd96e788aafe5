#pragma once
#include <QString>
#include <QStringList>
#include <array>

namespace velmora {

// The equaliser's numbers in one place: a fader's position (-100..100), the band
// gain in dB that the track's line keeps (-15..15), and what the engine is sent
// (the gain negated: the engine takes a cut). The faders, a load and the flat
// button all go through these, so a stored boost always plays as a boost.
namespace eq {

inline constexpr int kBands = 10;
inline constexpr int kMaxDb = 15;
using Gains = std::array<qint16, kBands>;  // dB of bands 1..10, band 1 first

// A fader's position as a band gain: position / 100 x 15, rounded half to even.
qint16 dbFromFader(qint16 faderGain);
// The fader position that shows a stored gain: v / 15 in single precision x 100,
// rounded half to even; 0 for 0. Gains outside -15..15 are clamped first.
qint16 faderFromDb(int db);
// What SetEQGain is given for a band gain.
inline int engineGain(int db) { return -db; }

// A track's EQ field read as ten gains. Missing items read as 0; an item that is
// no number reads as 0 and one outside -15..15 is clamped; each such item is
// described in `problems` (for the log) and the other bands keep their values.
struct StoredGains {
    Gains db{};
    QStringList problems;
};
StoredGains readEqField(const QString& field);
// Ten gains as the track's EQ field: "0~3~-15~...".
QString eqField(const Gains& db);
// The tooltip of a band's fader: "80Hz" below 1 kHz, else kHz to one decimal
// (half to even, no trailing zeros, the user's decimal sign): "1kHz", "1.2kHz".
QString bandToolTip(int frequencyHz);

}  // namespace eq
}  // namespace velmora
