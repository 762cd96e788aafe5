#pragma once
#include <QString>
#include <QStringList>
#include <array>

namespace velmora {

// A track's ten cue points (field 12 of its line): positions in ms, slot 0
// first, 0 meaning unset. A short or empty field reads as padded with 0 and an
// item that is no number reads as 0, so the buttons and the menu always have ten
// slots; each such item is described in `problems` for the log.
namespace cues {

inline constexpr int kSlots = 10;
using Slots = std::array<qint32, kSlots>;

struct Field {
    Slots ms{};
    QStringList problems;
};
Field readCueField(const QString& field);
QString cueField(const Slots& ms);

// The previous and next buttons' slot: -1 (after a load) goes to 0 both ways;
// the ends hold.
inline int previousSlot(int index) { return index <= 0 ? 0 : (index > kSlots ? kSlots - 1 : index - 1); }
inline int nextSlot(int index) { return index >= kSlots - 1 ? kSlots - 1 : (index < 0 ? 0 : index + 1); }
// A cue saved at `positionMs` lies 100 ms before it (negative in the first 100 ms).
inline qint32 savedCue(qint32 positionMs) { return positionMs - 100; }

}  // namespace cues
}  // namespace velmora
