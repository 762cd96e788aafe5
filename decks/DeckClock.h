#pragma once
#include <QString>
#include <QtGlobal>

namespace velmora {

struct DeckContext;

// The deck clock: position and length digits, separators, the end-of-track
// warning, the progress meter and the time under the pointer.
class DeckClock {
public:
    explicit DeckClock(DeckContext& ctx) : m_ctx(ctx) {}

    // The one entry of a clock refresh: draws only while the deck plays or is paused.
    void tmrTimeRefresh_Timer(int deck);
    void SetDigitalTime(int deck, int h, int m, int s, int f);
    // Re-reads the track length and rescales the meter and the length row.
    void SetDuration(int deck);
    void SetDigitalTimeRem(int deck, int h, int m, int s, int f, qint32& colour);
    void DrawTrackInfoStuff(int deck, qint32 colour);
    void SetTimeLabel(int deck, float x);

    void ProgMeter_MouseDown(int deck, float x);
    void ProgMeter_MouseMove(int deck, float x);
    void ProgMeter_MouseUp(int deck, float x, qint16 timerInterval, float startX);

    // A length text split on ":" (hours first only when there are four parts);
    // raises a type mismatch for fewer than three parts or a part that is no number.
    struct LengthParts {
        int hours = 0, minutes = 0, seconds = 0, fraction = 0;
    };
    static LengthParts splitLengthText(const QString& text);

private:
    DeckContext& m_ctx;
};

}  // namespace velmora
